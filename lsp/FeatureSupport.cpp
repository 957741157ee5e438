#include "FeatureSupport.h"

#include "converter/RowRules.h"

#include <algorithm>
#include <cstdio>
#include <functional>

SAssemblerLine AssemblerLineAt(const CLspDocument& document, std::size_t nOffset)
{
    const std::string& strText = document.Text();
    nOffset = std::min(nOffset, strText.size());
    std::size_t nBegin = nOffset;
    while (nBegin > 0 && strText[nBegin - 1] != '\n')
        --nBegin;
    const std::size_t nFeed = strText.find('\n', nOffset);
    const std::size_t nEnd = nFeed == std::string::npos ? strText.size() : nFeed;
    return {document.AssemblerLineOf(nBegin), nBegin, nEnd};
}

SLspPosition CPositionWalker::At(std::size_t nOffset)
{
    bool bNewLine = false;
    // A line or two on, as most steps go; a long jump (the first offset of
    // a part of the text) is searched for.
    for (int nSteps = 0; m_nLine + 1 < m_Document.LineCount() && m_Document.LineBegin(m_nLine + 1) <= nOffset; ++nSteps)
    {
        bNewLine = true;
        if (nSteps == 8)
        {
            m_nLine = m_Document.PositionOf(nOffset).nLine;
            break;
        }
        ++m_nLine;
    }
    if (bNewLine || m_nLineEnd == static_cast<std::size_t>(-1))
    {
        m_nAt = m_Document.LineBegin(m_nLine);
        m_nUnits = 0;
        m_nLineEnd = m_Document.LineEnd(m_nLine);
    }
    if (nOffset < m_nAt)
    {
        if (nOffset < m_Document.LineBegin(m_nLine))
            return m_Document.PositionOf(nOffset);
        m_nAt = m_Document.LineBegin(m_nLine);
        m_nUnits = 0;
    }
    const std::string& strText = m_Document.Text();
    const std::size_t nTarget = std::min(nOffset, m_nLineEnd);
    while (m_nAt < nTarget)
    {
        // ASCII, most of any source, is one byte and one unit in both
        // countings: passed over eight bytes at a time.
        for (std::uint64_t nEight; m_nAt + 8 <= nTarget; m_nAt += 8, m_nUnits += 8)
        {
            std::memcpy(&nEight, strText.data() + m_nAt, 8);
            if (nEight & 0x8080808080808080ull)
                break;
        }
        if (m_nAt >= nTarget)
            break;
        if (static_cast<unsigned char>(strText[m_nAt]) < 0x80)
        {
            ++m_nAt;
            ++m_nUnits;
            continue;
        }
        const SCodePoint point = CodePointAt(strText, m_nAt, m_nLineEnd);
        m_nAt += point.nBytes;
        m_nUnits += m_Document.UnitsOf(point);
    }
    return {m_nLine, m_nUnits};
}

std::string_view LabelName(const std::string& strText, std::size_t nLineBegin, const SLineToken& token)
{
    std::string_view name(strText.data() + nLineBegin + token.nStart, token.nLength);
    if (!name.empty() && name.back() == ':')
        name.remove_suffix(1);
    return name;
}

void ForEachLabelPlace(const CLspDocument& document, std::string_view name,
                       const std::function<void(const SLabelPlace&)>& visit, const CStopToken& stop,
                       const STextPart& part)
{
    if (name.empty())
        return;
    // The name's bytes are looked for in the whole text (or part) at once;
    // only the lines they are found on are scanned.
    const std::string& strText = document.Text();
    std::vector<SLineToken> tokens;
    const std::string_view text(strText.data(), std::min(part.nTo, strText.size()));
    std::size_t nFrom = part.nFrom;
    int nScanned = 0;
    for (;;)
    {
        const std::size_t nHit = text.find(name, nFrom);
        if (nHit == std::string_view::npos)
            break;
        std::size_t nBegin = nHit;
        while (nBegin > 0 && strText[nBegin - 1] != '\n')
            --nBegin;
        const std::size_t nFeed = strText.find('\n', nHit);
        const std::size_t nEnd = nFeed == std::string::npos ? strText.size() : nFeed;
        if (++nScanned % kLinesBetweenStopChecks == 0)
            stop.Check();
        ScanLine(strText.data() + nBegin, nEnd - nBegin, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].eClass == ETokenClass::label && LabelName(strText, nBegin, tokens[i]) == name)
                visit({nBegin + tokens[i].nStart, name.size(), i == 0});
        if (nFeed == std::string::npos)
            break;
        nFrom = nEnd;
    }
}

