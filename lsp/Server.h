#pragma once
// The language server: the dispatcher of the client's messages. The inbox
// reads them on a thread of its own, this answers them in order on the
// thread that runs it, and the check scheduler checks the open documents on
// a third, publishing each document's diagnostics unless a newer edit has
// made them stale. Every request reads the one analysis of its document's
// version.

#include "CheckScheduler.h"
#include "Inbox.h"
#include "LspDocument.h"
#include "Protocol.h"
#include "Transport.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <string>

class CLspServer
{
public:
    // The pause after a change before the document is checked.
    static constexpr std::chrono::milliseconds kCheckPause{200};

    // The input must outlive the process's reading thread: the server may
    // end (at exit) while that thread still waits for input.
    CLspServer(CByteSource& input, CByteSink& output, std::string strVersion);
    ~CLspServer();
    CLspServer(const CLspServer&) = delete;
    CLspServer& operator=(const CLspServer&) = delete;

    // Serves until exit or the end of the input: 0 when shutdown came
    // first, else 1.
    int Run();

private:
    // A handler answers with the result's JSON text (requests) or nothing
    // (notifications).
    using Handler = SJsonText (CLspServer::*)(nlohmann::json& params);
    struct SMethod
    {
        const char* pszName;
        Handler pfnHandler;
        bool bRequest; // answered; a notification gets no answer
    };
    static const SMethod kMethods[];

    // The message is taken apart: a document's text is moved, not copied.
    void Handle(nlohmann::json& message);

    SJsonText OnInitialize(nlohmann::json& params);
    SJsonText OnShutdown(nlohmann::json& params);
    SJsonText OnIgnored(nlohmann::json& params);
    SJsonText OnDidOpen(nlohmann::json& params);
    SJsonText OnDidChange(nlohmann::json& params);
    SJsonText OnDidClose(nlohmann::json& params);
    SJsonText OnHover(nlohmann::json& params);
    SJsonText OnDefinition(nlohmann::json& params);
    SJsonText OnReferences(nlohmann::json& params);
    SJsonText OnPrepareRename(nlohmann::json& params);
    SJsonText OnRename(nlohmann::json& params);
    SJsonText OnDocumentSymbol(nlohmann::json& params);
    SJsonText OnCompletion(nlohmann::json& params);
    SJsonText OnSemanticTokensFull(nlohmann::json& params);

    // The analysis of the open document the params name; throws the
    // invalid-params error when it was never opened. bTextAlone: the labels
    // of its text are enough, the check is not waited for.
    std::shared_ptr<const CDocumentAnalysis> AnalysisOf(const nlohmann::json& params, bool bTextAlone = false);
    // The params' position, within the document's lines.
    SLspPosition PositionOf(const CDocumentAnalysis& analysis, const nlohmann::json& params) const;
    CStopToken RequestStop() const { return CStopToken(m_Inbox.StopCode()); }

    CByteSource& m_Input;
    CLspTransport m_Transport;
    CLspInbox m_Inbox;
    CCheckScheduler m_Checks;
    const std::string m_strVersion;

    bool m_bInitialized = false;
    bool m_bShutdown = false;
    bool m_bExit = false;
    SClientChoices m_Choices;
    // Each open document's newest text; a change makes a new one, so that
    // an analysis can go on reading the text it was made from.
    std::map<std::string, std::shared_ptr<const CLspDocument>> m_Documents;
};

// Serves on the process's standard input and output.
int RunLanguageServer(const std::string& strVersion);
