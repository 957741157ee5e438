// The scanner alone on arbitrary bytes, checked against what every scan
// promises whatever the source holds:
// - each token's TokenText is the very characters at the current position
//   of the input as read in text mode (CR LF as one line feed): tokens come
//   in order, do not overlap, and what lies between two of them is only
//   white space, comments and line ends;
// - CurrentLine is 1 plus the line feeds before the end of the token;
// - end of input comes only when nothing but white space and comments is
//   left, with CurrentLine 1 plus all the line feeds, or when a token is too
//   long for the input buffer; after it NextToken keeps returning 0 with an
//   empty TokenText.
// TokenText may hold NUL bytes (TokenLength counts them); the lengths of bad
// words and strings are checked against the longest-match rules below.

#include "FuzzSupport.h"

#include "reader/Scanner.h"
#include "reader/TextReader.h"

#include <algorithm>
#include <cstring>

namespace
{
const int kStringToken = 258;
const int kLabelToken = 290;
const int kBadWordToken = 291;
const int kLastToken = 291;

std::string TextMode(const std::uint8_t* pData, std::size_t nSize)
{
    std::string strText;
    strText.reserve(nSize);
    for (std::size_t i = 0; i < nSize; ++i)
        if (!(pData[i] == '\r' && i + 1 < nSize && pData[i + 1] == '\n'))
            strText += static_cast<char>(pData[i]);
    return strText;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == ';';
}

// Length of the longest bad word at nPos: characters other than separators,
// each "/" followed by one more that is not blank, line end, ";" or "/".
std::size_t BadWordLength(const std::string& strText, std::size_t nPos)
{
    std::size_t i = nPos;
    while (i < strText.size())
    {
        const char c = strText[i];
        if (c == '/')
        {
            if (i + 1 >= strText.size())
                break;
            const char cNext = strText[i + 1];
            if (cNext == ' ' || cNext == '\t' || cNext == '\n' || cNext == ';' || cNext == '/')
                break;
            i += 2;
        }
        else if (IsSeparator(c))
            break;
        else
            ++i;
    }
    return i - nPos;
}

// Length of the longest string constant at nPos (0 when there is none): a
// double quote, characters other than a line end in which every double
// quote follows a backslash, and a closing double quote.
std::size_t StringLength(const std::string& strText, std::size_t nPos)
{
    if (nPos >= strText.size() || strText[nPos] != '"')
        return 0;
    std::size_t nLongest = 0;
    for (std::size_t i = nPos + 1; i < strText.size() && strText[i] != '\n'; ++i)
    {
        if (strText[i] != '"')
            continue;
        nLongest = i + 1 - nPos;
        if (strText[i - 1] != '\\' || i - 1 == nPos)
            break;
    }
    return nLongest;
}

// The first position at or after nPos that is not skipped: blanks, line
// ends, comments up to their line end, and a CR, VT or FF standing alone.
std::size_t SkipSpace(const std::string& strText, std::size_t nPos)
{
    while (nPos < strText.size())
    {
        const char c = strText[nPos];
        if (c == ' ' || c == '\t' || c == '\n')
            ++nPos;
        else if (c == ';' || (c == '/' && nPos + 1 < strText.size() && strText[nPos + 1] == '/'))
        {
            const std::size_t nFeed = strText.find('\n', nPos);
            nPos = nFeed == std::string::npos ? strText.size() : nFeed;
        }
        else if ((c == '\r' || c == '\v' || c == '\f') && BadWordLength(strText, nPos) == 1)
            ++nPos;
        else
            break;
    }
    return nPos;
}

std::string Excerpt(const std::string& strText, std::size_t nPos)
{
    std::string strOut;
    char szHex[8];
    for (std::size_t i = nPos; i < strText.size() && i < nPos + 40; ++i)
    {
        const unsigned char u = static_cast<unsigned char>(strText[i]);
        if (u >= 0x20 && u < 0x7F)
            strOut += static_cast<char>(u);
        else
        {
            std::snprintf(szHex, sizeof szHex, "\\x%02X", u);
            strOut += szHex;
        }
    }
    return strOut;
}

// The line on which a position of the text lies: 1 plus the line feeds
// before it. Positions are asked for in increasing order.
class CLineCounter
{
public:
    explicit CLineCounter(const std::string& strText) : m_strText(strText) {}