// The first two words' tokens of a line, for the requests that look only
// there (is there a label, what statement follows it). The scan stops at the
// blank, tab, comma or semicolon after the second word: a token that starts
// with a letter, a dot or an underscore never reaches across one, and ends
// there as it would within the whole line. A line that starts otherwise
// has no label or keyword first and gives no tokens, except those few
// starts (a quote, a carriage return...) that are scanned whole.
void ScanLineStart(const std::string& strText, const SAssemblerLine& line, std::vector<SLineToken>& tokens)
{
    const char* const p = strText.data() + line.nBegin;
    const std::size_t n = line.nEnd - line.nBegin;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    auto isWordStart = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
    };
    std::size_t i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    if (i == n || !isWordStart(p[i]))
    {
        if (i < n && (p[i] == '"' || p[i] == '\r' || p[i] == '\v' || p[i] == '\f'))
            ScanLine(p, n, tokens);
        else
            tokens.clear();
        return;
    }
    auto wordEnd = [&](std::size_t j) {
        while (j < n && !isBlank(p[j]) && p[j] != ',' && p[j] != ';')
            ++j;
        return j;
    };
    std::size_t nCut = wordEnd(i);
    std::size_t j = nCut;
    while (j < n && isBlank(p[j]))
        ++j;
    if (j < n && isWordStart(p[j]))
        nCut = wordEnd(j);
    ScanLine(p, nCut, tokens);
}

int SymbolKindOf(const SLineToken& keyword)
{
    switch (keyword.eDirective)
    {
    case EDirective::fill: return kSymbolVariable;
    case EDirective::stringz: return kSymbolString;
    case EDirective::blkw: return kSymbolArray;
    case EDirective::orig:
    case EDirective::end: return kSymbolConstant;
    case EDirective::none: break;
    }
    return kSymbolFunction;
}

SCursor CursorAt(const CLspDocument& document, const SLspPosition& position)
{
    SCursor cursor;
    const std::string& strText = document.Text();
    const std::size_t nOffset = document.OffsetOf(position);
    cursor.line = AssemblerLineAt(document, nOffset);
    ScanLine(strText.data() + cursor.line.nBegin, cursor.line.nEnd - cursor.line.nBegin, cursor.tokens);
    const std::size_t nColumn = nOffset - cursor.line.nBegin;
    for (std::size_t i = 0; i < cursor.tokens.size(); ++i)
    {
        const SLineToken& token = cursor.tokens[i];
        if (token.nStart <= nColumn && nColumn < token.nStart + token.nLength)
        {
            cursor.nToken = static_cast<int>(i);
            return cursor;
        }
        if (token.nStart + token.nLength == nColumn && token.eClass != ETokenClass::punctuation)
            cursor.nToken = static_cast<int>(i);
    }
    return cursor;
}

bool LabelAt(const CLspDocument& document, const SLspPosition& position, SLabelAt& label)
{
    if (document.Kind() != EDocumentKind::source)
        return false;
    const SCursor cursor = CursorAt(document, position);
    const SLineToken* pToken = cursor.Token();
    if (pToken == nullptr || pToken->eClass != ETokenClass::label)
        return false;
    label.name = LabelName(document.Text(), cursor.line.nBegin, *pToken);
    label.nBegin = cursor.line.nBegin + pToken->nStart;
    return true;
}

std::string Hex(unsigned nValue, int nDigits)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "x%0*X", nDigits, nValue);
    return sz;
}

std::string Bits(std::uint32_t nValue, int nBits)
{
    std::string str;
    for (int i = nBits - 1; i >= 0; --i)
        str += (nValue >> i) & 1 ? '1' : '0';
    return str;
}

bool IsLabelName(const std::string& strName)
{
    if (strName.empty() || strName.size() > kMaxLabelLength || strName.back() == ':')
        return false;
    std::vector<SLineToken> tokens;
    ScanLine(strName.data(), strName.size(), tokens);
    return tokens.size() == 1 && tokens[0].eClass == ETokenClass::label && tokens[0].nStart == 0 &&
           tokens[0].nLength == strName.size();
}

void ScanRowsLine(const std::string& strText, std::size_t nBegin, std::size_t nEnd, int nBase,
                  std::vector<SLineToken>& tokens)
{
    tokens.clear();
    auto isDigit = [&](char c) { return RowByteClass(c, nBase) == ERowByte::digit; };
    for (std::size_t i = nBegin; i < nEnd;)
    {
        if (strText[i] == ';')
        {
            tokens.push_back({ETokenClass::comment, i - nBegin, nEnd - i});
            return;
        }
        if (!isDigit(strText[i]))
        {
            ++i;
            continue;
        }
        const std::size_t nStart = i;
        while (i < nEnd && isDigit(strText[i]))
            ++i;
        tokens.push_back({ETokenClass::number, nStart - nBegin, i - nStart});
    }
}
