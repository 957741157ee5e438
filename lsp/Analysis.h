#pragma once
// What one version of an open document holds, worked out once and read by
// every request on that version: the check flow's messages, the assembler
// it ran (addresses, words, which of its statements each line begins), and
// the label definitions with the statement that each names.
// Built on the thread that runs the core; read-only afterwards, so any
// thread may read it.

#include "Diagnostics.h"
#include "LspDocument.h"
#include "StopToken.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class CAssembler;

// A label's definition and the kind of statement it names.
// A million of them in a large source: kept to 16 bytes, its name as its
// place in the text (a checked text is far below 4 GB).
struct SLabelDefinition
{
    std::uint32_t nOffset; // of the name in the analysed document's text
    std::uint32_t nLength; // of the name
    int nLine;             // the assembler's line (1-based)
    int nAddress : 24;     // -1: the check gave it none
    int nSymbolKind : 8;   // the protocol's SymbolKind
};

class CDocumentAnalysis
{
public:
    // Runs the check flow over the document (it sets the core's one active
    // translate target, so only one thread may call it at a time).
    static std::shared_ptr<const CDocumentAnalysis> Analyse(std::shared_ptr<const CLspDocument> pDocument,
                                                            const CStopToken& stop = CStopToken());
    // The labels alone, without the check: no messages, no assembler, no
    // addresses. What the requests that read only the text need (completion,
    // a label's places, the colouring), made in a fraction of the check's
    // time on any thread, so that they need not wait for the check.
    static std::shared_ptr<const CDocumentAnalysis> AnalyseText(std::shared_ptr<const CLspDocument> pDocument,
                                                                const CStopToken& stop = CStopToken());
    ~CDocumentAnalysis();
    // False for an analysis of the text alone.
    bool Checked() const { return m_bChecked; }

    const CLspDocument& Document() const { return *m_pDocument; }
    // Over the check limit: no check, no feature, one notice.
    bool OverLimit() const { return m_bOverLimit; }
    const std::vector<SDiagnostic>& Diagnostics() const { return m_Diagnostics; }
    // Errors of the source's check (0 for rows and over the limit).
    int Errors() const { return m_nErrors; }
    // The assembler of a source's check without errors (only such a
    // program's words are shown); null otherwise and for rows.
    const CAssembler* Assembler() const { return m_pAssembler.get(); }
    // The label's address, -1 when the check gave it none.
    int AddressOf(std::string_view name) const;
    // The byte offset of a definition's name, and the name.
    static std::size_t OffsetOf(const SLabelDefinition& definition) { return definition.nOffset; }
    std::string_view NameOf(const SLabelDefinition& definition) const
    {
        return std::string_view(m_pDocument->Text().data() + definition.nOffset, definition.nLength);
    }

    // Every label definition in the order of the text.
    const std::deque<SLabelDefinition>& Definitions() const { return m_Definitions; }
    // The first definition of the name; null when it has none.
    const SLabelDefinition* DefinitionOf(std::string_view name) const;

    // Where the statement that starts on the assembler's line nLine stands
    // among the assembler's statements: -1 when none starts there, -2 for a
    // block of no words (which keeps no record). The assembler's own record
    // of where each statement began; -1 without an assembler.
    long long StatementIndexOfLine(int nLine) const;

private:
    CDocumentAnalysis() = default;
    // bThreads: a large text in parts on several threads (when nothing else
    // runs beside it).
    void FindDefinitions(const CStopToken& stop, bool bThreads = false);

    std::shared_ptr<const CLspDocument> m_pDocument;
    bool m_bChecked = true;
    bool m_bOverLimit = false;
    std::vector<SDiagnostic> m_Diagnostics;
    int m_nErrors = 0;
    std::unique_ptr<CAssembler> m_pAssembler;
    // Deques: grown without the copy a vector makes when it outgrows its room.
    std::deque<SLabelDefinition> m_Definitions;
    // The first definition of each name by the name's hash: 1 + its index,
    // 0 in an empty slot; made when first asked for.
    mutable std::vector<std::uint32_t> m_ByName;
    mutable std::once_flag m_ByNameMade;
};
