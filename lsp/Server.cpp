#include "Server.h"

#include "Diagnostics.h"

#include "Features.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{

// The error a request is answered with, thrown by its handler.
struct SRequestError
{
    int nCode;
    std::string strMessage;
};

[[noreturn]] void InvalidParams(const std::string& strWhat)
{
    throw SRequestError{kInvalidParams, "Invalid params: " + strWhat};
}

const nlohmann::json& Member(const nlohmann::json& object, const char* pszName)
{
    static const nlohmann::json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(pszName);
    return it == object.end() ? null : *it;
}

const std::string& StringMember(const nlohmann::json& object, const char* pszName)
{
    const nlohmann::json& value = Member(object, pszName);
    if (!value.is_string())
        InvalidParams(std::string("\"") + pszName + "\" must be a string");
    return value.get_ref<const std::string&>();
}

// The string's value, moved out of the message.
std::string TakeString(nlohmann::json& object, const char* pszName)
{
    StringMember(object, pszName);
    return std::move(object[pszName].get_ref<std::string&>());
}

int IntMember(const nlohmann::json& object, const char* pszName)
{
    const nlohmann::json& value = Member(object, pszName);
    if (!value.is_number_integer() || value < INT32_MIN || value > INT32_MAX)
        InvalidParams(std::string("\"") + pszName + "\" must be an integer");
    return value.get<int>();
}

SLspPosition ReadPosition(const nlohmann::json& position)
{
    if (!position.is_object())
        InvalidParams("a position must be an object");
    return {IntMember(position, "line"), IntMember(position, "character")};
}

SLspRange ReadRange(const nlohmann::json& range)
{
    if (!range.is_object())
        InvalidParams("a range must be an object");
    return {ReadPosition(Member(range, "start")), ReadPosition(Member(range, "end"))};
}

std::string Dump(const nlohmann::json& message)
{
    // Messages may quote bytes of the user's text cut inside a character:
    // those are written as U+FFFD rather than refused.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class CStandardInput : public CByteSource
{
public:
    std::size_t Read(char* pBuffer, std::size_t nSize) override
    {
        for (;;)
        {
#ifdef _WIN32
            const int nRead = _read(0, pBuffer, static_cast<unsigned>(std::min<std::size_t>(nSize, 1 << 20)));
#else
            const ssize_t nRead = ::read(0, pBuffer, nSize);
#endif
            if (nRead > 0)
                return static_cast<std::size_t>(nRead);
            if (nRead < 0 && errno == EINTR)
                continue;
            return 0;
        }
    }
};

class CStandardOutput : public CByteSink
{
public:
    bool Write(const char* pData, std::size_t nSize) override
    {
        while (nSize > 0)
        {
#ifdef _WIN32
            const int nWritten = _write(1, pData, static_cast<unsigned>(std::min<std::size_t>(nSize, 1 << 20)));
#else
            const ssize_t nWritten = ::write(1, pData, nSize);
#endif
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0)
                return false;
            pData += nWritten;
            nSize -= static_cast<std::size_t>(nWritten);
        }
        return true;
    }
};

} // namespace

// What the reading thread hands to the dispatcher. Shared with that thread,
// which may outlive the server.
struct CLspServer::SInbox
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<SReadResult> items;
    bool bEnded = false;
};

const CLspServer::SMethod CLspServer::kMethods[] = {
    {"initialize", &CLspServer::OnInitialize, true},
    {"shutdown", &CLspServer::OnShutdown, true},
    {"initialized", &CLspServer::OnIgnored, false},
    {"textDocument/didOpen", &CLspServer::OnDidOpen, false},
    {"textDocument/didChange", &CLspServer::OnDidChange, false},
    {"textDocument/didClose", &CLspServer::OnDidClose, false},
    {"textDocument/didSave", &CLspServer::OnIgnored, false},
    {"textDocument/hover", &CLspServer::OnHover, true},
    {"textDocument/definition", &CLspServer::OnDefinition, true},
    {"textDocument/references", &CLspServer::OnReferences, true},
    {"textDocument/prepareRename", &CLspServer::OnPrepareRename, true},
    {"textDocument/rename", &CLspServer::OnRename, true},
    {"textDocument/documentSymbol", &CLspServer::OnDocumentSymbol, true},
    {"textDocument/completion", &CLspServer::OnCompletion, true},
    {"textDocument/semanticTokens/full", &CLspServer::OnSemanticTokensFull, true},
};

