#pragma once
// A scripted client: runs the built quorvel-cli lsp as a child through
// pipes, frames what it sends and reads the messages it gets back, with a
// time limit on every wait so that a stuck server fails the test.

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>
#include <vector>

class CLspClient
{
public:
    CLspClient();
    ~CLspClient();
    CLspClient(const CLspClient&) = delete;
    CLspClient& operator=(const CLspClient&) = delete;

    void SendRaw(const std::string& strBytes);
    void Send(const nlohmann::json& message);
    void Notify(const std::string& strMethod, nlohmann::json params);
    // Sends a request and returns its response; the notifications that
    // come meanwhile are kept.
    nlohmann::json Request(const std::string& strMethod, nlohmann::json params = nullptr);
    // Initializes and sends initialized.
    nlohmann::json Initialize();
    void Open(const std::string& strUri, const std::string& strText, int nVersion = 1,
              const std::string& strLanguageId = "lc3");

    // The next message from the server, kept notifications first; null when
    // the time ran out or the output ended.
    nlohmann::json Receive();
    // The next response to id, keeping the notifications before it.
    nlohmann::json ResponseTo(const nlohmann::json& id);
    // The next publishDiagnostics params for the URI (null on time out).
    nlohmann::json Diagnostics(const std::string& strUri);

    // Closes the server's input and returns its exit status (-1 when it
    // did not end in time or was ended by a signal).
    int CloseInputAndWait();
    int Wait();

private:
    bool ReadMore();

    pid_t m_nPid = -1;
    int m_nToServer = -1;
    int m_nFromServer = -1;
    std::string m_strPending;
    std::vector<nlohmann::json> m_Kept;
    int m_nNextId = 1;
};
