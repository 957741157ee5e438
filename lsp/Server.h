#pragma once
// The language server: reads the client's messages on a thread of its own,
// answers them in order on the thread that runs it, and checks the open
// documents on a third, a pause after their last change, publishing each
// document's diagnostics unless a newer edit has made them stale. The core
// is entered by one thread at a time (it reports to one active target).

#include "LspDocument.h"
#include "MessageReader.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Where the server's messages go.
class CByteSink
{
public:
    virtual ~CByteSink() = default;
    // Writes all the bytes; false when they could not be written.
    virtual bool Write(const char* pData, std::size_t nSize) = 0;
};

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
    struct SInbox;
    struct SCheckJob
    {
        std::shared_ptr<const CLspDocument> pDocument;
        std::chrono::steady_clock::time_point due;
        unsigned long long nGeneration;
    };
    using Handler = nlohmann::json (CLspServer::*)(nlohmann::json& params);
    struct SMethod
    {
        const char* pszName;
        Handler pfnHandler;
        bool bRequest; // answered; a notification gets no answer
    };
    static const SMethod kMethods[];

    // The message is taken apart: a document's text is moved, not copied.
    void Handle(nlohmann::json& message);
    void SendResult(const nlohmann::json& id, nlohmann::json result);
    void SendError(const nlohmann::json& id, int nCode, const std::string& strMessage);
    void SendNotification(const char* pszMethod, nlohmann::json params);
    void Send(const nlohmann::json& message);
    void LogWarning(const std::string& strText);

    nlohmann::json OnInitialize(nlohmann::json& params);
    nlohmann::json OnShutdown(nlohmann::json& params);
    nlohmann::json OnIgnored(nlohmann::json& params);
    nlohmann::json OnDidOpen(nlohmann::json& params);
    nlohmann::json OnDidChange(nlohmann::json& params);
    nlohmann::json OnDidClose(nlohmann::json& params);
    nlohmann::json OnHover(nlohmann::json& params);
    nlohmann::json OnDefinition(nlohmann::json& params);
    nlohmann::json OnReferences(nlohmann::json& params);
    nlohmann::json OnPrepareRename(nlohmann::json& params);
    nlohmann::json OnRename(nlohmann::json& params);
    nlohmann::json OnDocumentSymbol(nlohmann::json& params);
    nlohmann::json OnCompletion(nlohmann::json& params);
    nlohmann::json OnSemanticTokensFull(nlohmann::json& params);

    // The open document the params name; throws the invalid-params error
    // when it was never opened.
    const CLspDocument& DocumentOf(const nlohmann::json& params) const;
    // The params' position, within the document's lines.
    SLspPosition PositionOf(const CLspDocument& document, const nlohmann::json& params) const;

    void ScheduleCheck(const CLspDocument& document, std::chrono::milliseconds pause);
    void ForgetChecks(const std::string& strUri);
    void CheckLoop();
    void StopChecks();

    CByteSource& m_Input;
    CByteSink& m_Output;
    const std::string m_strVersion;
    std::shared_ptr<SInbox> m_pInbox;

    bool m_bInitialized = false;
    // What the client asked for in initialize: hovers in Markdown (else
    // plain text), positions counted in bytes (else UTF-16 units).
    bool m_bHoverMarkdown = true;
    bool m_bUtf8Positions = false;
    bool m_bShutdown = false;
    bool m_bExit = false;
    std::map<std::string, std::unique_ptr<CLspDocument>> m_Documents;

    std::mutex m_OutputMutex;
    // Held by whoever runs the core: the checks and the feature requests.
    std::mutex m_CoreMutex;

    std::mutex m_CheckMutex;
    std::condition_variable m_CheckWake;
    std::map<std::string, SCheckJob> m_PendingChecks;
    // The generation of each open document's newest text; a check of an
    // older one is not published.
    std::map<std::string, unsigned long long> m_LatestGeneration;
    unsigned long long m_nGenerations = 0;
    bool m_bStopChecks = false;
    std::thread m_CheckThread;
};

// Serves on the process's standard input and output.
int RunLanguageServer(const std::string& strVersion);
