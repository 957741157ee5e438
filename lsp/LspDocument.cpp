/*
 * Stores a document's text and translates between byte offsets and the lines and characters of the
 * protocol. Each change of the text rebuilds the line index, which the line and position functions
 * then read, so the text must not change without IndexLines. Two ways of counting lines live side
 * by side: the protocol's starts at 0 and ends a line at "\n", "\r\n" or "\r", while the
 * assembler's starts at 1 and knows only "\n". The second index stays empty as long as both agree.
 */
#include "LspDocument.h"

#include "translate/FileKind.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

bool Before(const SLspPosition& a, const SLspPosition& b)
{
    return a.nLine < b.nLine || (a.nLine == b.nLine && a.nCharacter < b.nCharacter);
}

std::string Lower(std::string str)
{
    for (char& ch : str)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return str;
}

} // namespace

// Measures one character without decoding it; nOffset must lie before nEnd. A byte that starts no
// valid sequence counts as one byte and one unit, so a caller's loop moves on even in malformed
// text. The bytes E2 82 AC give 3 bytes and 1 unit, F0 9F 98 80 gives 4 bytes and 2 units, a
// UTF-16 surrogate pair.
SCodePoint CodePointAt(const std::string& strText, std::size_t nOffset, std::size_t nEnd)
{
    const unsigned char chLead = static_cast<unsigned char>(strText[nOffset]);
    std::size_t nExpected = 1;
    if (chLead >= 0xC2 && chLead <= 0xDF)
        nExpected = 2;
    else if (chLead >= 0xE0 && chLead <= 0xEF)
        nExpected = 3;
    else if (chLead >= 0xF0 && chLead <= 0xF4)
        nExpected = 4;
    // A sequence cut off by nEnd is taken byte by byte, which also keeps the loop below from
    // reading past it.
    if (nExpected == 1 || nOffset + nExpected > nEnd)
        return {1, 1};
    for (std::size_t i = 1; i < nExpected; ++i)
        if ((static_cast<unsigned char>(strText[nOffset + i]) & 0xC0) != 0x80)
            return {1, 1};
    return {nExpected, nExpected == 4 ? 2 : 1};
}

CLspDocument::CLspDocument(std::string strUri, EDocumentKind eKind, std::string strText,
                           int nVersion, bool bUtf8Positions)
    : m_strUri(std::move(strUri)), m_eKind(eKind), m_strText(std::move(strText)),
      m_nVersion(nVersion), m_bUtf8Positions(bUtf8Positions)
{
    IndexLines();
}

// Clients count characters in UTF-8 bytes or UTF-16 units; a four-byte character moves the
// position by 4 or by 2.
int CLspDocument::UnitsOf(const SCodePoint& point) const
{
    return m_bUtf8Positions ? static_cast<int>(point.nBytes) : point.nUnits;
}

void CLspDocument::SetText(std::string strText, int nVersion)
{
    m_strText = std::move(strText);
    m_nVersion = nVersion;
    IndexLines();
}

// A reversed range returns false and changes nothing, not even bPastEnd. Positions beyond the text
// are accepted and drawn back to its end.
bool CLspDocument::ApplyChange(const SLspRange& range, const std::string& strNewText, int nVersion,
                               bool& bPastEnd)
{
    if (Before(range.end, range.start))
        return false;
    // Has to be read before the replacement, while the index still describes the text the client's
    // range refers to.
    bPastEnd = range.end.nLine >= LineCount();
    const std::size_t nBegin = OffsetOf(range.start);
    // Keeps the length below from wrapping around should the end fall before the start.
    const std::size_t nEnd = std::max(nBegin, OffsetOf(range.end));
    m_strText.replace(nBegin, nEnd - nBegin, strNewText);
    m_nVersion = nVersion;
    IndexLines();
    return true;
}

