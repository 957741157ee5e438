// The colouring: every token the line scanner finds (the rows' digits and
// comments for .bin and .hex), in the protocol's relative encoding.

#include "Features.h"

#include "FeatureSupport.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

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

namespace
{
// A token's piece with its absolute position, as a part of the text finds it.
struct SPlacedToken
{
    int nLine;
    int nCharacter;
    int nLength;
    int nType;
    int nModifiers;
};

// The tokens of the assembler's lines that begin in [nFrom, nTo) (nFrom at
// a line's start), in order.
void PlaceTokens(const CLspDocument& document, std::size_t nFrom, std::size_t nTo, const CStopToken& stop,
                 std::vector<SPlacedToken>& placed)
{
    const std::string& strText = document.Text();
    CPositionWalker walker(document);
    std::vector<SLineToken> tokens;
    int nLines = 0;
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
            const int nModifiers = token.eClass == ETokenClass::label && i == 0 ? 1 : 0;
            // A token ends for the protocol at each line end it holds (a
            // lone carriage return in a comment): one piece per line.
            std::size_t nBegin = nLineBegin + token.nStart;
            const std::size_t nEnd = nBegin + token.nLength;
            while (nBegin < nEnd)
            {
                const SLspPosition start = walker.At(nBegin);
                const std::size_t nPieceEnd = std::min(nEnd, walker.LineEnd());
                const SLspPosition end = walker.At(nPieceEnd);
                if (end.nCharacter > start.nCharacter)
                    placed.push_back({start.nLine, start.nCharacter, end.nCharacter - start.nCharacter, nType, nModifiers});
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

// The text is scanned in parts of this size, several at a time on threads
// of their own (the line scanner keeps all its state in its objects); the
// parts are handed on in order, a round of them at a time, so that only a
// round's tokens are held.
constexpr std::size_t kPartBytes = 1u << 20;
// From this size on the parts run on threads.
constexpr std::size_t kThreadedBytes = 8u << 20;
} // namespace

void ForEachSemanticToken(const CDocumentAnalysis& analysis, const std::function<void(const SSemanticToken&)>& visit,
                          const CStopToken& stop)
{
    if (analysis.OverLimit())
        return;
    const CLspDocument& document = analysis.Document();
    const std::string& strText = document.Text();
    // The parts, each from a line's start.
    std::vector<std::size_t> starts{0};
    for (std::size_t nAt = kPartBytes; nAt < strText.size();)
    {
        const std::size_t nFeed = strText.find('\n', nAt);
        if (nFeed == std::string::npos || nFeed + 1 >= strText.size())
            break;
        starts.push_back(nFeed + 1);
        nAt = nFeed + 1 + kPartBytes;
    }
    starts.push_back(strText.size());
    const std::size_t nParts = starts.size() - 1;
    // A text of a few megabytes is coloured fast enough on this thread, and
    // holds no more than a part's tokens.
    const std::size_t nThreads = strText.size() < kThreadedBytes
                                     ? 1
                                     : std::max<std::size_t>(1, std::min<std::size_t>(8, std::thread::hardware_concurrency()));

    SLspPosition previous;
    std::vector<std::vector<SPlacedToken>> round(std::min(nThreads, nParts));
    for (std::size_t nFirst = 0; nFirst < nParts; nFirst += round.size())
    {
        const std::size_t nCount = std::min(round.size(), nParts - nFirst);
        std::vector<std::thread> workers;
        std::vector<std::exception_ptr> failures(nCount);
        for (std::size_t i = 0; i < nCount; ++i)
        {
            round[i].clear();
            auto work = [&, i] {
                try
                {
                    PlaceTokens(document, starts[nFirst + i], starts[nFirst + i + 1], stop, round[i]);
                }
                catch (...)
                {
                    failures[i] = std::current_exception();
                }
            };
            if (i + 1 == nCount)
            {
                work(); // the last part on this thread
                continue;
            }
            try
            {
                workers.emplace_back(work);
            }
            catch (const std::system_error&)
            {
                work(); // no thread to be had: done here
            }
        }
        for (std::thread& worker : workers)
            worker.join();
        for (const std::exception_ptr& pFailure : failures)
            if (pFailure)
                std::rethrow_exception(pFailure);
        for (std::size_t i = 0; i < nCount; ++i)
            for (const SPlacedToken& token : round[i])
            {
                visit({static_cast<std::uint32_t>(token.nLine - previous.nLine),
                       static_cast<std::uint32_t>(token.nLine == previous.nLine ? token.nCharacter - previous.nCharacter
                                                                                : token.nCharacter),
                       static_cast<std::uint32_t>(token.nLength), static_cast<std::uint32_t>(token.nType),
                       static_cast<std::uint32_t>(token.nModifiers)});
                previous = {token.nLine, token.nCharacter};
            }
    }
}
