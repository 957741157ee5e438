#include "Analysis.h"

#include "FeatureSupport.h"
#include "Parts.h"
#include "assembler/Assembler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

std::shared_ptr<const CDocumentAnalysis> CDocumentAnalysis::Analyse(std::shared_ptr<const CLspDocument> pDocument,
                                                                    const CStopToken& stop)
{
    std::shared_ptr<CDocumentAnalysis> pAnalysis(new CDocumentAnalysis);
    pAnalysis->m_pDocument = std::move(pDocument);
    const CLspDocument& document = *pAnalysis->m_pDocument;
    pAnalysis->m_bOverLimit = document.Text().size() > kMaxCheckedBytes;
    // The labels are found by the line scanner, which keeps all its state
    // in its own objects: that runs beside the check, on a thread of its own.
    std::thread definitions;
    std::exception_ptr pDefinitionsFailure;
    const bool bSource = !pAnalysis->m_bOverLimit && document.Kind() == EDocumentKind::source;
    auto findDefinitions = [&] {
        try
        {
            pAnalysis->FindDefinitions(stop);
            // The index by name too, while the check still runs: the first
            // hover or definition then finds it made.
            pAnalysis->DefinitionOf(std::string_view());
        }
        catch (...)
        {
            pDefinitionsFailure = std::current_exception();
        }
    };
    bool bDefinitionsLeft = false;
    if (bSource)
    {
        try
        {
            definitions = std::thread(findDefinitions);
        }
        catch (const std::system_error&)
        {
            bDefinitionsLeft = true; // no thread to be had: done after the check
        }
    }
    try
    {
        pAnalysis->m_Diagnostics = CheckDocument(document, pAnalysis->m_nErrors, pAnalysis->m_pAssembler, stop);
    }
    catch (...)
    {
        if (definitions.joinable())
            definitions.join();
        throw;
    }
    if (definitions.joinable())
        definitions.join();
    if (bDefinitionsLeft)
        findDefinitions();
    if (pDefinitionsFailure)
        std::rethrow_exception(pDefinitionsFailure);
    if (bSource && pAnalysis->m_pAssembler)
    {
        stop.Check();
        // The symbol table is only read: a million labels are looked up on
        // several threads at once.
        std::deque<SLabelDefinition>& definitions = pAnalysis->m_Definitions;
        const CAssembler& assembler = *pAnalysis->m_pAssembler;
        const std::size_t nParts = std::max<std::size_t>(1, definitions.size() / 65536);
        RunParts(nParts, [&](std::size_t nPart) {
            const std::size_t nTo = (nPart + 1) * definitions.size() / nParts;
            for (std::size_t i = nPart * definitions.size() / nParts; i < nTo; ++i)
                definitions[i].nAddress = assembler.LookupLabel(pAnalysis->NameOf(definitions[i]));
        });
    }
    // Only a program without errors has its words shown; the assembler of
    // one with errors (which may be a large source) is not kept.
    if (pAnalysis->m_nErrors != 0)
        pAnalysis->m_pAssembler.reset();
    return pAnalysis;
}

std::shared_ptr<const CDocumentAnalysis> CDocumentAnalysis::AnalyseText(std::shared_ptr<const CLspDocument> pDocument,
                                                                        const CStopToken& stop)
{
    std::shared_ptr<CDocumentAnalysis> pAnalysis(new CDocumentAnalysis);
    pAnalysis->m_pDocument = std::move(pDocument);
    pAnalysis->m_bChecked = false;
    const CLspDocument& document = *pAnalysis->m_pDocument;
    pAnalysis->m_bOverLimit = document.Text().size() > kMaxCheckedBytes;
    if (!pAnalysis->m_bOverLimit && document.Kind() == EDocumentKind::source)
    {
        pAnalysis->FindDefinitions(stop, true);
        pAnalysis->DefinitionOf(std::string_view());
    }
    return pAnalysis;
}

CDocumentAnalysis::~CDocumentAnalysis() = default;

int CDocumentAnalysis::AddressOf(std::string_view name) const
{
    const SLabelDefinition* pDefinition = DefinitionOf(name);
    return pDefinition == nullptr ? -1 : pDefinition->nAddress;
}

const SLabelDefinition* CDocumentAnalysis::DefinitionOf(std::string_view name) const
{
    // A table open by address, made in one pass in the text's order: a
    // name's first definition takes its slot, later ones of the name are
    // passed over. Half empty at least, so that a search ends soon.
    std::call_once(m_ByNameMade, [this] {
        std::size_t nSlots = 16;
        while (nSlots < m_Definitions.size() + m_Definitions.size() / 2)
            nSlots *= 2;
        m_ByName.assign(nSlots, 0);
        const std::size_t nMask = nSlots - 1;
        for (std::size_t i = 0; i < m_Definitions.size(); ++i)
        {
            const std::string_view defined = NameOf(m_Definitions[i]);
            for (std::size_t nSlot = std::hash<std::string_view>()(defined) & nMask;; nSlot = (nSlot + 1) & nMask)
            {
                if (m_ByName[nSlot] == 0)
                {
                    m_ByName[nSlot] = static_cast<std::uint32_t>(i + 1);
                    break;
                }
                if (NameOf(m_Definitions[m_ByName[nSlot] - 1]) == defined)
                    break; // the name's first definition has the slot
            }
        }
    });
    const std::size_t nMask = m_ByName.size() - 1;
    for (std::size_t nSlot = std::hash<std::string_view>()(name) & nMask; m_ByName[nSlot] != 0;
         nSlot = (nSlot + 1) & nMask)
    {
        const SLabelDefinition& definition = m_Definitions[m_ByName[nSlot] - 1];
        if (NameOf(definition) == name)
            return &definition;
    }
    return nullptr;
}

