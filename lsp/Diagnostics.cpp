/*
 * Runs the check that fits a document's kind and turns its messages into ranged diagnostics.
 * CheckDocument hands a collecting target to the check, which reports into it; afterwards
 * MessageRange converts each kept message's line and byte span into positions. Information notices
 * stand in for what is withheld: a document too long to check, or messages over the limit.
 */
#include "Diagnostics.h"

#include "assembler/Assembler.h"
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
    std::vector<SMessage> m_Messages;
    std::size_t m_nLeftOut = 0;

protected:
    void AppendMessageParts(const SMessage& message) override
    {
        if (message.nLine == 0)
            return;
        // Only messages with a line count towards the limit: 10003 of them leave 10000 kept and
        // m_nLeftOut at 3.
        if (m_Messages.size() < kMaxPublishedMessages)
            m_Messages.push_back(message);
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

SLspRange MessageRange(const CLspDocument& document, const SSourceSpan& span)
{
    // For a line at bytes 100 to 110, start 4 and length 3 give 104 to 107, while start 8 and
    // length 3 reach 11, past the line's 10 bytes. Negative values are tested before the casts,
    // which would make them huge.
    const std::size_t nBegin = document.AssemblerLineBegin(span.nLine);
    const std::size_t nEnd = document.AssemblerLineEnd(span.nLine);
    // A span the line does not hold (the text changed under it) falls back
    // to the whole line.
    if (span.nStart < 0 || span.nLength < 0 ||
        static_cast<std::size_t>(span.nStart) + static_cast<std::size_t>(span.nLength) > nEnd - nBegin)
        return RangeOf(document, nBegin, nEnd);
    const std::size_t nStart = nBegin + static_cast<std::size_t>(span.nStart);
    return RangeOf(document, nStart, nStart + static_cast<std::size_t>(span.nLength));
}

std::vector<SDiagnostic> CheckDocument(const CLspDocument& document, int& nErrors,
                                       std::unique_ptr<CAssembler>& pAssembler, const CStopToken& stop)
{
    nErrors = 0;
    // Cleared up front, so the caller holds no assembler from an earlier call when the document is
    // too long or holds rows.
    pAssembler.reset();
    std::vector<SDiagnostic> diagnostics;
    const std::string& strText = document.Text();
    // Exactly 64 MB is still checked. Above that nErrors stays 0, which then does not mean an
    // error-free document.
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
        nErrors = CheckSource(target, strName, strText.data(), strText.size(), pAssembler);
        break;
    case EDocumentKind::rows2:
        nErrors = CheckRows(target, strName, strText.data(), strText.size(), 2);
        break;
    case EDocumentKind::rows16:
        nErrors = CheckRows(target, strName, strText.data(), strText.size(), 16);
        break;
    }
    // One more than the messages, for the closing notice.
    diagnostics.reserve(target.m_Messages.size() + 1);
    std::size_t nPlaced = 0;
    for (SMessage& message : target.m_Messages)
    {
        // First looked at before the 256th message is placed; shorter lists never reach it.
        if (++nPlaced % 256 == 0)
            stop.Check();
        diagnostics.push_back({MessageRange(document, message.span), kSeverityError,
                               std::move(message.strText)});
    }
    if (target.m_nLeftOut > 0)
    {
        // An empty range at the end of the text. The limit does not lower nErrors, which stays the
        // check's own count.
        const SLspPosition end = document.PositionOf(strText.size());
        diagnostics.push_back({{end, end},
                               kSeverityInformation,
                               std::to_string(target.m_nLeftOut) + " more messages are not shown"});
    }
    return diagnostics;
}

