#include "Converter.h"

#include "translate/MessageSink.h"

#include <climits>

namespace
{
// White space of the C locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char ToUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

unsigned DigitValue(char cUpper)
{
    return cUpper <= '9' ? static_cast<unsigned>(cUpper - '0')
                         : static_cast<unsigned>(cUpper - 'A' + 10);
}
} // namespace

bool CConverter::OpenInputFile(const std::string& strPath)
{
    return m_Input.Open(strPath);
}

bool CConverter::OpenOutputFile(const std::string& strPath)
{
    return m_Output.Open(strPath, false);
}

bool CConverter::IsValidCharacter(char c) const
{
    if (IsSpace(c))
        return true;
    if (m_nBase == 2 && (c == '0' || c == '1'))
        return true;
    const char cUpper = ToUpper(c);
    if (m_nBase != 16)
        return false;
    return (cUpper >= '0' && cUpper <= '9') || (cUpper >= 'A' && cUpper <= 'F');
}

int CConverter::Convert()
{
    const bool bBinary = m_nBase != 16;
    const int nRowDigits = bBinary ? 16 : 4;
    const unsigned nDigitBits = bBinary ? 1 : 4;
    const char* const pszUnit = bBinary ? "bits" : "hex digits";

    int nLine = 0;
    int nErrors = 0;
    // One byte more than the longest line with its line end, so that an
    // overlong line shows as a read that ended without one.
    char szLine[kMaxLineLength + 2];
    bool bTooLong = false;
    try
    {
        for (;;)
        {
            const std::size_t nRead = m_Input.ReadLine(szLine, kMaxLineLength + 1);
            if (nRead == 0)
                break;
            if (nLine < INT_MAX)
                ++nLine;
            if (nRead == kMaxLineLength + 1 && szLine[kMaxLineLength] != '\n')
            {
                // The rest of the file is not read; the words so far stay.
                ReportMessage(nLine, "Line exceeds maximum length of %d characters",
                              kMaxLineLength + 1);
                bTooLong = true;
                break;
            }

            // The row ends at a comment, or at a NUL byte, past which the
            // line's text is not read.
            int nDigits = 0;
            unsigned nWord = 0;
            bool bRejected = false;
            for (std::size_t i = 0; i < nRead && szLine[i] != ';' && szLine[i] != '\0'; ++i)
            {
                const char c = szLine[i];
                if (!IsValidCharacter(c))
                {
                    ReportMessage(nLine, "Unexpected character '%c'",
                                  static_cast<unsigned char>(c));
                    bRejected = true;
                    break;
                }
                if (IsSpace(c))
                    continue;
                nWord = (nWord << nDigitBits) + DigitValue(ToUpper(c));
                ++nDigits;
            }
            if (bRejected)
            {
                ++nErrors;
                continue;
            }
            if (nDigits == 0)
                continue;
            if (nDigits != nRowDigits)
            {
                ReportMessage(nLine, "Expected %d %s, found %d", nRowDigits, pszUnit, nDigits);
                ++nErrors;
                continue;
            }
            const char bytes[2] = {static_cast<char>((nWord >> 8) & 0xFF),
                                   static_cast<char>(nWord & 0xFF)};
            m_Output.Write(bytes, sizeof bytes);
        }
        m_Output.Flush();
    }
    catch (const CWriteFailure&)
    {
        return -2;
    }
    if (bTooLong)
        return nErrors + 1;
    return m_Input.Failed() ? -1 : nErrors;
}
