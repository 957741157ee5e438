#pragma once
// File names travel through the program as UTF-8, as the command line and
// the messages have them; Windows takes them as UTF-16. Every call that
// names a file on Windows goes through WidePath.

#ifdef _WIN32
#include <string>

// The UTF-16 form of a UTF-8 path (a byte that is not UTF-8 becomes
// U+FFFD, so such a name is simply not found). A path too long for the
// ordinary calls is given in its "\\?\" form.
std::wstring WidePath(const std::string& strPath);
// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* pszText);
#endif
