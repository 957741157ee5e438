// The Convert command on arbitrary bytes. The first byte picks the base (odd:
// 16, even: 2); the rest is the source file. Besides the sanitizers, the
// result, the error messages and the object file are compared with a model
// of the row rules, kept deliberately plain so that it is easy to check by
// eye. The model leaves out sources holding a NUL byte, for which the rules
// settle less.

#include "FuzzSupport.h"

#include "translate/TranslateFlows.h"

#include <cstring>

namespace
{
struct CExpected
{
    int nResult = 0;
    std::vector<std::pair<int, std::string>> messages;
    std::string strObject;
};

// The C library's white space in the default locale.
bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Message(int nLine, const std::string& strText)
{
    return "Line " + std::to_string(nLine) + ": " + strText;
}

// A CR directly followed by LF is one line end; a lone CR stays.
std::string TextMode(const std::uint8_t* pData, std::size_t nSize)
{
    std::string strText;
    for (std::size_t i = 0; i < nSize; ++i)
        if (!(pData[i] == '\r' && i + 1 < nSize && pData[i + 1] == '\n'))
            strText += static_cast<char>(pData[i]);
    return strText;
}

CExpected Model(const std::string& strText, int nBase)
{
    const std::size_t nRowDigits = nBase == 16 ? 4 : 16;
    const std::size_t nMaxRead = 1023; // a buffer of 1024 bytes, read like fgets
    CExpected expected;
    int nLine = 0;
    int nErrors = 0;
    long nNextAddress = -1;
    bool bBeyondMemory = false;
    std::size_t nPos = 0;
    while (nPos < strText.size())
    {
        std::size_t nEnd = nPos;
        while (nEnd < strText.size() && nEnd - nPos < nMaxRead && strText[nEnd] != '\n')
            ++nEnd;
        if (nEnd < strText.size() && nEnd - nPos < nMaxRead)
            ++nEnd; // the line feed
        const std::string strLine = strText.substr(nPos, nEnd - nPos);
        nPos = nEnd;
        ++nLine;
        // A full buffer without a line feed: reading stopped before the end
        // of the file, even when nothing follows.
        if (strLine.size() == nMaxRead && strLine.back() != '\n')
        {
            expected.messages.emplace_back(
                nLine, Message(nLine, "Line exceeds maximum length of 1023 characters"));
            expected.nResult = nErrors + 1;
            return expected;
        }
        std::string strDigits;
        bool bRejected = false;
        for (const char cRaw : strLine)
        {
            const unsigned char c = static_cast<unsigned char>(cRaw);
            if (c == ';')
                break;
            if (IsSpace(c))
                continue;
            const int nValue = DigitValue(c);
            if (nValue < 0 || (nBase == 2 && nValue > 1))
            {
                expected.messages.emplace_back(
                    nLine, Message(nLine, std::string("Unexpected character '") + cRaw + "'"));
                bRejected = true;
                break;
            }
            strDigits += cRaw;
        }
        if (bRejected)
        {
            ++nErrors;
            continue;
        }
        if (strDigits.empty())
            continue;
        if (strDigits.size() != nRowDigits)
        {
            expected.messages.emplace_back(
                nLine, Message(nLine, "Expected " + std::to_string(nRowDigits) +
                                          (nBase == 16 ? " hex digits" : " bits") + ", found " +
                                          std::to_string(strDigits.size())));
            ++nErrors;
            continue;
        }
        unsigned nWord = 0;
        for (const char c : strDigits)
            nWord = nWord * static_cast<unsigned>(nBase) +
                    static_cast<unsigned>(DigitValue(static_cast<unsigned char>(c)));
        // The first row is the origin; a row that would lie beyond xFFFF is
        // an error, said once, and is not written.
        if (nNextAddress < 0)
            nNextAddress = static_cast<long>(nWord);
        else if (nNextAddress > 0xFFFF)
        {
            if (!bBeyondMemory)
            {
                expected.messages.emplace_back(
                    nLine, Message(nLine, "Row uses memory beyond memory location xFFFF"));
                ++nErrors;
                bBeyondMemory = true;
            }
            continue;
        }
        else
            ++nNextAddress;
        expected.strObject += static_cast<char>((nWord >> 8) & 0xFF);
        expected.strObject += static_cast<char>(nWord & 0xFF);
    }
    expected.nResult = nErrors;
    return expected;
}

std::string Printable(const std::string& strText)
{
    std::string strOut;
    char szHex[8];
    for (const char c : strText)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            strOut += c;
        else
        {
            std::snprintf(szHex, sizeof szHex, "\\x%02X", u);
            strOut += szHex;
        }
    }
    return strOut;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return -1; // no base: not kept in the corpus
    const int nBase = (pData[0] & 1) != 0 ? 16 : 2;
    const char* pszName = nBase == 16 ? "in.hex" : "in.bin";
    const std::string strPath = WriteScratchFile(pszName, pData + 1, nSize - 1);

    CRecordingTarget target;
    const int nResult = ConvertFile(target, strPath, nBase);
    if (nResult != target.m_nErrors || ActiveTranslateTarget() != nullptr)
        FuzzFailure("ConvertFile returned %d with m_nErrors %d", nResult, target.m_nErrors);

    if (std::memchr(pData + 1, '\0', nSize - 1) != nullptr)
        return 0;
    const CExpected expected = Model(TextMode(pData + 1, nSize - 1), nBase);

    std::vector<std::pair<int, std::string>> errors;
    for (const auto& message : target.m_Messages)
        if (message.first != 0)
            errors.push_back(message);
    if (nResult != expected.nResult)
        FuzzFailure("base %d: ConvertFile returned %d, expected %d", nBase, nResult,
                    expected.nResult);
    for (std::size_t i = 0; i < errors.size() || i < expected.messages.size(); ++i)
    {
        const std::string strGot = i < errors.size() ? Printable(errors[i].second) : "(none)";
        const std::string strWanted =
            i < expected.messages.size() ? Printable(expected.messages[i].second) : "(none)";
        const int nGotLine = i < errors.size() ? errors[i].first : -1;
        const int nWantedLine = i < expected.messages.size() ? expected.messages[i].first : -1;
        if (strGot != strWanted || nGotLine != nWantedLine)
            FuzzFailure("base %d: error %zu is \"%s\" on line %d, expected \"%s\" on line %d",
                        nBase, i + 1, strGot.c_str(), nGotLine, strWanted.c_str(), nWantedLine);
    }
    const std::string strObject = ReadScratchFile("in.obj");
    if (strObject != expected.strObject)
        FuzzFailure("base %d: object file of %zu bytes, expected %zu bytes%s", nBase,
                    strObject.size(), expected.strObject.size(),
                    strObject.size() == expected.strObject.size() ? " (contents differ)" : "");
    return 0;
}