void CLspDocument::IndexLines()
{
    // Counted first, so that the index is its exact size: for a text of
    // short lines it is as large as the text.
    const std::size_t nSize = m_strText.size();
    const std::size_t nFeeds = static_cast<std::size_t>(std::count(m_strText.begin(), m_strText.end(), '\n'));
    const std::size_t nFirstReturn = m_strText.find('\r');
    std::size_t nReturns = 0; // lone carriage returns
    // Counts only returns not followed by a feed. In "a\rb\r\nc" that is one, and with one feed
    // the index gets three starts: 0, 2 and 5. The assembler's index gets 0 and 5.
    for (std::size_t i = nFirstReturn; i != std::string::npos; i = m_strText.find('\r', i + 1))
        if (i + 1 == nSize || m_strText[i + 1] != '\n')
            ++nReturns;
    // Swapping with an empty vector releases the old memory; clear would keep the capacity of a
    // formerly larger text.
    std::vector<std::size_t>().swap(m_LineStarts);
    std::vector<std::size_t>().swap(m_AssemblerLineStarts);
    m_LineStarts.reserve(1 + nFeeds + nReturns);
    m_LineStarts.push_back(0);
    const char* const pText = m_strText.data();
    if (nFirstReturn == std::string::npos)
    {
        // Line feeds only, as most texts: found a block at a time.
        for (std::size_t i = 0;;)
        {
            // When the text ends in a feed, the last search covers zero bytes and finds nothing,
            // and an empty last line has already been added: "a\n" has the starts 0 and 2.
            const void* pFeed = std::memchr(pText + i, '\n', nSize - i);
            if (pFeed == nullptr)
                return;
            i = static_cast<std::size_t>(static_cast<const char*>(pFeed) - pText) + 1;
            m_LineStarts.push_back(i);
        }
    }
    for (std::size_t i = 0; i < nSize; ++i)
    {
        const char ch = pText[i];
        if (ch == '\n')
            m_LineStarts.push_back(i + 1);
        else if (ch == '\r')
        {
            // Steps over the feed of a pair, so that "\r\n" ends one line and not two.
            if (i + 1 < nSize && pText[i + 1] == '\n')
                ++i;
            m_LineStarts.push_back(i + 1);
        }
    }
    // Without a lone carriage return both countings agree; only otherwise is
    // the assembler's own index kept.
    if (nReturns > 0)
    {
        m_AssemblerLineStarts.reserve(1 + nFeeds);
        m_AssemblerLineStarts.push_back(0);
        for (std::size_t i = 0; i < nSize; ++i)
            if (pText[i] == '\n')
                m_AssemblerLineStarts.push_back(i + 1);
    }
}

// At least 1, since even an empty text has the line that starts at 0.
int CLspDocument::LineCount() const
{
    return static_cast<int>(m_LineStarts.size());
}

std::size_t CLspDocument::LineBegin(int nLine) const
{
    if (nLine < 0)
        return 0;
    if (nLine >= LineCount())
        return m_strText.size();
    return m_LineStarts[nLine];
}

std::size_t CLspDocument::LineEnd(int nLine) const
{
    if (nLine < 0)
        return 0;
    if (nLine >= LineCount())
        return m_strText.size();
    if (nLine + 1 == LineCount())
        return m_strText.size();
    std::size_t nEnd = m_LineStarts[nLine + 1];
    // Every line but the last ends in "\n", "\r\n" or "\r".
    if (m_strText[nEnd - 1] == '\n')
        --nEnd;
    // The first test matters for an empty line: without it the look back could leave the line, or
    // the text when the line starts at 0.
    if (nEnd > m_LineStarts[nLine] && m_strText[nEnd - 1] == '\r')
        --nEnd;
    return nEnd;
}

// Lines and characters out of range are drawn to the nearest valid place, a character past the
// line's end to that end. With UTF-16 units, a four-byte character after "a" fills units 1 and 2:
// character 2 gives offset 1, character 3 gives offset 5.
std::size_t CLspDocument::OffsetOf(const SLspPosition& position) const
{
    if (position.nLine < 0)
        return 0;
    if (position.nLine >= LineCount())
        return m_strText.size();
    std::size_t nOffset = LineBegin(position.nLine);
    const std::size_t nEnd = LineEnd(position.nLine);
    int nUnitsLeft = std::max(0, position.nCharacter);
    while (nUnitsLeft > 0 && nOffset < nEnd)
    {
        const SCodePoint point = CodePointAt(m_strText, nOffset, nEnd);
        const int nUnits = UnitsOf(point);
        if (nUnits > nUnitsLeft)
            break; // inside a surrogate pair: the pair's start
        nUnitsLeft -= nUnits;
        nOffset += point.nBytes;
    }
    return nOffset;
}

