// The colouring: every token the line scanner finds (the rows' digits and
// comments for .bin and .hex), in the protocol's relative encoding.

#include "Features.h"

#include "FeatureSupport.h"

namespace
{
// Semantic token types, in the legend's order, by the scanner's classes.
struct SSemanticType
{
    ETokenClass eClass;
    const char* pszType;
};
const SSemanticType kSemanticTypes[] = {
    {ETokenClass::opcode, "keyword"},       {ETokenClass::trapAlias, "function"},
    {ETokenClass::directive, "macro"},      {ETokenClass::registerName, "parameter"},
    {ETokenClass::number, "number"},        {ETokenClass::string, "string"},
    {ETokenClass::label, "variable"},       {ETokenClass::punctuation, "operator"},
    {ETokenClass::comment, "comment"},
};
// A label's definition carries this modifier (bit 0).
const char* const kDeclarationModifier = "declaration";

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
            data.insert(data.end(), {token.nDeltaLine, token.nDeltaStart, token.nLength, token.nType, token.nModifiers});
        },
        stop);
    return data;
}

void ForEachSemanticToken(const CDocumentAnalysis& analysis, const std::function<void(const SSemanticToken&)>& visit,
                          const CStopToken& stop)
{
    if (analysis.OverLimit())
        return;
    const CLspDocument& document = analysis.Document();
    const std::string& strText = document.Text();
    CPositionWalker walker(document);
    SLspPosition previous;
    auto emit = [&](const SLspPosition& start, int nLength, int nType, int nModifiers) {
        if (nLength <= 0)
            return;
        visit({static_cast<std::uint32_t>(start.nLine - previous.nLine),
               static_cast<std::uint32_t>(start.nLine == previous.nLine ? start.nCharacter - previous.nCharacter
                                                                        : start.nCharacter),
               static_cast<std::uint32_t>(nLength), static_cast<std::uint32_t>(nType),
               static_cast<std::uint32_t>(nModifiers)});
        previous = start;
    };
    std::vector<SLineToken> tokens;
    ForEachAssemblerLine(strText, [&](const SAssemblerLine& line) {
        if (line.nLine % kLinesBetweenStopChecks == 0)
            stop.Check();
        if (document.Kind() == EDocumentKind::source)
            ScanLine(strText.data() + line.nBegin, line.nEnd - line.nBegin, tokens);
        else
            ScanRowsLine(strText, line.nBegin, line.nEnd, document.Kind() == EDocumentKind::rows2 ? 2 : 16, tokens);
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            const SLineToken& token = tokens[i];
            const int nType = SemanticTypeOf(token.eClass);
            if (nType < 0)
                continue;
            const int nModifiers = token.eClass == ETokenClass::label && i == 0 ? 1 : 0;
            // A token ends for the protocol at each line end it holds (a
            // lone carriage return in a comment): one piece per line.
            std::size_t nBegin = line.nBegin + token.nStart;
            const std::size_t nEnd = nBegin + token.nLength;
            while (nBegin < nEnd)
            {
                const SLspPosition start = walker.At(nBegin);
                const std::size_t nPieceEnd = std::min(nEnd, walker.LineEnd());
                const SLspPosition end = walker.At(nPieceEnd);
                emit(start, end.nCharacter - start.nCharacter, nType, nModifiers);
                if (nPieceEnd >= nEnd)
                    break;
                nBegin = walker.NextLineBegin();
            }
        }
        return true;
    });
}
