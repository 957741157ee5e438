#include "Paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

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

bool IsSameFile(const std::string& strFirst, const std::string& strSecond)
{
    if (strFirst.empty() || strSecond.empty())
        return false;
#ifdef _WIN32
    return strFirst == strSecond;
#else
    struct stat first, second;
    if (::stat(strFirst.c_str(), &first) != 0 || ::stat(strSecond.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}
