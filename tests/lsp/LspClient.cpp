/*
 * Drives a language server in a child process and exchanges framed JSON messages with it over two
 * pipes. Sending goes from methods such as Request and Notify through Send, which adds the length
 * header, to SendRaw, which writes the bytes. Receiving runs the other way: ReadMore gathers bytes
 * in m_strPending and Receive cuts one message out of them. ResponseTo and Diagnostics pull
 * messages through Receive until the wanted one comes, and leave the others in m_Kept for later
 * calls. Initialize has to come before document messages such as the one Open sends.
 */
#include "LspClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Every wait for the server ends after this long.
const int kTimeLimitMilliseconds = 20000;
} // namespace

CLspClient::CLspClient()
{
    int toServer[2];
    int fromServer[2];
    if (pipe(toServer) != 0 || pipe(fromServer) != 0)
        throw std::runtime_error("pipe failed");
    // Ignored, a write to a server that has exited fails with an error that SendRaw reports; by
    // default the signal would end the whole test process.
    std::signal(SIGPIPE, SIG_IGN);
    m_nPid = fork();
    if (m_nPid == 0)
    {
        dup2(toServer[0], 0);
        dup2(fromServer[1], 1);
        // Descriptors 0 and 1 now refer to the pipes, so the originals can go. If the child kept
        // toServer[1], it would hold its own input open and never see it end.
        close(toServer[0]);
        close(toServer[1]);
        close(fromServer[0]);
        close(fromServer[1]);
        // QUORVEL_LSP_SERVER names another build of the server to drive, as
        // a shell command (the WebAssembly one under Node).
        if (const char* pszServer = std::getenv("QUORVEL_LSP_SERVER"))
            execl("/bin/sh", "sh", "-c", pszServer, static_cast<char*>(nullptr));
        else
            execl(QUORVEL_CLI, QUORVEL_CLI, "lsp", "--stdio", static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit skips the exit handlers and the buffered output
        // copied from the test process.
        _exit(127);
    }
    close(toServer[0]);
    // While the parent held this write end, read would never report the end of the output after
    // the server exits.
    close(fromServer[1]);
    m_nToServer = toServer[1];
    m_nFromServer = fromServer[0];
}

CLspClient::~CLspClient()
{
    if (m_nToServer >= 0)
        close(m_nToServer);
    // Wait sets m_nPid to -1 once it has collected the child, and kill with -1 would signal every
    // process it is allowed to reach.
    if (m_nPid > 0)
    {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    close(m_nFromServer);
}

void CLspClient::SendRaw(const std::string& strBytes)
{
    std::size_t nAt = 0;
    while (nAt < strBytes.size())
    {
        // A pipe may take only part of the bytes, so nAt advances by what was written and the loop
        // sends the rest.
        const ssize_t nWritten = write(m_nToServer, strBytes.data() + nAt, strBytes.size() - nAt);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
        {
            ADD_FAILURE() << "the server's input is closed";
            return;
        }
        nAt += static_cast<std::size_t>(nWritten);
    }
}

void CLspClient::Send(const nlohmann::json& message)
{
    // The length counts bytes of the dumped text, not characters: an empty object goes out as
    // "Content-Length: 2", a blank line and "{}".
    const std::string strBody = message.dump();
    SendRaw("Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody);
}

void CLspClient::Notify(const std::string& strMethod, nlohmann::json params)
{
    Send({{"jsonrpc", "2.0"}, {"method", strMethod}, {"params", std::move(params)}});
}

nlohmann::json CLspClient::Request(const std::string& strMethod, nlohmann::json params)
{
    const int nId = m_nNextId++;
    nlohmann::json message = {{"jsonrpc", "2.0"}, {"id", nId}, {"method", strMethod}};
    // A null argument leaves the member out altogether instead of sending "params": null.
    if (!params.is_null())
        message["params"] = std::move(params);
    Send(message);
    return ResponseTo(nId);
}

nlohmann::json CLspClient::Initialize()
{
    const nlohmann::json response =
        Request("initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", nlohmann::json::object()}});
    Notify("initialized", nlohmann::json::object());
    return response;
}

void CLspClient::Open(const std::string& strUri, const std::string& strText, int nVersion,
                      const std::string& strLanguageId)
{
    Notify("textDocument/didOpen", {{"textDocument",
                                     {{"uri", strUri},
                                      {"languageId", strLanguageId},
                                      {"version", nVersion},
                                      {"text", strText}}}});
}

bool CLspClient::ReadMore()
{
    pollfd descriptor = {m_nFromServer, POLLIN, 0};
    const int nReady = poll(&descriptor, 1, kTimeLimitMilliseconds);
    if (nReady <= 0)
        return false;
    char buffer[65536];
    // Takes whatever has arrived, which may be part of a message or several; Receive finds the
    // boundaries.
    const ssize_t nRead = read(m_nFromServer, buffer, sizeof buffer);
    if (nRead <= 0)
        return false;
    m_strPending.append(buffer, static_cast<std::size_t>(nRead));
    return true;
}

nlohmann::json CLspClient::Receive()
{
    if (!m_Kept.empty())
    {
        nlohmann::json message = std::move(m_Kept.front());
        m_Kept.erase(m_Kept.begin());
        return message;
    }
    for (;;)
    {
        const std::size_t nHeaderEnd = m_strPending.find("\r\n\r\n");
        if (nHeaderEnd != std::string::npos)
        {
            const std::string strHeader = m_strPending.substr(0, nHeaderEnd);
            const std::string strName = "Content-Length: ";
            if (strHeader.compare(0, strName.size(), strName) != 0)
            {
                ADD_FAILURE() << "the server sent a header without Content-Length: " << strHeader;
                return nullptr;
            }
            const std::size_t nLength = std::stoul(strHeader.substr(strName.size()));
            // For "Content-Length: 2" the header ends at 17, the body starts at 21 and the message
            // is complete at 23 bytes. Bytes beyond that stay pending for the next call.
            if (m_strPending.size() >= nHeaderEnd + 4 + nLength)
            {
                const std::string strBody = m_strPending.substr(nHeaderEnd + 4, nLength);
                m_strPending.erase(0, nHeaderEnd + 4 + nLength);
                return nlohmann::json::parse(strBody);
            }
        }
        if (!ReadMore())
            return nullptr;
    }
}

nlohmann::json CLspClient::ResponseTo(const nlohmann::json& id)
{
    // A request from the server can carry the same id as one of the client's, so only a message
    // without a method counts as a response.
    for (auto it = m_Kept.begin(); it != m_Kept.end(); ++it)
        if (!it->contains("method") && it->value("id", nlohmann::json()) == id)
        {
            nlohmann::json response = std::move(*it);
            m_Kept.erase(it);
            return response;
        }
    // Receive serves m_Kept first, so the kept messages are set aside while it is called;
    // otherwise it would hand back those already passed over. Every way out restores them, older
    // ones first.
    std::vector<nlohmann::json> kept = std::move(m_Kept);
    m_Kept.clear();
    for (;;)
    {
        nlohmann::json message = Receive();
        if (message.is_null())
        {
            ADD_FAILURE() << "no response to request " << id.dump();
            m_Kept = std::move(kept);
            return nullptr;
        }
        if (!message.contains("method") && message.value("id", nlohmann::json()) == id)
        {
            m_Kept = std::move(kept);
            return message;
        }
        kept.push_back(std::move(message));
    }
}

nlohmann::json CLspClient::Diagnostics(const std::string& strUri)
{
    for (auto it = m_Kept.begin(); it != m_Kept.end(); ++it)
        if (it->value("method", "") == "textDocument/publishDiagnostics" &&
            (*it)["params"]["uri"] == strUri)
        {
            nlohmann::json params = (*it)["params"];
            m_Kept.erase(it);
            return params;
        }
    std::vector<nlohmann::json> kept = std::move(m_Kept);
    m_Kept.clear();
    for (;;)
    {
        nlohmann::json message = Receive();
        if (message.is_null())
        {
            // Unlike ResponseTo, running out of time records no failure here: the caller decides
            // what null means.
            m_Kept = std::move(kept);
            return nullptr;
        }
        if (message.value("method", "") == "textDocument/publishDiagnostics" &&
            message["params"]["uri"] == strUri)
        {
            m_Kept = std::move(kept);
            return message["params"];
        }
        kept.push_back(std::move(message));
    }
}

int CLspClient::CloseInputAndWait()
{
    if (m_nToServer >= 0)
        close(m_nToServer);
    // Marks the pipe as closed, so that the destructor does not close a descriptor number that may
    // since have been reused.
    m_nToServer = -1;
    return Wait();
}

int CLspClient::Wait()
{
    // WNOHANG with short sleeps bounds the wait, which a blocking waitpid could not. After a time
    // out m_nPid is kept, so the destructor still kills the child.
    for (int nWaited = 0; nWaited < kTimeLimitMilliseconds; nWaited += 10)
    {
        int nStatus = 0;
        const pid_t nDone = waitpid(m_nPid, &nStatus, WNOHANG);
        if (nDone == m_nPid)
        {
            m_nPid = -1;
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        }
        usleep(10000);
    }
    return -1;
}
