/*
 * Builds the hover text for a position in a source: a description of the token there and, below
 * it, the words that its line's statement assembles to. HoverAt finds the token, lets its class
 * choose one of the builders, appends the result of StatementHover and reports no hover when both
 * parts are empty. The builders share one SMarkup, so the same code serves Markdown and plain
 * text. The statement part needs an analysis without errors, while number and instruction texts
 * need no analysis at all.
 */
#include "Features.h"

#include "FeatureSupport.h"
#include "InstructionTable.h"
#include "assembler/Assembler.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace
{
// A statement's hover lists this many of its words at most.
constexpr int kMaxHoverWords = 16;

// In plain text the helpers return the string unmarked, a bare line feed or nothing, so the
// builders never have to ask which form is wanted.
struct SMarkup
{
    bool bMarkdown;

    std::string Code(const std::string& str) const { return bMarkdown ? "`" + str + "`" : str; }
    std::string Strong(const std::string& str) const { return bMarkdown ? "**" + str + "**" : str; }
    // A line break within a paragraph.
    const char* Break() const { return bMarkdown ? "  \n" : "\n"; }
    // The fence around lines shown as they are.
    const char* FenceOpen() const { return bMarkdown ? "```\n" : ""; }
    const char* FenceClose() const { return bMarkdown ? "```" : ""; }
};

std::string NumberHover(std::string_view text, std::int32_t nValue, const SMarkup& markup)
{
    std::string str = markup.Code(std::string(text)) + " = " + markup.Strong(std::to_string(nValue)) + "\n\n";
    // The range takes in each value that fits 16 bits in either reading, signed (from -32768) or
    // unsigned (up to 65535).
    if (nValue >= -32768 && nValue <= 65535)
    {
        const unsigned nWord = static_cast<unsigned>(nValue) & 0xFFFFu;
        str += "decimal " + std::to_string(nValue);
        // The other reading is added only where it differs: -1 is masked to 65535 and shown as
        // "unsigned 65535", while 65535 gives 65535 - 65536, "signed -1". From 0 to 32767 both
        // readings agree.
        if (nValue < 0)
            str += " (unsigned " + std::to_string(nWord) + ")";
        else if (nValue > 32767)
            str += " (signed " + std::to_string(static_cast<int>(nWord) - 65536) + ")";
        str += " · hexadecimal " + Hex(nWord, 4) + " · binary " + Bits(nWord, 16);
    }
    else
    {
        // The conversion to unsigned keeps the 32-bit two's complement pattern, so a negative
        // value below -32768 still has digits to show.
        const auto nBits = static_cast<std::uint32_t>(nValue);
        str += "decimal " + std::to_string(nValue) + " · hexadecimal " + Hex(nBits, 8) +
               " · binary " + Bits(nBits, 32) + " (more than 16 bits)";
    }
    return str;
}

std::string InstructionHover(std::string_view word, const SMarkup& markup)
{
    // The heading uses the word from the source in capitals, not the row's list of names: on "brz"
    // it reads BRZ. The search below ignores letter case by itself.
    std::string strWord(word);
    for (char& c : strWord)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    std::string str;
    // A word can have several rows, as ADD does for its two forms; a blank line separates them.
    for (const SInstructionHelp* pRow : FindInstructionHelp(word))
    {
        if (!str.empty())
            str += "\n\n";
        switch (pRow->eTable)
        {
        case EHelpTable::instructions:
            str += markup.Code(strWord + " " + pRow->pszOperands) + " — " + markup.Code(pRow->pszEncoding) +
                   markup.Break() + pRow->pszMeaning + " (" + pRow->pszExample + ")";
            break;
        case EHelpTable::directives:
            str += markup.Code(strWord + " " + pRow->pszOperands) + markup.Break() + pRow->pszMeaning;
            break;
        // For an alias the operand and encoding columns hold the TRAP and its word, so HALT reads
        // "HALT = TRAP x25 — xF025".
        case EHelpTable::trapAliases:
            str += markup.Code(strWord) + " = " + markup.Code(pRow->pszOperands) + " — " + pRow->pszEncoding +
                   markup.Break() + pRow->pszMeaning;
            break;
        }
    }
    return str;
}

std::string LabelHover(const CDocumentAnalysis& analysis, std::string_view name, const SMarkup& markup)
{
    const std::string strName = markup.Strong(std::string(name));
    const SLabelDefinition* pDefinition = analysis.DefinitionOf(name);
    if (pDefinition == nullptr)
        return strName + ": not defined in this document";
    std::string str = strName + ": label";
    const int nAddress = analysis.AddressOf(name);
    // A negative address means there is none to show, and the text goes straight on to the line
    // number.
    if (nAddress >= 0)
        str += " at " + Hex(static_cast<unsigned>(nAddress), 4);
    return str + ", defined on line " + std::to_string(pDefinition->nLine);
}

// The statement of the line with its address and words as the listing
// shows them; empty when the line has none.
std::string StatementHover(const CDocumentAnalysis& analysis, int nLine, const SMarkup& markup)
{
    if (analysis.Assembler() == nullptr || analysis.Errors() != 0)
        return std::string();
    const long long nIndex = analysis.StatementIndexOfLine(nLine);
    // This result is told apart from the other negative ones, which mean that the line has no
    // statement to list.
    if (nIndex == -2)
        return "A block of no words";
    const std::deque<CInstruction>& statements = analysis.Assembler()->GetStatements();
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= statements.size())
        return std::string();
    // Building the words a statement caches changes nothing else: only
    // hovers read them, all on the thread that answers the requests.
    CInstruction& statement = const_cast<CInstruction&>(statements[static_cast<std::size_t>(nIndex)]);
    statement.Encode();
    const int nSize = statement.GetSize();
    std::string str = markup.FenceOpen();
    // The limit keeps a long block or string from flooding the hover; the rest is only counted
    // after the fence.
    for (int i = 0; i < nSize && i < kMaxHoverWords; ++i)
    {
        const unsigned nWord = statement.GetWord(i);
        // The address is masked to 16 bits when printed, so the word after FFFF is shown at 0000.
        const unsigned nAddress = statement.m_nAddress < 0 ? 0u : static_cast<unsigned>(statement.m_nAddress + i);
        char sz[32];
        std::snprintf(sz, sizeof sz, "(%04X) %04X  ", nAddress & 0xFFFFu, nWord);
        str += sz + Bits(nWord, 16) + "\n";
    }
    str += markup.FenceClose();
    // A statement of 20 words lists 16 and ends with "and 4 more words".
    if (nSize > kMaxHoverWords)
        str += "\nand " + std::to_string(nSize - kMaxHoverWords) + " more words";
    return str;
}

} // namespace