long long CDocumentAnalysis::StatementIndexOfLine(int nLine) const
{
    return m_pAssembler ? m_pAssembler->StatementIndexOfLine(nLine) : -1;
}

namespace
{
// What the definitions of a part of the text say about the parts after it.
struct SPartEnd
{
    int nFirstKind = -1;       // the kind of the part's first statement, -1: it has none
    std::size_t nOpenFrom = 0; // its definitions from this one on name a statement after it
};

// One pass over the first two words of the lines that begin in the part:
// each label definition, with the kind of the statement that follows it
// (on its line or a later one: code, a word, a string or a block).
template <typename Definitions>
SPartEnd FindPartDefinitions(const std::string& strText, const STextPart& part, int nFirstLine, const CStopToken& stop,
                             Definitions& definitions)
{
    SPartEnd end;
    std::vector<SLineToken> tokens;
    std::size_t nPending = 0; // the first definition still without a statement
    const std::size_t nTo = std::min(part.nTo, strText.size());
    for (std::size_t nBegin = part.nFrom, nLine = static_cast<std::size_t>(nFirstLine); nBegin < nTo; ++nLine)
    {
        if (nLine % kLinesBetweenStopChecks == 0)
            stop.Check();
        const void* pFeed = std::memchr(strText.data() + nBegin, '\n', strText.size() - nBegin);
        const std::size_t nEnd = pFeed ? static_cast<std::size_t>(static_cast<const char*>(pFeed) - strText.data())
                                       : strText.size();
        const SAssemblerLine line{static_cast<int>(nLine), nBegin, nEnd};
        ScanLineStart(strText, line, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const SLineToken& token = tokens[i];
            if (i == 0 && token.eClass == ETokenClass::label)
            {
                const std::string_view name = LabelName(strText, line.nBegin, token);
                definitions.push_back({static_cast<std::uint32_t>(name.data() - strText.data()),
                                       static_cast<std::uint32_t>(name.size()), line.nLine, -1, kSymbolConstant});
                continue;
            }
            if (token.eClass != ETokenClass::opcode && token.eClass != ETokenClass::trapAlias &&
                token.eClass != ETokenClass::directive)
                continue;
            const int nKind = SymbolKindOf(token);
            if (end.nFirstKind < 0)
                end.nFirstKind = nKind;
            for (; nPending < definitions.size(); ++nPending)
                definitions[nPending].nSymbolKind = nKind;
            break;
        }
        nBegin = nEnd + 1;
    }
    end.nOpenFrom = nPending;
    return end;
}

// A text from this size on has its labels found in parts of this size.
constexpr std::size_t kDefinitionPartBytes = 1u << 20;
} // namespace

void CDocumentAnalysis::FindDefinitions(const CStopToken& stop, bool bThreads)
{
    const std::string& strText = m_pDocument->Text();
    if (!bThreads || strText.size() < 2 * kDefinitionPartBytes)
    {
        FindPartDefinitions(strText, STextPart(), 1, stop, m_Definitions);
        return;
    }
    // The line scanner keeps its state in its own objects: the parts are
    // looked at on several threads, then joined in order, each handing the
    // kind of its first statement to the definitions the parts before it
    // left open.
    const std::vector<STextPart> parts = SplitText(strText, kDefinitionPartBytes);
    std::vector<std::vector<SLabelDefinition>> found(parts.size());
    std::vector<SPartEnd> ends(parts.size());
    RunParts(parts.size(), [&](std::size_t nPart) {
        ends[nPart] = FindPartDefinitions(strText, parts[nPart], m_pDocument->AssemblerLineOf(parts[nPart].nFrom), stop,
                                          found[nPart]);
    });
    std::size_t nOpenFrom = 0;
    for (std::size_t nPart = 0; nPart < parts.size(); ++nPart)
    {
        if (ends[nPart].nFirstKind >= 0)
            for (std::size_t i = nOpenFrom; i < m_Definitions.size(); ++i)
                m_Definitions[i].nSymbolKind = ends[nPart].nFirstKind;
        const std::size_t nBase = m_Definitions.size();
        m_Definitions.insert(m_Definitions.end(), found[nPart].begin(), found[nPart].end());
        std::vector<SLabelDefinition>().swap(found[nPart]);
        if (ends[nPart].nFirstKind >= 0)
            nOpenFrom = nBase + ends[nPart].nOpenFrom;
    }
}
