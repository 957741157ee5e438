/*
 * Converts path and message text between UTF-8 and the UTF-16 that Windows calls take, each
 * direction asking for the needed length first and then filling a buffer of that size.
 */
#include "WidePath.h"

#include <windows.h>

std::wstring WidePath(const std::string& strPath)
{
    // MultiByteToWideChar rejects a length of zero, so empty input must leave here.
    if (strPath.empty())
        return std::wstring();
    const int nLength = static_cast<int>(strPath.size());
    const int nWide = MultiByteToWideChar(CP_UTF8, 0, strPath.data(), nLength, nullptr, 0);
    std::wstring strWide(static_cast<std::size_t>(nWide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, strPath.data(), nLength, &strWide[0], nWide);
    return strWide;
}

std::string Utf8FromWide(const wchar_t* pszText)
{
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    // The length -1 counts the terminator too: 1 means empty text and 0 a failed conversion.
    if (nBytes <= 1)
        return std::string();
    std::string strText(static_cast<std::size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, pszText, -1, &strText[0], nBytes, nullptr, nullptr);
    strText.resize(static_cast<std::size_t>(nBytes) - 1);
    return strText;
}