CLspServer::CLspServer(CByteSource& input, CByteSink& output, std::string strVersion)
    : m_Input(input), m_Output(output), m_strVersion(std::move(strVersion)),
      m_pInbox(std::make_shared<SInbox>())
{
}

CLspServer::~CLspServer()
{
    StopChecks();
}

int CLspServer::Run()
{
    // The reading thread is left running at the end: it may be waiting for
    // input that never comes, and ends with the process.
    std::thread([pInbox = m_pInbox, &input = m_Input] {
        CMessageReader reader(input);
        for (;;)
        {
            SReadResult result;
            try
            {
                result = reader.Next();
            }
            catch (const std::exception&)
            {
                // Out of memory for a body: that message is lost, the
                // reading goes on.
                result.eKind = SReadResult::error;
                result.m_nErrorCode = kInternalError;
                result.m_strError = "Internal error: the message could not be read";
            }
            std::lock_guard<std::mutex> lock(pInbox->mutex);
            // A cancelled request still waiting is answered as cancelled; one
            // already answered is passed over.
            if (result.eKind == SReadResult::message &&
                result.m_Message.value("method", "") == "$/cancelRequest")
            {
                const nlohmann::json& id = Member(Member(result.m_Message, "params"), "id");
                for (SReadResult& item : pInbox->items)
                    if (item.eKind == SReadResult::message && item.m_Message.contains("method") &&
                        item.m_Message.value("id", nlohmann::json()) == id && !id.is_null())
                    {
                        item.eKind = SReadResult::error;
                        item.m_nErrorCode = kRequestCancelled;
                        item.m_strError = "The request was cancelled";
                        item.m_Id = id;
                    }
                continue;
            }
            const bool bEnd = result.eKind == SReadResult::end;
            if (bEnd)
                pInbox->bEnded = true;
            else
                pInbox->items.push_back(std::move(result));
            pInbox->wake.notify_one();
            if (bEnd)
                return;
        }
    }).detach();
    m_CheckThread = std::thread(&CLspServer::CheckLoop, this);

    while (!m_bExit)
    {
        SReadResult item;
        {
            std::unique_lock<std::mutex> lock(m_pInbox->mutex);
            m_pInbox->wake.wait(lock, [this] { return !m_pInbox->items.empty() || m_pInbox->bEnded; });
            if (m_pInbox->items.empty())
                break;
            item = std::move(m_pInbox->items.front());
            m_pInbox->items.pop_front();
        }
        if (item.eKind == SReadResult::error)
            SendError(item.m_Id, item.m_nErrorCode, item.m_strError);
        else
            Handle(item.m_Message);
    }
    StopChecks();
    return m_bShutdown ? 0 : 1;
}

void CLspServer::Handle(nlohmann::json& message)
{
    const auto itMethod = message.find("method");
    if (itMethod == message.end())
        return; // a response: the server sends no requests
    const std::string& strMethod = itMethod->get_ref<const std::string&>();
    const auto itId = message.find("id");
    const bool bRequest = itId != message.end();
    const nlohmann::json id = bRequest ? *itId : nlohmann::json();
    nlohmann::json none;
    const auto itParams = message.find("params");
    nlohmann::json& params = itParams == message.end() ? none : *itParams;

    if (strMethod == "exit")
    {
        m_bExit = true;
        return;
    }
    if (!m_bInitialized && strMethod != "initialize")
    {
        if (bRequest)
            SendError(id, kServerNotInitialized, "The server is not initialized");
        return;
    }
    if (m_bShutdown)
    {
        if (bRequest)
            SendError(id, kInvalidRequest, "Invalid request: the server is shutting down");
        return;
    }

    const SMethod* pMethod = nullptr;
    for (const SMethod& method : kMethods)
        if (strMethod == method.pszName && method.bRequest == bRequest)
            pMethod = &method;
    if (pMethod == nullptr)
    {
        // Unknown notifications ($/setTrace, workspace changes...) are
        // passed over, as the protocol asks.
        if (bRequest)
            SendError(id, kMethodNotFound, "Method not found: " + strMethod);
        return;
    }
    try
    {
        nlohmann::json result = (this->*pMethod->pfnHandler)(params);
        if (bRequest)
            SendResult(id, std::move(result));
    }
    catch (const SRequestError& error)
    {
        if (bRequest)
            SendError(id, error.nCode, error.strMessage);
        else
            LogWarning(strMethod + ": " + error.strMessage);
    }
    catch (const nlohmann::json::exception& error)
    {
        if (bRequest)
            SendError(id, kInvalidParams, std::string("Invalid params: ") + error.what());
        else
            LogWarning(strMethod + ": " + error.what());
    }
    catch (const std::exception& error)
    {
        if (bRequest)
            SendError(id, kInternalError, std::string("Internal error: ") + error.what());
        else
            LogWarning(strMethod + ": " + error.what());
    }
}

