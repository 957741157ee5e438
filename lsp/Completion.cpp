// Completion: the opcodes, directives, trap aliases, registers and the
// document's labels that begin with the word before the caret.

#include "Features.h"

#include "FeatureSupport.h"
#include "InstructionTable.h"

#include <cstring>

namespace
{
bool IsWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Whether the name begins with the word, in any letter case: the client
// filters further as it likes, so the server is never the stricter one.
bool BeginsWith(std::string_view name, std::string_view word)
{
    if (name.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((name[i] | 0x20) != (word[i] | 0x20))
            return false;
    return true;
}

class CCompletionList
{
public:
    CCompletionList(SCompletion& completion, std::string_view word) : m_Completion(completion), m_Word(word) {}

    // False once the list is full.
    bool Add(std::string_view name, int nKind, std::string strDetail, const char* pszDocumentation)
    {
        if (!BeginsWith(name, m_Word))
            return true;
        if (m_Completion.items.size() == kMaxCompletionItems)
        {
            m_Completion.bIncomplete = true;
            return false;
        }
        m_Completion.items.push_back({std::string(name), nKind, std::move(strDetail), pszDocumentation});
        return true;
    }

private:
    SCompletion& m_Completion;
    std::string_view m_Word;
};
} // namespace

SCompletion CompletionAt(const CDocumentAnalysis& analysis, const SLspPosition& position)
{
    SCompletion completion;
    const CLspDocument& document = analysis.Document();
    if (document.Kind() != EDocumentKind::source || analysis.OverLimit())
        return completion;
    const std::string& strText = document.Text();
    const SCursor cursor = CursorAt(document, position);
    const std::size_t nOffset = document.OffsetOf(position);
    const std::size_t nColumn = nOffset - cursor.line.nBegin;
    // Nothing to offer inside a comment or a string.
    for (const SLineToken& token : cursor.tokens)
        if ((token.eClass == ETokenClass::comment || token.eClass == ETokenClass::string) &&
            token.nStart < nColumn && (nColumn < token.nStart + token.nLength || token.eClass == ETokenClass::comment))
            return completion;
    // The word before the caret. After a dot only the directives fit, and
    // they replace the word with its dot, which clients leave out of the
    // word they would replace; every other item replaces the client's word.
    std::size_t nWordBegin = nOffset;
    while (nWordBegin > cursor.line.nBegin && IsWordByte(strText[nWordBegin - 1]))
        --nWordBegin;
    const std::string_view word(strText.data() + nWordBegin, nOffset - nWordBegin);
    const bool bDirectives = !word.empty() && word[0] == '.';
    if (bDirectives)
    {
        completion.bHasRange = true;
        completion.range = {document.PositionOf(nWordBegin), document.PositionOf(nOffset)};
    }
    CCompletionList list(completion, word);

    std::size_t nRows = 0;
    const SInstructionHelp* pRows = InstructionHelpRows(nRows);
    for (std::size_t i = 0; i < nRows; ++i)
    {
        const SInstructionHelp& row = pRows[i];
        if (bDirectives && row.eTable != EHelpTable::directives)
            continue;
        // ADD and AND have a row per form: one item, both forms.
        std::string strDetail = row.pszOperands;
        if (i + 1 < nRows && std::strcmp(pRows[i + 1].pszNames, row.pszNames) == 0)
            strDetail += " | " + std::string(pRows[++i].pszOperands);
        const int nKind = row.eTable == EHelpTable::trapAliases ? kCompletionFunction : kCompletionKeyword;
        for (const std::string_view name : NamesOf(row))
            if (!list.Add(name, nKind, strDetail, row.pszMeaning))
                return completion;
    }
    if (bDirectives)
        return completion;
    for (int nRegister = 0; nRegister < 8; ++nRegister)
        if (!list.Add("R" + std::to_string(nRegister), kCompletionValue, "register", ""))
            return completion;
    // Each label once, as its first definition.
    for (const SLabelDefinition& definition : analysis.Definitions())
    {
        const std::string_view name = analysis.NameOf(definition);
        if (BeginsWith(name, word) && analysis.DefinitionOf(name) == &definition &&
            !list.Add(name, kCompletionVariable, "label, line " + std::to_string(definition.nLine), ""))
            return completion;
    }
    return completion;
}