SLspPosition CLspDocument::PositionOf(std::size_t nOffset) const
{
    nOffset = std::min(nOffset, m_strText.size());
    const auto it = std::upper_bound(m_LineStarts.begin(), m_LineStarts.end(), nOffset);
    SLspPosition position;
    position.nLine = static_cast<int>(it - m_LineStarts.begin()) - 1;
    const std::size_t nEnd = LineEnd(position.nLine);
    nOffset = std::min(nOffset, nEnd); // an offset inside the line end: the line's end
    std::size_t nAt = LineBegin(position.nLine);
    while (nAt < nOffset)
    {
        const SCodePoint point = CodePointAt(m_strText, nAt, nEnd);
        if (nAt + point.nBytes > nOffset)
            break; // inside a character: its start
        position.nCharacter += UnitsOf(point);
        nAt += point.nBytes;
    }
    return position;
}

std::size_t CLspDocument::AssemblerLineBegin(int nLine) const
{
    // An empty second index means that the two countings agree, not that there are no lines.
    const std::vector<std::size_t>& starts =
        m_AssemblerLineStarts.empty() ? m_LineStarts : m_AssemblerLineStarts;
    if (nLine < 1)
        return 0;
    if (static_cast<std::size_t>(nLine) > starts.size())
        return m_strText.size();
    return starts[nLine - 1];
}

std::size_t CLspDocument::AssemblerLineEnd(int nLine) const
{
    const std::vector<std::size_t>& starts =
        m_AssemblerLineStarts.empty() ? m_LineStarts : m_AssemblerLineStarts;
    if (nLine < 1)
        return 0;
    if (static_cast<std::size_t>(nLine) >= starts.size())
        return m_strText.size();
    const std::size_t nBegin = starts[nLine - 1];
    std::size_t nEnd = starts[nLine];
    if (nEnd > nBegin && m_strText[nEnd - 1] == '\n')
        --nEnd;
    // Only a return directly before the feed is part of the line end; a lone one further inside
    // remains in the assembler's line.
    if (nEnd > nBegin && m_strText[nEnd - 1] == '\r')
        --nEnd;
    return nEnd;
}

// A known language id decides, in any letter case, whatever the URI says. Otherwise the URI's name
// does, and what that leaves open counts as source.
EDocumentKind KindOf(const std::string& strLanguageId, const std::string& strUri)
{
    const std::string strId = Lower(strLanguageId);
    if (strId == "lc3-bin" || strId == "lc3bin" || strId == "bin")
        return EDocumentKind::rows2;
    if (strId == "lc3-hex" || strId == "lc3hex" || strId == "hex")
        return EDocumentKind::rows16;
    if (strId == "lc3" || strId == "asm" || strId == "lc3asm" || strId == "lc3-asm")
        return EDocumentKind::source;

    // A query or fragment is cut off first, so "prog.bin?v=2" is judged as "prog.bin".
    switch (FileKindOf(strUri.substr(0, strUri.find_first_of("?#"))))
    {
    case EFileKind::rows2: return EDocumentKind::rows2;
    case EFileKind::rows16: return EDocumentKind::rows16;
    default: return EDocumentKind::source;
    }
}

int CLspDocument::AssemblerLineOf(std::size_t nOffset) const
{
    const std::vector<std::size_t>& starts =
        m_AssemblerLineStarts.empty() ? m_LineStarts : m_AssemblerLineStarts;
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), nOffset) - starts.begin());
}

// The parts follow each other without gap or overlap, and each but the last ends after a line feed
// and is longer than nBytes. With nBytes 4, "ab\ncdef\ngh" gives 0 to 8 and 8 to 10. An empty text
// gives one empty part.
std::vector<STextPart> SplitText(const std::string& strText, std::size_t nBytes)
{
    std::vector<STextPart> parts;
    std::size_t nFrom = 0;
    for (std::size_t nAt = nBytes; nAt < strText.size();)
    {
        const std::size_t nFeed = strText.find('\n', nAt);
        // A feed that ends the text makes no cut, as the part after it would be empty.
        if (nFeed == std::string::npos || nFeed + 1 >= strText.size())
            break;
        parts.push_back({nFrom, nFeed + 1});
        nFrom = nFeed + 1;
        nAt = nFrom + nBytes;
    }
    parts.push_back({nFrom, strText.size()});
    return parts;
}
