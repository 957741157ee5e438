#include "Analysis.h"

#include "FeatureSupport.h"
#include "assembler/Assembler.h"

#include <algorithm>

std::shared_ptr<const CDocumentAnalysis> CDocumentAnalysis::Analyse(std::shared_ptr<const CLspDocument> pDocument,
                                                                    const CStopToken& stop)
{
    std::shared_ptr<CDocumentAnalysis> pAnalysis(new CDocumentAnalysis);
    pAnalysis->m_pDocument = std::move(pDocument);
    const CLspDocument& document = *pAnalysis->m_pDocument;
    pAnalysis->m_bOverLimit = document.Text().size() > kMaxCheckedBytes;
    pAnalysis->m_Diagnostics = CheckDocument(document, pAnalysis->m_nErrors, pAnalysis->m_pAssembler, stop);
    if (!pAnalysis->m_bOverLimit && document.Kind() == EDocumentKind::source)
        pAnalysis->FindDefinitions(stop);
    return pAnalysis;
}

CDocumentAnalysis::~CDocumentAnalysis() = default;

int CDocumentAnalysis::AddressOf(std::string_view name) const
{
    return m_pAssembler ? m_pAssembler->LookupLabel(name) : -1;
}

const SLabelDefinition* CDocumentAnalysis::DefinitionOf(std::string_view name) const
{
    const auto it = m_FirstDefinition.find(name);
    return it == m_FirstDefinition.end() ? nullptr : &m_Definitions[it->second];
}

long long CDocumentAnalysis::StatementIndexOfLine(int nLine) const
{
    const auto it = std::lower_bound(m_StatementLines.begin(), m_StatementLines.end(), nLine,
                                     [](const SStatementLine& line, int n) { return line.nLine < n; });
    if (it == m_StatementLines.end() || it->nLine != nLine)
        return -1;
    return it->nIndex;
}

// One pass over the lines' first two words: each label definition, with
// the kind of the statement that follows it (on its line or a later one:
// code, a word, a string or a block), and where the assembler's statements
// begin. Those are its statements in the order of the text, each begun by
// its opcode, trap alias or directive, but for END and the blocks of no
// words, which keep no record. (The statement's own line number will not
// do: the reader gives it the line where the statement ended, which is the
// next line's when it had to look ahead.)
void CDocumentAnalysis::FindDefinitions(const CStopToken& stop)
{
    const std::string& strText = m_pDocument->Text();
    std::vector<SLineToken> tokens;
    std::vector<SLineToken> wholeLine;
    std::size_t nPending = 0; // the first definition still without a statement
    long long nStatement = 0;
    bool bEnded = false;
    ForEachAssemblerLine(strText, [&](const SAssemblerLine& line) {
        if (line.nLine % kLinesBetweenStopChecks == 0)
            stop.Check();
        ScanLineStart(strText, line, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const SLineToken& token = tokens[i];
            if (i == 0 && token.eClass == ETokenClass::label)
            {
                const std::string_view name = LabelName(strText, line.nBegin, token);
                m_FirstDefinition.emplace(name, m_Definitions.size());
                m_Definitions.push_back({name, line.nBegin + token.nStart, line.nLine, line.nBegin, line.nEnd,
                                         kSymbolConstant});
                continue;
            }
            if (token.eClass != ETokenClass::opcode && token.eClass != ETokenClass::trapAlias &&
                token.eClass != ETokenClass::directive)
                continue;
            const std::string_view word(strText.data() + line.nBegin + token.nStart, token.nLength);
            const int nKind = SymbolKindOf(word);
            for (; nPending < m_Definitions.size(); ++nPending)
                m_Definitions[nPending].nSymbolKind = nKind;
            if (bEnded)
                break;
            if (SameLetters(word, ".end"))
            {
                bEnded = true;
                break;
            }
            bool bNoWords = false;
            if (SameLetters(word, ".blkw"))
            {
                // The count is the token after the keyword, past the first
                // two words: the whole line is scanned for it.
                ScanLine(strText.data() + line.nBegin, line.nEnd - line.nBegin, wholeLine);
                for (std::size_t j = 0; j + 1 < wholeLine.size(); ++j)
                    if (wholeLine[j].nStart == token.nStart)
                    {
                        const SLineToken& count = wholeLine[j + 1];
                        bNoWords = count.eClass == ETokenClass::number &&
                                   (NumberValue(std::string_view(strText.data() + line.nBegin + count.nStart,
                                                                 count.nLength)) & 0xFFFF) == 0;
                        break;
                    }
            }
            m_StatementLines.push_back({line.nLine, bNoWords ? -2 : nStatement});
            if (!bNoWords)
                ++nStatement;
            break;
        }
        return true;
    });
}