void CLspServer::Send(const nlohmann::json& message)
{
    const std::string strBody = Dump(message);
    const std::string strHeader = "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n";
    std::lock_guard<std::mutex> lock(m_OutputMutex);
    // A client that went away is noticed when its input ends.
    if (m_Output.Write(strHeader.data(), strHeader.size()))
        m_Output.Write(strBody.data(), strBody.size());
}

void CLspServer::SendResult(const nlohmann::json& id, nlohmann::json result)
{
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void CLspServer::SendError(const nlohmann::json& id, int nCode, const std::string& strMessage)
{
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", nCode}, {"message", strMessage}}}});
}

void CLspServer::SendNotification(const char* pszMethod, nlohmann::json params)
{
    Send({{"jsonrpc", "2.0"}, {"method", pszMethod}, {"params", std::move(params)}});
}

void CLspServer::LogWarning(const std::string& strText)
{
    SendNotification("window/logMessage", {{"type", 2}, {"message", strText}});
}

nlohmann::json CLspServer::OnInitialize(nlohmann::json& params)
{
    if (m_bInitialized)
        throw SRequestError{kInvalidRequest, "Invalid request: initialize was sent before"};
    m_bInitialized = true;
    const nlohmann::json& clientCapabilities = Member(params, "capabilities");
    // The first format of the client's list that the hovers can be written
    // in; Markdown when the client names none.
    const nlohmann::json& formats =
        Member(Member(Member(clientCapabilities, "textDocument"), "hover"), "contentFormat");
    if (formats.is_array())
        for (const nlohmann::json& format : formats)
            if (format == "markdown" || format == "plaintext")
            {
                m_bHoverMarkdown = format == "markdown";
                break;
            }
    // UTF-8 positions spare counting UTF-16 units; UTF-16 is the default
    // every client must accept.
    const nlohmann::json& encodings = Member(Member(clientCapabilities, "general"), "positionEncodings");
    if (encodings.is_array())
        for (const nlohmann::json& encoding : encodings)
            if (encoding == "utf-8")
                m_bUtf8Positions = true;
    nlohmann::json capabilities = {
        {"positionEncoding", m_bUtf8Positions ? "utf-8" : "utf-16"},
        {"textDocumentSync",
         {{"openClose", true}, {"change", 2 /* incremental */}, {"save", {{"includeText", false}}}}},
    };
    capabilities.update(ServerCapabilitiesFeatures());
    return {{"capabilities", std::move(capabilities)},
            {"serverInfo", {{"name", "quorvel"}, {"version", m_strVersion}}}};
}

nlohmann::json CLspServer::OnShutdown(nlohmann::json&)
{
    m_bShutdown = true;
    StopChecks();
    return nullptr;
}

nlohmann::json CLspServer::OnIgnored(nlohmann::json&)
{
    return nullptr;
}

nlohmann::json CLspServer::OnDidOpen(nlohmann::json& params)
{
    if (!params.is_object() || !params.contains("textDocument"))
        InvalidParams("\"textDocument\" must be an object");
    nlohmann::json& item = params["textDocument"];
    const std::string& strUri = StringMember(item, "uri");
    const nlohmann::json& languageId = Member(item, "languageId");
    const std::string strLanguageId = languageId.is_string() ? languageId.get<std::string>() : "";
    const nlohmann::json& version = Member(item, "version");
    const int nVersion = version.is_null() ? 0 : IntMember(item, "version");
    auto pDocument = std::make_unique<CLspDocument>(strUri, KindOf(strLanguageId, strUri),
                                                    TakeString(item, "text"), nVersion, m_bUtf8Positions);
    ScheduleCheck(*pDocument, std::chrono::milliseconds(0));
    m_Documents[strUri] = std::move(pDocument);
    return nullptr;
}

nlohmann::json CLspServer::OnDidChange(nlohmann::json& params)
{
    const nlohmann::json& item = Member(params, "textDocument");
    const auto it = m_Documents.find(StringMember(item, "uri"));
    if (it == m_Documents.end())
        InvalidParams("the document is not open");
    CLspDocument& document = *it->second;
    const nlohmann::json& version = Member(item, "version");
    const int nVersion = version.is_null() ? document.Version() : IntMember(item, "version");
    nlohmann::json& changes = params["contentChanges"];
    if (!changes.is_array())
        InvalidParams("\"contentChanges\" must be an array");
    // Each change applies to the text the one before it left. A change
    // that cannot apply is reported and passed over; the rest still apply,
    // and the diagnostics show what the server now holds.
    std::string strProblem;
    for (nlohmann::json& change : changes)
    {
        try
        {
            const nlohmann::json& range = Member(change, "range");
            bool bPastEnd = false;
            if (range.is_null())
                document.SetText(TakeString(change, "text"), nVersion);
            else if (!document.ApplyChange(ReadRange(range), StringMember(change, "text"), nVersion, bPastEnd))
                strProblem = "Invalid params: a change's range ends before it starts";
            // Applied at the end, as clients that count a last empty line
            // expect; logged, since it may also mean the texts differ.
            if (bPastEnd)
                LogWarning("textDocument/didChange: a change's range lies past the end of " +
                           document.Uri() + "; it was applied at the end");
        }
        catch (const SRequestError& error)
        {
            strProblem = error.strMessage;
        }
    }
    ScheduleCheck(document, kCheckPause);
    if (!strProblem.empty())
        throw SRequestError{kInvalidParams, strProblem};
    return nullptr;
}

nlohmann::json CLspServer::OnDidClose(nlohmann::json& params)
{
    const std::string& strUri = StringMember(Member(params, "textDocument"), "uri");
    if (m_Documents.erase(strUri) == 0)
        InvalidParams("the document is not open");
    ForgetChecks(strUri);
    SendNotification("textDocument/publishDiagnostics", PublishDiagnosticsParams(strUri, -1, {}));
    return nullptr;
}

const CLspDocument& CLspServer::DocumentOf(const nlohmann::json& params) const
{
    const std::string& strUri = StringMember(Member(params, "textDocument"), "uri");
    const auto it = m_Documents.find(strUri);
    if (it == m_Documents.end())
        InvalidParams("the document is not open: " + strUri);
    return *it->second;
}

SLspPosition CLspServer::PositionOf(const CLspDocument& document, const nlohmann::json& params) const
{
    const SLspPosition position = ReadPosition(Member(params, "position"));
    // A character past its line's end stands for the end, as the protocol
    // says; lines must exist.
    if (position.nLine < 0 || position.nLine >= document.LineCount() || position.nCharacter < 0)
        InvalidParams("the position is outside the document");
    return position;
}

nlohmann::json CLspServer::OnHover(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    const SLspPosition position = PositionOf(document, params);
    std::lock_guard<std::mutex> lock(m_CoreMutex);
    return Hover(document, position, m_bHoverMarkdown);
}

nlohmann::json CLspServer::OnDefinition(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    const SLspPosition position = PositionOf(document, params);
    std::lock_guard<std::mutex> lock(m_CoreMutex);
    return Definition(document, position);
}

nlohmann::json CLspServer::OnReferences(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    const SLspPosition position = PositionOf(document, params);
    const nlohmann::json& include = Member(Member(params, "context"), "includeDeclaration");
    std::lock_guard<std::mutex> lock(m_CoreMutex);
    return References(document, position, include.is_boolean() && include.get<bool>());
}

nlohmann::json CLspServer::OnPrepareRename(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    const SLspPosition position = PositionOf(document, params);
    std::lock_guard<std::mutex> lock(m_CoreMutex);
    return PrepareRename(document, position);
}

nlohmann::json CLspServer::OnRename(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    const SLspPosition position = PositionOf(document, params);
    const std::string& strNewName = StringMember(params, "newName");
    std::string strError;
    nlohmann::json edit;
    {
        std::lock_guard<std::mutex> lock(m_CoreMutex);
        edit = Rename(document, position, strNewName, strError);
    }
    if (edit.is_null() && !strError.empty())
        throw SRequestError{kRequestFailed, strError};
    return edit;
}

nlohmann::json CLspServer::OnDocumentSymbol(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    std::lock_guard<std::mutex> lock(m_CoreMutex);
    return DocumentSymbols(document);
}

nlohmann::json CLspServer::OnCompletion(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    const SLspPosition position = PositionOf(document, params);
    std::lock_guard<std::mutex> lock(m_CoreMutex);
    return Completion(document, position);
}

nlohmann::json CLspServer::OnSemanticTokensFull(nlohmann::json& params)
{
    const CLspDocument& document = DocumentOf(params);
    std::lock_guard<std::mutex> lock(m_CoreMutex);
    return SemanticTokensFull(document);
}

void CLspServer::ScheduleCheck(const CLspDocument& document, std::chrono::milliseconds pause)
{
    // The check reads a copy, so that the document can change meanwhile.
    auto pCopy = std::make_shared<const CLspDocument>(document);
    std::lock_guard<std::mutex> lock(m_CheckMutex);
    if (m_bStopChecks)
        return;
    const unsigned long long nGeneration = ++m_nGenerations;
    m_LatestGeneration[document.Uri()] = nGeneration;
    m_PendingChecks[document.Uri()] = {std::move(pCopy), std::chrono::steady_clock::now() + pause,
                                       nGeneration};
    m_CheckWake.notify_one();
}

void CLspServer::ForgetChecks(const std::string& strUri)
{
    std::lock_guard<std::mutex> lock(m_CheckMutex);
    m_PendingChecks.erase(strUri);
    m_LatestGeneration.erase(strUri);
}

void CLspServer::CheckLoop()
{
    std::unique_lock<std::mutex> lock(m_CheckMutex);
    while (!m_bStopChecks)
    {
        if (m_PendingChecks.empty())
        {
            m_CheckWake.wait(lock);
            continue;
        }
        auto itFirst = m_PendingChecks.begin();
        for (auto it = m_PendingChecks.begin(); it != m_PendingChecks.end(); ++it)
            if (it->second.due < itFirst->second.due)
                itFirst = it;
        if (itFirst->second.due > std::chrono::steady_clock::now())
        {
            m_CheckWake.wait_until(lock, itFirst->second.due);
            continue;
        }
        const SCheckJob job = std::move(itFirst->second);
        m_PendingChecks.erase(itFirst);
        lock.unlock();
        std::vector<SDiagnostic> diagnostics;
        std::string strFailure;
        try
        {
            std::lock_guard<std::mutex> core(m_CoreMutex);
            diagnostics = CheckDocument(*job.pDocument);
        }
        catch (const std::exception& error)
        {
            strFailure = error.what();
        }
        if (!strFailure.empty())
        {
            LogWarning("The check of " + job.pDocument->Uri() + " failed: " + strFailure);
            lock.lock();
            continue;
        }
        lock.lock();
        // A newer text or a close made these stale; the lock keeps a close
        // from coming between this test and the publishing.
        const auto itLatest = m_LatestGeneration.find(job.pDocument->Uri());
        if (itLatest != m_LatestGeneration.end() && itLatest->second == job.nGeneration)
            SendNotification("textDocument/publishDiagnostics",
                             PublishDiagnosticsParams(job.pDocument->Uri(), job.pDocument->Version(),
                                                      diagnostics));
    }
}

void CLspServer::StopChecks()
{
    {
        std::lock_guard<std::mutex> lock(m_CheckMutex);
        m_bStopChecks = true;
        m_PendingChecks.clear();
    }
    m_CheckWake.notify_one();
    if (m_CheckThread.joinable() && m_CheckThread.get_id() != std::this_thread::get_id())
        m_CheckThread.join();
}

int RunLanguageServer(const std::string& strVersion)
{
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    // Static: the reading thread may still use it while the process ends.
    static CStandardInput input;
    CStandardOutput output;
    CLspServer server(input, output, strVersion);
    return server.Run();
}
