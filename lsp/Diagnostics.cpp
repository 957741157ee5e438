#include "Diagnostics.h"

#include "reader/LineScanner.h"
#include "sink/MessageSink.h"
#include "translate/TranslateFlows.h"

namespace
{

const int kSeverityError = 1;
const int kSeverityInformation = 3;

// Keeps the messages of lines, leaves the progress lines out.
class CDiagnosticsTarget : public CTranslateTarget
{
public:
    std::vector<std::pair<int, std::string>> m_Messages;
    std::size_t m_nLeftOut = 0;

protected:
    void AppendMessage(int nLine, const std::string& strText) override
    {
        if (nLine == 0)
            return;
        if (m_Messages.size() < kMaxPublishedMessages)
            m_Messages.emplace_back(nLine, strText);
        else
            ++m_nLeftOut;
    }
};

// The file name of the URI, which names the text in the progress lines.
std::string NameOf(const std::string& strUri)
{
    const std::string strPath = strUri.substr(0, strUri.find_first_of("?#"));
    const std::size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

SLspRange RangeOf(const CLspDocument& document, std::size_t nBegin, std::size_t nEnd)
{
    return {document.PositionOf(nBegin), document.PositionOf(nEnd)};
}

} // namespace

std::string MessageWithoutLine(int nLine, const std::string& strText)
{
    const std::string strPrefix = "Line " + std::to_string(nLine) + ": ";
    if (strText.compare(0, strPrefix.size(), strPrefix) == 0)
        return strText.substr(strPrefix.size());
    return strText;
}

SLspRange MessageRange(const CLspDocument& document, int nLine, const std::string& strMessage)
{
    const std::size_t nBegin = document.AssemblerLineBegin(nLine);
    const std::size_t nEnd = document.AssemblerLineEnd(nLine);
    const std::size_t nFirstQuote = strMessage.find('\'');
    if (nFirstQuote == std::string::npos || nBegin == nEnd)
        return RangeOf(document, nBegin, nEnd);

    // The quoted token: up to the last quote (a token may hold quotes), or
    // else up to the next one.
    std::vector<std::string> candidates;
    const std::size_t nLastQuote = strMessage.rfind('\'');
    const std::size_t nNextQuote = strMessage.find('\'', nFirstQuote + 1);
    if (nLastQuote > nFirstQuote + 1)
        candidates.push_back(strMessage.substr(nFirstQuote + 1, nLastQuote - nFirstQuote - 1));
    if (nNextQuote != std::string::npos && nNextQuote != nLastQuote && nNextQuote > nFirstQuote + 1)
        candidates.push_back(strMessage.substr(nFirstQuote + 1, nNextQuote - nFirstQuote - 1));

    const char* pLine = document.Text().data() + nBegin;
    const std::size_t nLength = nEnd - nBegin;
    std::vector<SLineToken> tokens;
    ScanLine(pLine, nLength, tokens);
    for (const std::string& strCandidate : candidates)
        for (const SLineToken& token : tokens)
            if (token.nLength == strCandidate.size() &&
                strCandidate.compare(0, std::string::npos, pLine + token.nStart, token.nLength) == 0)
                return RangeOf(document, nBegin + token.nStart, nBegin + token.nStart + token.nLength);
    // A character the converter rejects is no token of the scanner's.
    const std::string strLine(pLine, nLength);
    for (const std::string& strCandidate : candidates)
    {
        const std::size_t nAt = strLine.find(strCandidate);
        if (nAt != std::string::npos)
            return RangeOf(document, nBegin + nAt, nBegin + nAt + strCandidate.size());
    }
    return RangeOf(document, nBegin, nEnd);
}

std::vector<SDiagnostic> CheckDocument(const CLspDocument& document)
{
    std::vector<SDiagnostic> diagnostics;
    const std::string& strText = document.Text();
    if (strText.size() > kMaxCheckedBytes)
    {
        diagnostics.push_back({{{0, 0}, {0, 0}},
                               kSeverityInformation,
                               "The document is not checked: it is longer than " +
                                   std::to_string(kMaxCheckedBytes >> 20) + " MB"});
        return diagnostics;
    }
    CDiagnosticsTarget target;
    const std::string strName = NameOf(document.Uri());
    switch (document.Kind())
    {
    case EDocumentKind::source:
        CheckSource(target, strName, strText.data(), strText.size());
        break;
    case EDocumentKind::rows2:
        CheckRows(target, strName, strText.data(), strText.size(), 2);
        break;
    case EDocumentKind::rows16:
        CheckRows(target, strName, strText.data(), strText.size(), 16);
        break;
    }
    diagnostics.reserve(target.m_Messages.size() + 1);
    for (const auto& [nLine, strText] : target.m_Messages)
    {
        std::string strMessage = MessageWithoutLine(nLine, strText);
        diagnostics.push_back({MessageRange(document, nLine, strMessage), kSeverityError,
                               std::move(strMessage)});
    }
    if (target.m_nLeftOut > 0)
    {
        const SLspPosition end = document.PositionOf(strText.size());
        diagnostics.push_back({{end, end},
                               kSeverityInformation,
                               std::to_string(target.m_nLeftOut) + " more messages are not shown"});
    }
    return diagnostics;
}

nlohmann::json PositionJson(const SLspPosition& position)
{
    return {{"line", position.nLine}, {"character", position.nCharacter}};
}

nlohmann::json RangeJson(const SLspRange& range)
{
    return {{"start", PositionJson(range.start)}, {"end", PositionJson(range.end)}};
}

nlohmann::json PublishDiagnosticsParams(const std::string& strUri, int nVersion,
                                        const std::vector<SDiagnostic>& diagnostics)
{
    nlohmann::json items = nlohmann::json::array();
    for (const SDiagnostic& diagnostic : diagnostics)
        items.push_back({{"range", RangeJson(diagnostic.range)},
                         {"severity", diagnostic.nSeverity},
                         {"source", "quorvel"},
                         {"message", diagnostic.strMessage}});
    nlohmann::json params = {{"uri", strUri}, {"diagnostics", std::move(items)}};
    if (nVersion >= 0)
        params["version"] = nVersion;
    return params;
}
