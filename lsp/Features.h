#pragma once
// The requests about what a source holds, as plain functions over one
// analysis of a document version: hovers, where a label is defined and
// used, renaming it, the outline of labels, completion and the colouring.
// Each returns plain structs; lsp/Protocol.h writes them as the protocol's
// JSON. Rows documents (.bin, .hex) get no answer but colouring, and a
// document over the check limit none at all.
//
// Labels match as the assembler matches them: byte for byte, letter case
// included (Loop and LOOP are two labels).

#include "Analysis.h"
#include "LspDocument.h"
#include "StopToken.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Hover.cpp
struct SHover
{
    std::string strValue;
    bool bMarkdown = true; // else plain text
    bool bHasRange = false;
    SLspRange range;
};
// False when there is nothing to show at the position.
bool HoverAt(const CDocumentAnalysis& analysis, const SLspPosition& position, bool bMarkdown, SHover& hover);

// Labels.cpp: ranges are in the analysed document. A label may be used a
// million times: its places are handed on a range at a time, or all.
using RangeVisit = std::function<void(const SLspRange&)>;
bool DefinitionAt(const CDocumentAnalysis& analysis, const SLspPosition& position, SLspRange& range);
// The places in a part of the text alone may be asked for, so that the
// parts of a large text can be looked at on several threads at once.
void ForEachReference(const CDocumentAnalysis& analysis, const SLspPosition& position, bool bIncludeDeclaration,
                      const RangeVisit& visit, const CStopToken& stop = CStopToken(),
                      const STextPart& part = STextPart());
// The parts ForEachReference may be asked for, together the whole text.
std::vector<STextPart> ReferenceParts(const CDocumentAnalysis& analysis);
std::vector<SLspRange> ReferencesAt(const CDocumentAnalysis& analysis, const SLspPosition& position,
                                    bool bIncludeDeclaration, const CStopToken& stop = CStopToken());
bool PrepareRenameAt(const CDocumentAnalysis& analysis, const SLspPosition& position, SLspRange& range);
// The ranges to replace with the new name (none when it is the old one);
// false with the reason in strError (the new name is no valid label, it
// is taken, or no label is at the position), before any range is handed on.
bool RenameAt(const CDocumentAnalysis& analysis, const SLspPosition& position, const std::string& strNewName,
              const RangeVisit& visit, std::string& strError, const CStopToken& stop = CStopToken());
// RenameAt's tests alone: bUnchanged tells that the new name is the old
// one. The ranges are then the references with the declaration.
bool CheckRename(const CDocumentAnalysis& analysis, const SLspPosition& position, const std::string& strNewName,
                 bool& bUnchanged, std::string& strError, const CStopToken& stop = CStopToken());
bool RenameAt(const CDocumentAnalysis& analysis, const SLspPosition& position, const std::string& strNewName,
              std::vector<SLspRange>& ranges, std::string& strError, const CStopToken& stop = CStopToken());
struct SSymbol
{
    std::string_view name; // in the analysed document's text
    int nKind;
    int nAddress; // -1: none known
    SLspRange range;
    SLspRange selectionRange;
};
// The outline, a symbol at a time (a large source has a million); or all.
// The symbols of definitions [nFrom, nTo) alone may be asked for, so that
// parts of a large outline can be made at once on several threads.
void ForEachSymbol(const CDocumentAnalysis& analysis, const std::function<void(const SSymbol&)>& visit,
                   const CStopToken& stop = CStopToken());
void ForEachSymbol(const CDocumentAnalysis& analysis, std::size_t nFrom, std::size_t nTo,
                   const std::function<void(const SSymbol&)>& visit, const CStopToken& stop = CStopToken());
// How many symbols the outline has (one a definition).
std::size_t SymbolCount(const CDocumentAnalysis& analysis);
std::vector<SSymbol> SymbolsOf(const CDocumentAnalysis& analysis, const CStopToken& stop = CStopToken());

// Completion.cpp
// At most this many items in one answer; the list says it is incomplete
// when more would fit, and the client asks again as the word grows.
constexpr std::size_t kMaxCompletionItems = 200;
struct SCompletionItem
{
    std::string strLabel;
    int nKind;
    std::string strDetail;
    const char* pszDocumentation; // empty for none
};
struct SCompletion
{
    bool bIncomplete = false;
    // Items replace this range (the directive's word with its dot) when set,
    // else the word the client picks.
    bool bHasRange = false;
    SLspRange range;
    std::vector<SCompletionItem> items;
};
SCompletion CompletionAt(const CDocumentAnalysis& analysis, const SLspPosition& position);

// SemanticTokens.cpp: the legend's token types and modifiers, and the
// relative encoding of the protocol, five numbers a token.
const std::vector<const char*>& SemanticTokenTypes();
const std::vector<const char*>& SemanticTokenModifiers();
struct SSemanticToken
{
    std::uint32_t nDeltaLine;
    std::uint32_t nDeltaStart;
    std::uint32_t nLength;
    std::uint32_t nType;
    std::uint32_t nModifiers;
};
void ForEachSemanticToken(const CDocumentAnalysis& analysis, const std::function<void(const SSemanticToken&)>& visit,
                          const CStopToken& stop = CStopToken());
// A token's piece (one a line) at its place, before the relative encoding.
struct SPlacedToken
{
    int nLine;
    int nCharacter;
    int nLength;
    int nType;
    int nModifiers;
};
// The colouring in parts of the text, each from a line's start, that may be
// made at once on several threads (the line scanner keeps all its state in
// its own objects); a part's tokens come after the earlier parts' ones.
class CSemanticTokenParts
{
public:
    explicit CSemanticTokenParts(const CDocumentAnalysis& analysis);
    std::size_t Count() const { return m_Parts.size(); }
    void ForEachToken(std::size_t nPart, const std::function<void(const SPlacedToken&)>& visit,
                      const CStopToken& stop = CStopToken()) const;

private:
    const CDocumentAnalysis& m_Analysis;
    std::vector<STextPart> m_Parts;
};
// All of them, five numbers a token.
std::vector<std::uint32_t> SemanticTokensOf(const CDocumentAnalysis& analysis,
                                            const CStopToken& stop = CStopToken());