    int LineAt(std::size_t nPos)
    {
        for (; m_nCounted < nPos; ++m_nCounted)
            if (m_strText[m_nCounted] == '\n')
                ++m_nLine;
        return m_nLine;
    }

private:
    const std::string& m_strText;
    std::size_t m_nCounted = 0;
    int m_nLine = 1;
};

// Checks that NextToken stays at the end of input.
void CheckStaysAtEnd(CScanner& scanner)
{
    for (int i = 0; i < 3; ++i)
    {
        ParseValue value;
        const int nCode = scanner.NextToken(value);
        if (nCode != 0 || scanner.TokenText()[0] != '\0')
            FuzzFailure("after the end of input NextToken returned %d with text \"%s\"", nCode,
                        scanner.TokenText());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = WriteScratchFile("in.asm", pData, nSize);
    const std::string strText = TextMode(pData, nSize);

    CTextReader reader;
    if (!reader.Open(strPath))
        FuzzFailure("cannot open %s", strPath.c_str());
    CScanner scanner;
    scanner.BeginScan(reader);

    std::size_t nPos = 0; // the end of the last token
    CLineCounter lines(strText);

    for (;;)
    {
        ParseValue value;
        const int nCode = scanner.NextToken(value);
        const char* pszToken = scanner.TokenText();
        const std::size_t nStart = SkipSpace(strText, nPos);

        if (nCode == 0)
        {
            if (*pszToken != '\0')
                FuzzFailure("end of input with the text \"%s\"", pszToken);
            if (scanner.TokenTooLong())
            {
                const std::size_t nLongest =
                    std::max(BadWordLength(strText, nStart), StringLength(strText, nStart));
                if (nLongest <= CScanner::kMaxTokenLength)
                    FuzzFailure("too long a token at offset %zu, where the longest match is %zu: %s",
                                nStart, nLongest, Excerpt(strText, nStart).c_str());
                if (scanner.CurrentLine() != lines.LineAt(nStart))
                    FuzzFailure("CurrentLine %d at a too long token on line %d",
                                scanner.CurrentLine(), lines.LineAt(nStart));
            }
            else
            {
                if (nStart != strText.size())
                    FuzzFailure("end of input at offset %zu of %zu: %s", nStart, strText.size(),
                                Excerpt(strText, nStart).c_str());
                if (scanner.CurrentLine() != lines.LineAt(strText.size()))
                    FuzzFailure("CurrentLine %d at the end of input on line %d",
                                scanner.CurrentLine(), lines.LineAt(strText.size()));
            }
            CheckStaysAtEnd(scanner);
            break;
        }

        if (nCode < 0 || nCode > kLastToken || (nCode > 255 && nCode < 257))
            FuzzFailure("token code %d", nCode);
        if (nStart >= strText.size())
            FuzzFailure("token %d \"%s\" where only white space and comments are left", nCode,
                        pszToken);

        // TokenText holds NUL bytes too: TokenLength tells where it ends.
        // Bad words and strings must also have the length the longest-match
        // rules give.
        const std::size_t nLength = scanner.TokenLength();
        std::size_t nExpected = nLength;
        if (nCode == kBadWordToken)
            nExpected = BadWordLength(strText, nStart);
        else if (nCode == kStringToken && value.text != nullptr)
            nExpected = value.text->nFullLength + 2;
        if (nLength == 0 || nLength != nExpected || nStart + nLength > strText.size() ||
            std::memcmp(pszToken, strText.data() + nStart, nLength) != 0)
            FuzzFailure("token %d \"%s\" (%zu characters, %zu by the rules) does not match the input at offset %zu: %s",
                        nCode, Excerpt(std::string(pszToken, nLength), 0).c_str(), nLength, nExpected, nStart,
                        Excerpt(strText, nStart).c_str());
        if (nCode <= 255 &&
            (nLength != 1 || nCode != static_cast<unsigned char>(strText[nStart])))
            FuzzFailure("character token %d at offset %zu: %s", nCode, nStart,
                        Excerpt(strText, nStart).c_str());

        // Label and string values are the token's characters without the
        // colon or the quotes, cut to the value record's size.
        if (nCode == kLabelToken || nCode == kStringToken)
        {
            const std::size_t nFrom = nCode == kStringToken ? nStart + 1 : nStart;
            const std::size_t nFull =
                nCode == kStringToken ? nLength - 2
                                      : (strText[nStart + nLength - 1] == ':' ? nLength - 1 : nLength);
            const CTokenText* pText = value.text;
            if (pText == nullptr || pText->nFullLength != nFull ||
                pText->nLength != std::min(nFull, CTokenText::kMaxLength) ||
                std::memcmp(pText->szText, strText.data() + nFrom, pText->nLength) != 0 ||
                pText->szText[pText->nLength] != '\0')
                FuzzFailure("token %d at offset %zu has a wrong value: %s", nCode, nStart,
                            Excerpt(strText, nStart).c_str());
        }

        nPos = nStart + nLength;
        if (scanner.CurrentLine() != lines.LineAt(nPos))
            FuzzFailure("CurrentLine %d after token %d \"%s\" on line %d", scanner.CurrentLine(),
                        nCode, Excerpt(pszToken, 0).c_str(), lines.LineAt(nPos));
    }
    scanner.EndScan();
    return 0;
}
