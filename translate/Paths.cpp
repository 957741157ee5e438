#include "Paths.h"

void StripExtension(std::string& strPath)
{
    // Dots and separators are ASCII, which no byte of a UTF-8 sequence is.
#ifdef _WIN32
    const std::string::size_type nSeparator = strPath.find_last_of("\\/");
#else
    const std::string::size_type nSeparator = strPath.rfind('/');
#endif
    const std::string::size_type nDot = strPath.rfind('.');
    if (nDot == std::string::npos)
        return;
    if (nSeparator == std::string::npos || nDot > nSeparator)
        strPath.erase(nDot);
}
