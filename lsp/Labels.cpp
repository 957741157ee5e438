// The label requests: definition, references, rename and the outline.

#include "Features.h"

#include "FeatureSupport.h"

#include <algorithm>

namespace
{
// The label under the position of a source that was checked.
bool LabelOfAnalysis(const CDocumentAnalysis& analysis, const SLspPosition& position, SLabelAt& label)
{
    // The limit is tested first, so a text over it is not searched for a label. The definition,
    // reference and rename requests all pass through here and refuse such a text alike.
    return !analysis.OverLimit() && LabelAt(analysis.Document(), position, label);
}
} // namespace

bool DefinitionAt(const CDocumentAnalysis& analysis, const SLspPosition& position, SLspRange& range)
{
    SLabelAt label;
    if (!LabelOfAnalysis(analysis, position, label))
        return false;
    const SLabelDefinition* pDefinition = analysis.DefinitionOf(label.name);
    if (pDefinition == nullptr)
        return false;
    CPositionWalker walker(analysis.Document());
    // Definitions are kept by their place in the text; the walker turns that byte offset into the
    // line and character the client expects. The range covers the name, not its whole line.
    const std::size_t nBegin = analysis.OffsetOf(*pDefinition);
    range = walker.Range(nBegin, nBegin + pDefinition->nLength);
    return true;
}

// Hands each place to the visitor instead of collecting them. The label is looked up from the
// position again in each call, and the walker is local, so calls for different parts share no
// state of their own and together cover the document.
void ForEachReference(const CDocumentAnalysis& analysis, const SLspPosition& position, bool bIncludeDeclaration,
                      const RangeVisit& visit, const CStopToken& stop, const STextPart& part)
{
    SLabelAt label;
    if (!LabelOfAnalysis(analysis, position, label))
        return;
    CPositionWalker walker(analysis.Document());
    ForEachLabelPlace(analysis.Document(), label.name, [&](const SLabelPlace& place) {
        if (bIncludeDeclaration || !place.bDefinition)
            visit(walker.Range(place.nBegin, place.nBegin + place.nLength));
    }, stop, part);
}

// Parts are cut after a line feed, at 262144 bytes or a little more, so no line is divided between
// two searches. A shorter text stays in one part.
std::vector<STextPart> ReferenceParts(const CDocumentAnalysis& analysis)
{
    // A label used a million times is found on several threads at once;
    // one used a few times costs a search for each part.
    return SplitText(analysis.Document().Text(), 256u << 10);
}

std::vector<SLspRange> ReferencesAt(const CDocumentAnalysis& analysis, const SLspPosition& position,
                                    bool bIncludeDeclaration, const CStopToken& stop)
{
    std::vector<SLspRange> ranges;
    ForEachReference(analysis, position, bIncludeDeclaration, [&](const SLspRange& range) { ranges.push_back(range); },
                     stop);
    return ranges;
}

// Asks only for a label under the position, defined or not, so a name that is merely used can be
// renamed too. The range is that of the place under the cursor, not of the definition.
bool PrepareRenameAt(const CDocumentAnalysis& analysis, const SLspPosition& position, SLspRange& range)
{
    SLabelAt label;
    if (!LabelOfAnalysis(analysis, position, label))
        return false;
    CPositionWalker walker(analysis.Document());
    range = walker.Range(label.nBegin, label.nBegin + label.name.size());
    return true;
}

// On false, strError says why. On true, bUnchanged tells whether there is nothing to edit. The
// tests go from cheap to costly: only a valid, different name leads to a search of the text.
bool CheckRename(const CDocumentAnalysis& analysis, const SLspPosition& position, const std::string& strNewName,
                 bool& bUnchanged, std::string& strError, const CStopToken& stop)
{
    strError.clear();
    bUnchanged = false;
    SLabelAt label;
    if (!LabelOfAnalysis(analysis, position, label))
    {
        strError = "There is no label here to rename";
        return false;
    }
    if (!IsLabelName(strNewName))
    {
        strError = "'" + strNewName + "' is not a valid label";
        return false;
    }
    // This must come before the search below, which would find the label's own places and report
    // the name as taken.
    if (strNewName == label.name)
    {
        bUnchanged = true;
        return true;
    }
    // A name only used so far would make those uses name this label.
    bool bTaken = false;
    // Either kind of place refuses the new name; this flag only chooses the wording of the
    // message.
    bool bDefined = false;
    // The search goes on after the first hit, because a later place may be the definition and
    // change the message.
    ForEachLabelPlace(analysis.Document(), strNewName, [&](const SLabelPlace& place) {
        bTaken = true;
        bDefined = bDefined || place.bDefinition;
    }, stop);
    if (bTaken)
    {
        strError = "'" + strNewName + "' is already " +
                   (bDefined ? "a label of this document" : "used in this document");
        return false;
    }
    return true;
}