// Returns false without touching the hover; its fields are set only once there is text to show.
bool HoverAt(const CDocumentAnalysis& analysis, const SLspPosition& position, bool bMarkdown, SHover& hover)
{
    const CLspDocument& document = analysis.Document();
    const SMarkup markup{bMarkdown};
    if (document.Kind() != EDocumentKind::source || analysis.OverLimit())
        return false;
    const SCursor cursor = CursorAt(document, position);
    // A line that is blank or holds only a comment gets no hover. On a line with a statement, a
    // position in the comment still shows the statement's words.
    const bool bStatementLine = std::any_of(cursor.tokens.begin(), cursor.tokens.end(),
                                            [](const SLineToken& token) { return token.eClass != ETokenClass::comment; });
    if (!bStatementLine)
        return false;
    const std::string& strText = document.Text();
    std::string strValue;
    const SLineToken* pToken = cursor.Token();
    if (pToken != nullptr)
    {
        // Token positions count from the start of the line, so the line's own offset is added to
        // reach the text.
        const std::string_view text(strText.data() + cursor.line.nBegin + pToken->nStart, pToken->nLength);
        switch (pToken->eClass)
        {
        case ETokenClass::opcode:
        case ETokenClass::trapAlias:
        case ETokenClass::directive:
            strValue = InstructionHover(text, markup);
            break;
        case ETokenClass::number:
            strValue = NumberHover(text, pToken->nValue, markup);
            break;
        case ETokenClass::label:
            strValue = LabelHover(analysis, LabelName(strText, cursor.line.nBegin, *pToken), markup);
            break;
        default:
            break;
        }
    }
    const std::string strStatement = StatementHover(analysis, cursor.line.nLine, markup);
    if (!strStatement.empty())
        strValue += (strValue.empty() ? "" : "\n\n") + strStatement;
    if (strValue.empty())
        return false;
    // A plain text's last line break (after the words) is left out.
    if (!bMarkdown && strValue.back() == '\n')
        strValue.pop_back();
    hover.strValue = std::move(strValue);
    hover.bMarkdown = bMarkdown;
    hover.bHasRange = pToken != nullptr && pToken->eClass != ETokenClass::comment;
    if (hover.bHasRange)
    {
        CPositionWalker walker(document);
        std::size_t nLength = pToken->nLength;
        // The name can be shorter than its token; the marked range then covers the name alone.
        if (pToken->eClass == ETokenClass::label)
            nLength = LabelName(strText, cursor.line.nBegin, *pToken).size();
        const std::size_t nBegin = cursor.line.nBegin + pToken->nStart;
        hover.range = walker.Range(nBegin, nBegin + nLength);
    }
    return true;
}
