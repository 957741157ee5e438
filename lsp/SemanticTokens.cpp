// The colouring: every token the line scanner finds (the rows' digits and
// comments for .bin and .hex), in the protocol's relative encoding.

#include "Features.h"

#include "FeatureSupport.h"

#include <algorithm>

namespace
{
// Semantic token types, in the legend's order, by the scanner's classes.
struct SSemanticType
{
    ETokenClass eClass;
    const char* pszType;
};
// A row's index is the type number sent with a token. Both the legend and SemanticTypeOf() are
// taken from this table, so rows can be moved or added here without the two drifting apart.
const SSemanticType kSemanticTypes[] = {
    {ETokenClass::opcode, "keyword"},       {ETokenClass::trapAlias, "function"},
    {ETokenClass::directive, "macro"},      {ETokenClass::registerName, "parameter"},
    {ETokenClass::number, "number"},        {ETokenClass::string, "string"},
    {ETokenClass::label, "variable"},       {ETokenClass::punctuation, "operator"},
    {ETokenClass::comment, "comment"},
};
// A label's definition carries this modifier (bit 0).
const char* const kDeclarationModifier = "declaration";

// Returns the row's index, or -1 for a class the table does not list; PlaceTokens leaves such
// tokens uncoloured.
int SemanticTypeOf(ETokenClass eClass)
{
    for (std::size_t i = 0; i < sizeof kSemanticTypes / sizeof kSemanticTypes[0]; ++i)
        if (kSemanticTypes[i].eClass == eClass)
            return static_cast<int>(i);
    return -1;
}
} // namespace

const std::vector<const char*>& SemanticTokenTypes()
{
    // Filled on the first call. Initialising a function's static runs once even when several
    // threads arrive together.
    static const std::vector<const char*> types = [] {
        std::vector<const char*> names;
        for (const SSemanticType& type : kSemanticTypes)
            names.push_back(type.pszType);
        return names;
    }();
    return types;
}

const std::vector<const char*>& SemanticTokenModifiers()
{
    static const std::vector<const char*> modifiers{kDeclarationModifier};
    return modifiers;
}

std::vector<std::uint32_t> SemanticTokensOf(const CDocumentAnalysis& analysis, const CStopToken& stop)
{
    std::vector<std::uint32_t> data;
    ForEachSemanticToken(
        analysis,
        [&](const SSemanticToken& token) {
            // Five numbers per token in one flat list, in the order the protocol sets.
            data.insert(data.end(), {token.nDeltaLine, token.nDeltaStart, token.nLength, token.nType, token.nModifiers});
        },
        stop);
    return data;
}

namespace
{
// The tokens of the assembler's lines that begin in [nFrom, nTo) (nFrom at
// a line's start), in order.
void PlaceTokens(const CLspDocument& document, std::size_t nFrom, std::size_t nTo, const CStopToken& stop,
                 const std::function<void(const SPlacedToken&)>& visit)
{
    const std::string& strText = document.Text();
    // LineEnd() and NextLineBegin() take no offset and answer from where the walker stands, so the
    // calls in the loop below must keep their order.
    CPositionWalker walker(document);
    std::vector<SLineToken> tokens;
    int nLines = 0;
    // A line belongs to the part in which it begins, so none is scanned twice. The second
    // condition serves the end of the text, where a last line may be empty: for "A\n" the loop
    // also takes the line at offset 2, finds no further feed and stops.
    for (std::size_t nLineBegin = nFrom; nLineBegin < nTo || (nLineBegin == nTo && nTo == strText.size());)
    {
        if (++nLines % kLinesBetweenStopChecks == 0)
            stop.Check();
        const std::size_t nFeed = strText.find('\n', nLineBegin);
        const std::size_t nLineEnd = nFeed == std::string::npos ? strText.size() : nFeed;
        if (document.Kind() == EDocumentKind::source)
            ScanLine(strText.data() + nLineBegin, nLineEnd - nLineBegin, tokens);
        else
            ScanRowsLine(strText, nLineBegin, nLineEnd, document.Kind() == EDocumentKind::rows2 ? 2 : 16, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const SLineToken& token = tokens[i];
            const int nType = SemanticTypeOf(token.eClass);
            if (nType < 0)
                continue;
            // A label that is the line's first token is its definition and gets bit 0; one further
            // along is a use and gets none.
            const int nModifiers = token.eClass == ETokenClass::label && i == 0 ? 1 : 0;
            // A token ends for the protocol at each line end it holds (a
            // lone carriage return in a comment): one piece per line.
            std::size_t nBegin = nLineBegin + token.nStart;
            const std::size_t nEnd = nBegin + token.nLength;
            // A comment in bytes 10 to 20 with a lone carriage return at 14 is handed on as 10 to
            // 14 and 15 to 20, each with its own line number.
            while (nBegin < nEnd)
            {
                const SLspPosition start = walker.At(nBegin);
                const std::size_t nPieceEnd = std::min(nEnd, walker.LineEnd());
                const SLspPosition end = walker.At(nPieceEnd);
                // The length is a difference of positions, not of bytes, so it is in the units the
                // client counts in. Empty pieces, as between two carriage returns in a row, are
                // not handed on.
                if (end.nCharacter > start.nCharacter)
                    visit({start.nLine, start.nCharacter, end.nCharacter - start.nCharacter, nType, nModifiers});
                if (nPieceEnd >= nEnd)
                    break;
                nBegin = walker.NextLineBegin();
            }
        }
        if (nFeed == std::string::npos)
            break;
        nLineBegin = nFeed + 1;
    }
}

// The text is scanned in parts of this size.
constexpr std::size_t kPartBytes = 512u << 10;
} // namespace

CSemanticTokenParts::CSemanticTokenParts(const CDocumentAnalysis& analysis) : m_Analysis(analysis)
{
    // Past the limit m_Parts gets no parts, so such a document yields an empty token list rather
    // than an error.
    if (!analysis.OverLimit())
        m_Parts = SplitText(analysis.Document().Text(), kPartBytes);
}

void CSemanticTokenParts::ForEachToken(std::size_t nPart, const std::function<void(const SPlacedToken&)>& visit,
                                       const CStopToken& stop) const
{
    // A part number out of range visits nothing.
    if (nPart < Count())
        PlaceTokens(m_Analysis.Document(), m_Parts[nPart].nFrom, m_Parts[nPart].nTo, stop, visit);
}

void ForEachSemanticToken(const CDocumentAnalysis& analysis, const std::function<void(const SSemanticToken&)>& visit,
                          const CStopToken& stop)
{
    const CSemanticTokenParts parts(analysis);
    SLspPosition previous;
    for (std::size_t nPart = 0; nPart < parts.Count(); ++nPart)
        parts.ForEachToken(nPart, [&](const SPlacedToken& token) {
            visit({static_cast<std::uint32_t>(token.nLine - previous.nLine),
                   static_cast<std::uint32_t>(token.nLine == previous.nLine ? token.nCharacter - previous.nCharacter
                                                                            : token.nCharacter),
                   static_cast<std::uint32_t>(token.nLength), static_cast<std::uint32_t>(token.nType),
                   static_cast<std::uint32_t>(token.nModifiers)});
            previous = {token.nLine, token.nCharacter};
        }, stop);
}
