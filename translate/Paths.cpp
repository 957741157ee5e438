#include "Paths.h"

#include "files/FilePath.h"

void StripExtension(std::string& strPath)
{
    // Dots and separators are ASCII, which no byte of a UTF-8 sequence is.
    const std::string::size_type nNameStart = FolderOf(strPath).size();
    const std::string::size_type nDot = strPath.rfind('.');
    if (nDot != std::string::npos && nDot >= nNameStart)
        strPath.erase(nDot);
}
