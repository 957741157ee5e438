/*
 * Converts text between UTF-8 and UTF-16 for Windows calls and puts long paths into their extended
 * form. Each conversion asks the system for the size first, then fills a buffer of that size.
 */
#include "WidePath.h"

#include <windows.h>

namespace
{
std::wstring Converted(const std::string& strPath)
{
    const int nLength = static_cast<int>(strPath.size());
    const int nWide = MultiByteToWideChar(CP_UTF8, 0, strPath.data(), nLength, nullptr, 0);
    std::wstring strWide(static_cast<std::size_t>(nWide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, strPath.data(), nLength, &strWide[0], nWide);
    return strWide;
}

// Paths this long reach the system only in their long form, which the
// system takes as it is: full, with backslashes, "." and ".." resolved.
constexpr std::size_t kLongPath = MAX_PATH - 12;
} // namespace

std::wstring WidePath(const std::string& strPath)
{
    if (strPath.empty())
        return std::wstring();
    std::wstring strWide = Converted(strPath);
    // With MAX_PATH at 260 the limit is 248, so a path of 247 units goes out unchanged. One that
    // already has a prefix must not get a second.
    if (strWide.size() < kLongPath || strWide.compare(0, 4, L"\\\\?\\") == 0 || strWide.compare(0, 4, L"\\\\.\\") == 0)
        return strWide;
    const DWORD nFull = GetFullPathNameW(strWide.c_str(), 0, nullptr, nullptr);
    if (nFull == 0)
        return strWide;
    std::wstring strFull(nFull, L'\0');
    const DWORD nLength = GetFullPathNameW(strWide.c_str(), nFull, &strFull[0], nullptr);
    // On success this length leaves out the terminator, so it is below nFull; otherwise the path
    // is returned as converted.
    if (nLength == 0 || nLength >= nFull)
        return strWide;
    strFull.resize(nLength);
    // A network path \\server\share becomes \\?\UNC\server\share.
    if (strFull.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + strFull.substr(2);
    return L"\\\\?\\" + strFull;
}

std::string Utf8FromWide(const wchar_t* pszText)
{
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator: 1 is empty text, 0 a failure.
    if (nBytes <= 1)
        return std::string();
    std::string strText(static_cast<std::size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, pszText, -1, &strText[0], nBytes, nullptr, nullptr);
    strText.resize(static_cast<std::size_t>(nBytes) - 1);
    return strText;
}