// The visitor is called only after the check has passed, so a refused rename hands out no edits.
// An unchanged name succeeds without a single visit.
bool RenameAt(const CDocumentAnalysis& analysis, const SLspPosition& position, const std::string& strNewName,
              const RangeVisit& visit, std::string& strError, const CStopToken& stop)
{
    bool bUnchanged = false;
    if (!CheckRename(analysis, position, strNewName, bUnchanged, strError, stop))
        return false;
    // The definition is included, since leaving it out would cut the renamed uses off from their
    // label.
    if (!bUnchanged)
        ForEachReference(analysis, position, true, visit, stop);
    return true;
}

bool RenameAt(const CDocumentAnalysis& analysis, const SLspPosition& position, const std::string& strNewName,
              std::vector<SLspRange>& ranges, std::string& strError, const CStopToken& stop)
{
    // Cleared first, so that a refused rename does not leave ranges of an earlier call behind.
    ranges.clear();
    return RenameAt(analysis, position, strNewName, [&](const SLspRange& range) { ranges.push_back(range); },
                    strError, stop);
}

// Zero for a document that is no source or is over the limit, which makes the outline functions
// below visit nothing.
std::size_t SymbolCount(const CDocumentAnalysis& analysis)
{
    if (analysis.OverLimit() || analysis.Document().Kind() != EDocumentKind::source)
        return 0;
    return analysis.Definitions().size();
}

void ForEachSymbol(const CDocumentAnalysis& analysis, const std::function<void(const SSymbol&)>& visit,
                   const CStopToken& stop)
{
    ForEachSymbol(analysis, 0, SymbolCount(analysis), visit, stop);
}

// Visits the definitions from nFrom up to but not including nTo, so a caller can work through the
// outline in pieces. An nTo past the end is cut to the count, and an empty piece visits nothing.
void ForEachSymbol(const CDocumentAnalysis& analysis, std::size_t nFrom, std::size_t nTo,
                   const std::function<void(const SSymbol&)>& visit, const CStopToken& stop)
{
    nTo = std::min(nTo, SymbolCount(analysis));
    const std::string& strText = analysis.Document().Text();
    CPositionWalker walker(analysis.Document());
    const std::deque<SLabelDefinition>& definitions = analysis.Definitions();
    for (std::size_t i = nFrom; i < nTo; ++i)
    {
        const SLabelDefinition& definition = definitions[i];
        // Counted from the start of the piece, so the interval between checks is the same wherever
        // the piece begins.
        if ((i - nFrom + 1) % kLinesBetweenStopChecks == 0)
            stop.Check();
        const std::size_t nBegin = analysis.OffsetOf(definition);
        // Walks back to the character after the previous line feed, or to the start of the text; a
        // label need not stand first on its line.
        std::size_t nLineBegin = nBegin;
        while (nLineBegin > 0 && strText[nLineBegin - 1] != '\n')
            --nLineBegin;
        const std::size_t nFeed = strText.find('\n', nBegin);
        std::size_t nLineEnd = nFeed == std::string::npos ? strText.size() : nFeed;
        // Leaves out the carriage return of a "\r\n" ending; a last line without a feed ends with
        // the text.
        if (nLineEnd > nBegin && strText[nLineEnd - 1] == '\r')
            --nLineEnd;
        SSymbol symbol;
        symbol.name = analysis.NameOf(definition);
        symbol.nKind = definition.nSymbolKind;
        symbol.nAddress = definition.nAddress;
        // The walker is asked in the order of the text: line start, name start, name end. LineEnd
        // is read after that, while the walker stands at the end of the name.
        const SLspPosition lineStart = walker.At(nLineBegin);
        const SLspPosition nameStart = walker.At(nBegin);
        const SLspPosition nameEnd = walker.At(nBegin + definition.nLength);
        // A lone carriage return ends the line for the protocol before it
        // ends for the assembler: the range stays within the name's line.
        const SLspPosition lineEnd = walker.At(std::min(nLineEnd, walker.LineEnd()));
        // The protocol requires the selection range to lie within the full range, here the name
        // within its line.
        symbol.range = {lineStart, lineEnd};
        symbol.selectionRange = {nameStart, nameEnd};
        visit(symbol);
    }
}

std::vector<SSymbol> SymbolsOf(const CDocumentAnalysis& analysis, const CStopToken& stop)
{
    std::vector<SSymbol> symbols;
    ForEachSymbol(analysis, [&](const SSymbol& symbol) { symbols.push_back(symbol); }, stop);
    return symbols;
}
