#include "Analysis.h"

#include "FeatureSupport.h"
#include "assembler/Assembler.h"

#include <algorithm>
#include <exception>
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
        const std::size_t nThreads = definitions.size() < 65536
                                         ? 1
                                         : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        const std::size_t nEach = (definitions.size() + nThreads - 1) / nThreads;
        auto lookUp = [&](std::size_t nFrom) {
            const std::size_t nTo = std::min(definitions.size(), nFrom + nEach);
            for (std::size_t i = nFrom; i < nTo; ++i)
                definitions[i].nAddress = assembler.LookupLabel(pAnalysis->NameOf(definitions[i]));
        };
        std::vector<std::thread> workers;
        for (std::size_t nFrom = nEach; nFrom < definitions.size(); nFrom += nEach)
        {
            try
            {
                workers.emplace_back(lookUp, nFrom);
            }
            catch (const std::system_error&)
            {
                lookUp(nFrom); // no thread to be had: done here
            }
        }
        lookUp(0);
        for (std::thread& worker : workers)
            worker.join();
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
        pAnalysis->FindDefinitions(stop);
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
    std::call_once(m_ByNameMade, [this] {
        m_ByName.resize(m_Definitions.size());
        for (std::size_t i = 0; i < m_ByName.size(); ++i)
            m_ByName[i] = static_cast<std::uint32_t>(i);
        std::stable_sort(m_ByName.begin(), m_ByName.end(), [this](std::uint32_t a, std::uint32_t b) {
            return NameOf(m_Definitions[a]) < NameOf(m_Definitions[b]);
        });
    });
    const auto it = std::lower_bound(m_ByName.begin(), m_ByName.end(), name,
                                     [this](std::uint32_t n, std::string_view wanted) {
                                         return NameOf(m_Definitions[n]) < wanted;
                                     });
    if (it == m_ByName.end() || NameOf(m_Definitions[*it]) != name)
        return nullptr;
    return &m_Definitions[*it];
}

long long CDocumentAnalysis::StatementIndexOfLine(int nLine) const
{
    return m_pAssembler ? m_pAssembler->StatementIndexOfLine(nLine) : -1;
}

// One pass over the lines' first two words: each label definition, with
// the kind of the statement that follows it (on its line or a later one:
// code, a word, a string or a block).
void CDocumentAnalysis::FindDefinitions(const CStopToken& stop)
{
    const std::string& strText = m_pDocument->Text();
    std::vector<SLineToken> tokens;
    std::size_t nPending = 0; // the first definition still without a statement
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
                m_Definitions.push_back({static_cast<std::uint32_t>(name.data() - strText.data()),
                                         static_cast<std::uint32_t>(name.size()), line.nLine, -1, kSymbolConstant});
                continue;
            }
            if (token.eClass != ETokenClass::opcode && token.eClass != ETokenClass::trapAlias &&
                token.eClass != ETokenClass::directive)
                continue;
            const int nKind = SymbolKindOf(token);
            for (; nPending < m_Definitions.size(); ++nPending)
                m_Definitions[nPending].nSymbolKind = nKind;
            break;
        }
        return true;
    });
}
