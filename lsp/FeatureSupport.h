#pragma once
// What the feature families share: the assembler's lines of a text, the
// token under a position, a label's places, and positions walked forward
// through a document. Tokens come from the line scanner that colours the
// window, never from a second parser.

#include "LspDocument.h"
#include "StopToken.h"
#include "reader/LineScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The longest label the reader accepts.
constexpr std::size_t kMaxLabelLength = 255;

// Protocol kinds, by their numbers in the protocol.
enum : int
{
    kCompletionFunction = 3,
    kCompletionVariable = 6,
    kCompletionValue = 12,
    kCompletionKeyword = 14,
    kSymbolFunction = 12,
    kSymbolVariable = 13,
    kSymbolConstant = 14,
    kSymbolString = 15,
    kSymbolArray = 18,
};

// Long loops look at their stop token once in this many lines.
constexpr int kLinesBetweenStopChecks = 4096;

// One line as the assembler counts lines (line feeds only): its 1-based
// number and its bytes [nBegin, nEnd) without the line feed.
struct SAssemblerLine
{
    int nLine;
    std::size_t nBegin;
    std::size_t nEnd;
};

// Calls visit(line) for the lines of the text in order, until it returns false.
template <typename Visit>
void ForEachAssemblerLine(const std::string& strText, Visit visit)
{
    const char* const pText = strText.data();
    const std::size_t nSize = strText.size();
    std::size_t nBegin = 0;
    for (int nLine = 1;; ++nLine)
    {
        const void* pFeed = std::memchr(pText + nBegin, '\n', nSize - nBegin);
        const std::size_t nEnd =
            pFeed ? static_cast<std::size_t>(static_cast<const char*>(pFeed) - pText) : nSize;
        if (!visit(SAssemblerLine{nLine, nBegin, nEnd}) || pFeed == nullptr)
            return;
        nBegin = nEnd + 1;
    }
}

// The assembler's line that holds the byte offset.
SAssemblerLine AssemblerLineAt(const CLspDocument& document, std::size_t nOffset);

// Turns byte offsets into protocol positions, walking forward through the
// text, so that a whole document of tokens costs one pass however long its
// lines are. Offsets must not decrease (an earlier one is still answered,
// from the start of its line).
class CPositionWalker
{
public:
    explicit CPositionWalker(const CLspDocument& document) : m_Document(document) {}

    SLspPosition At(std::size_t nOffset);
    SLspRange Range(std::size_t nBegin, std::size_t nEnd)
    {
        const SLspPosition start = At(nBegin);
        return {start, At(nEnd)};
    }

    // The end of the protocol line the last position was on.
    std::size_t LineEnd() const { return m_Document.LineEnd(m_nLine); }
    std::size_t NextLineBegin() const { return m_Document.LineBegin(m_nLine + 1); }

private:
    const CLspDocument& m_Document;
    int m_nLine = 0;
    std::size_t m_nAt = 0;
    int m_nUnits = 0;
    // The end of line m_nLine; unknown before the first position.
    std::size_t m_nLineEnd = static_cast<std::size_t>(-1);
};

// A label token's name: its text without the colon that may end it.
std::string_view LabelName(const std::string& strText, std::size_t nLineBegin, const SLineToken& token);

// One place where a label is written: a definition (the first token of its
// line) or an operand.
struct SLabelPlace
{
    std::size_t nBegin; // byte offset in the text
    std::size_t nLength;
    bool bDefinition;
};

// Calls visit(place) for every place of the label, in the order of the
// text; a label used a million times is never held as a list. Only lines
// that hold the name's bytes are scanned.
void ForEachLabelPlace(const CLspDocument& document, std::string_view name,
                       const std::function<void(const SLabelPlace&)>& visit, const CStopToken& stop = CStopToken(),
                       const STextPart& part = STextPart());

// The first two words' tokens of a line, for the requests that look only
// there (is there a label, what statement follows it).
void ScanLineStart(const std::string& strText, const SAssemblerLine& line, std::vector<SLineToken>& tokens);

// The symbol kind of the statement a keyword token begins.
int SymbolKindOf(const SLineToken& keyword);

// The token at a position, with its line; the token that ends at the
// position counts when none covers it (the caret just after a word).
struct SCursor
{
    SAssemblerLine line;
    std::vector<SLineToken> tokens;
    int nToken = -1;

    const SLineToken* Token() const { return nToken < 0 ? nullptr : &tokens[static_cast<std::size_t>(nToken)]; }
};
SCursor CursorAt(const CLspDocument& document, const SLspPosition& position);

// The label under the position: its name, and its bytes without the colon.
struct SLabelAt
{
    std::string_view name;
    std::size_t nBegin = 0;
};
bool LabelAt(const CLspDocument& document, const SLspPosition& position, SLabelAt& label);

std::string Hex(unsigned nValue, int nDigits);
std::string Bits(std::uint32_t nValue, int nBits);

// Whether the name is one label token as the scanner reads it.
bool IsLabelName(const std::string& strName);

// The colouring of a rows document's line: digits before the comment, and
// the comment from its semicolon.
void ScanRowsLine(const std::string& strText, std::size_t nBegin, std::size_t nEnd, int nBase,
                  std::vector<SLineToken>& tokens);
