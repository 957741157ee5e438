/*
 * Run takes messages from the inbox one at a time; Handle finds the handler in the table, calls it
 * and sends the result, or an error made from what it threw. Opening or changing a document puts a
 * new const document into m_Documents and schedules its check. The query handlers look their
 * document up there, get an analysis of it and turn what they find into JSON text. m_Documents and
 * the state flags need no lock, since the handlers run on Run's thread alone; the check callbacks
 * touch only the transport, which locks for each message.
 */
#include "Server.h"

#include "Features.h"
#include "FreeMemory.h"

using nlohmann::json;

namespace
{
// From this size on, an answer's memory is handed back once it is sent.
constexpr std::size_t kLargeAnswer = 1u << 20;
} // namespace

// Handle matches the name and bRequest together. A hover without an id therefore finds no entry
// and is dropped, while a didOpen with an id is answered with "Method not found". "exit" has no
// entry because Handle deals with it before the lookup.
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

// Both callbacks capture this and use m_Transport, so m_Transport must stay declared before
// m_Checks: it is then built first and destroyed last. Neither the reading nor the checks start
// before Run.
CLspServer::CLspServer(CByteSource& input, CByteSink& output, std::string strVersion)
    : m_Input(input), m_Transport(output),
      m_Checks(
          [this](const CDocumentAnalysis& analysis) {
              m_Transport.SendNotification("textDocument/publishDiagnostics",
                                           PublishDiagnosticsParams(analysis.Document().Uri(),
                                                                    analysis.Document().Version(),
                                                                    analysis.Diagnostics()));
          },
          [this](const std::string& strUri, const std::string& strWhy) {
              m_Transport.LogWarning("The check of " + strUri + " failed: " + strWhy);
          }),
      m_strVersion(std::move(strVersion))
{
}

CLspServer::~CLspServer()
{
    // Stop may already have run in OnShutdown and at the end of Run, so it has to bear repeated
    // calls. This one covers a server that is destroyed without Run having returned normally.
    m_Checks.Stop();
}

int CLspServer::Run()
{
    m_Inbox.Start(m_Input);
    m_Checks.Start();
    SReadResult item;
    // m_bExit is tested before Next, so that after exit the loop does not wait for one more
    // message.
    while (!m_bExit && m_Inbox.Next(item))
    {
        if (item.eKind == SReadResult::error)
            m_Transport.SendError(JsonText(item.m_Id), item.m_nErrorCode, item.m_strError);
        else
            Handle(item.m_Message);
    }
    m_Checks.Stop();
    return m_bShutdown ? 0 : 1;
}

void CLspServer::Handle(json& message)
{
    const auto itMethod = message.find("method");
    if (itMethod == message.end())
        return; // a response: the server sends no requests
    const std::string strMethod = itMethod->get<std::string>();
    const auto itId = message.find("id");
    const bool bRequest = itId != message.end();
    // The "null" of a notification is never sent: each send that uses strId is made for requests
    // only.
    const std::string strId = bRequest ? JsonText(*itId) : std::string("null");
    json none;
    const auto itParams = message.find("params");
    json& params = itParams == message.end() ? none : *itParams;

    // Taken before the state checks below, so exit ends the server even if it was never
    // initialized or is already shut down.
    if (strMethod == "exit")
    {
        m_bExit = true;
        return;
    }
    // Before initialize, a hover request gets an error, but a didOpen is dropped without a word,
    // since a notification has no answer to carry one.
    if (!m_bInitialized && strMethod != "initialize")
    {
        if (bRequest)
            m_Transport.SendError(strId, kServerNotInitialized, "The server is not initialized");
        return;
    }
    if (m_bShutdown)
    {
        if (bRequest)
            m_Transport.SendError(strId, kInvalidRequest, "Invalid request: the server is shutting down");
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
            m_Transport.SendError(strId, kMethodNotFound, "Method not found: " + strMethod);
        return;
    }
    // A notification cannot be answered, so its failure goes to the client's log instead.
    auto fail = [&](int nCode, const std::string& strMessage) {
        if (bRequest)
            m_Transport.SendError(strId, nCode, strMessage);
        else
            m_Transport.LogWarning(strMethod + ": " + strMessage);
    };
    if (bRequest)
    {
        const json& uri = Member(Member(params, "textDocument"), "uri");
        // Must come before the handler runs: the stop tokens the handler makes read the inbox's
        // stop code, and the id and URI given here say which request and document that code is
        // about.
        m_Inbox.BeginRequest(*itId, uri.is_string() ? uri.get<std::string>() : std::string());
    }
    std::size_t nAnswered = 0;
    try
    {
        const SJsonText result = (this->*pMethod->pfnHandler)(params);
        if (bRequest)
            m_Transport.SendResult(strId, result);
        // Only the size leaves the try block. The result itself is destroyed at the block's end,
        // so its memory is already free when ReturnFreedMemory is called below for an answer of
        // 1,048,576 bytes or more.
        nAnswered = result.Size();
    }
    catch (const SStopped& stopped)
    {
        // The handler throws before SendResult is reached, so no part of a result has gone out and
        // the error is the request's one answer.
        fail(stopped.nCode, stopped.nCode == kRequestCancelled
                                ? "The request was cancelled"
                                : "Content modified: the document changed while the request ran");
    }
    catch (const SRequestError& error)
    {
        fail(error.nCode, error.strMessage);
    }
    catch (const json::exception& error)
    {
        // json::exception derives from std::exception, so this clause has to stand before the next
        // one; otherwise a member of the wrong type would be reported as an internal error.
        fail(kInvalidParams, std::string("Invalid params: ") + error.what());
    }
    catch (const std::exception& error)
    {
        fail(kInternalError, std::string("Internal error: ") + error.what());
    }
    // The early returns all lie before BeginRequest and the catch clauses lead here, so a request
    // that failed is ended like one that succeeded.
    if (bRequest)
        m_Inbox.EndRequest();
    // A large answer's pieces, freed, go back to the system rather than
    // stay beside the next one.
    if (nAnswered >= kLargeAnswer)
        ReturnFreedMemory();
}

SJsonText CLspServer::OnInitialize(json& params)
{
    if (m_bInitialized)
        throw SRequestError{kInvalidRequest, "Invalid request: initialize was sent before"};
    m_bInitialized = true;
    // These choices shape later answers: OnDidOpen hands bUtf8Positions to each document it makes,
    // and OnHover reads bHoverMarkdown. Handle lets no document be opened before they are read.
    m_Choices = ReadClientChoices(params);
    return JsonText(InitializeResult(m_Choices, m_strVersion));
}

SJsonText CLspServer::OnShutdown(json&)
{
    // From now on Handle refuses everything but exit, and Run will return 0.
    m_bShutdown = true;
    m_Checks.Stop();
    return std::string("null");
}

SJsonText CLspServer::OnIgnored(json&)
{
    return SJsonText();
}

SJsonText CLspServer::OnDidOpen(json& params)
{
    if (!params.is_object() || !params.contains("textDocument"))
        InvalidParams("\"textDocument\" must be an object");
    // A non-const reference, so that TakeString can take the text out of the message. The check
    // above keeps operator[] from adding a null member or throwing on params that are no object.
    json& item = params["textDocument"];
    const std::string strUri = StringMember(item, "uri");
    const json& languageId = Member(item, "languageId");
    const std::string strLanguageId = languageId.is_string() ? languageId.get<std::string>() : "";
    const json& version = Member(item, "version");
    const int nVersion = version.is_null() ? 0 : IntMember(item, "version");
    auto pDocument = std::make_shared<const CLspDocument>(strUri, KindOf(strLanguageId, strUri),
                                                          TakeString(item, "text"), nVersion,
                                                          m_Choices.bUtf8Positions);
    m_Documents[strUri] = pDocument;
    // The first check starts without the pause that follows a change. The pointer may be moved
    // away because the map holds its own reference.
    m_Checks.Schedule(std::move(pDocument), std::chrono::milliseconds(0));
    return SJsonText();
}

SJsonText CLspServer::OnDidChange(json& params)
{
    const json& item = Member(params, "textDocument");
    const auto it = m_Documents.find(StringMember(item, "uri"));
    if (it == m_Documents.end())
        InvalidParams("the document is not open");
    const json& version = Member(item, "version");
    // A change that carries no version keeps the version of the text it applies to.
    const int nVersion = version.is_null() ? it->second->Version() : IntMember(item, "version");
    json& changes = params["contentChanges"];
    if (!changes.is_array())
        InvalidParams("\"contentChanges\" must be an array");
    // The change makes a new text: the one an analysis reads stays as it was.
    auto pDocument = std::make_shared<CLspDocument>(*it->second);
    // Each change applies to the text the one before it left. A change
    // that cannot apply is reported and passed over; the rest still apply,
    // and the diagnostics show what the server now holds.
    std::string strProblem;
    for (json& change : changes)
    {
        try
        {
            // A change without a range replaces the whole text; one with a range edits only that
            // part. If the second of three changes is refused, the first and third still take
            // effect, and strProblem keeps the last refusal.
            const json& range = Member(change, "range");
            bool bPastEnd = false;
            if (range.is_null())
                pDocument->SetText(TakeString(change, "text"), nVersion);
            else if (!pDocument->ApplyChange(ReadRange(range), StringMember(change, "text"), nVersion, bPastEnd))
                strProblem = "Invalid params: a change's range ends before it starts";
            // Applied at the end, as clients that count a last empty line
            // expect; logged, since it may also mean the texts differ.
            if (bPastEnd)
                m_Transport.LogWarning("textDocument/didChange: a change's range lies past the end of " +
                                       pDocument->Uri() + "; it was applied at the end");
        }
        catch (const SRequestError& error)
        {
            strProblem = error.strMessage;
        }
    }
    // Stored and scheduled before the throw below, so the text keeps the changes that did apply.
    // As didChange is a notification, Handle turns that throw into a log warning.
    it->second = pDocument;
    m_Checks.Schedule(std::move(pDocument), kCheckPause);
    if (!strProblem.empty())
        throw SRequestError{kInvalidParams, strProblem};
    return SJsonText();
}

SJsonText CLspServer::OnDidClose(json& params)
{
    const std::string strUri = StringMember(Member(params, "textDocument"), "uri");
    if (m_Documents.erase(strUri) == 0)
        InvalidParams("the document is not open");
    // Forgotten before the empty list is sent: diagnostics published after that list would bring
    // marks back to a closed document.
    m_Checks.Forget(strUri);
    m_Transport.SendNotification("textDocument/publishDiagnostics", PublishDiagnosticsParams(strUri, -1, {}));
    return SJsonText();
}

// The handlers that only need labels pass true; hover and document symbols wait for the check.
// Either wait is given the request's stop token, so it can end with SStopped, which Handle
// answers. The caller's shared pointer keeps the analysis alive while it builds its answer.
std::shared_ptr<const CDocumentAnalysis> CLspServer::AnalysisOf(const json& params, bool bTextAlone)
{
    const std::string& strUri = StringMember(Member(params, "textDocument"), "uri");
    const auto it = m_Documents.find(strUri);
    if (it == m_Documents.end())
        InvalidParams("the document is not open: " + strUri);
    return bTextAlone ? m_Checks.TextAnalysisOf(it->second, RequestStop())
                      : m_Checks.AnalysisOf(it->second, RequestStop());
}

SLspPosition CLspServer::PositionOf(const CDocumentAnalysis& analysis, const json& params) const
{
    const SLspPosition position = ReadPosition(Member(params, "position"));
    // A character past its line's end stands for the end, as the protocol
    // says; lines must exist.
    if (position.nLine < 0 || position.nLine >= analysis.Document().LineCount() || position.nCharacter < 0)
        InvalidParams("the position is outside the document");
    return position;
}

SJsonText CLspServer::OnHover(json& params)
{
    const auto pAnalysis = AnalysisOf(params);
    SHover hover;
    // Finding nothing is a normal answer, not an error: a null pointer goes to the result's
    // writer, as in definition and prepare rename.
    const bool bFound = HoverAt(*pAnalysis, PositionOf(*pAnalysis, params), m_Choices.bHoverMarkdown, hover);
    return HoverResult(bFound ? &hover : nullptr);
}

SJsonText CLspServer::OnDefinition(json& params)
{
    const auto pAnalysis = AnalysisOf(params, true);
    SLspRange range;
    const bool bFound = DefinitionAt(*pAnalysis, PositionOf(*pAnalysis, params), range);
    return LocationResult(pAnalysis->Document().Uri(), bFound ? &range : nullptr);
}

SJsonText CLspServer::OnReferences(json& params)
{
    const auto pAnalysis = AnalysisOf(params, true);
    const SLspPosition position = PositionOf(*pAnalysis, params);
    const json& include = Member(Member(params, "context"), "includeDeclaration");
    // A missing or non-boolean includeDeclaration counts as false.
    const bool bIncludeDeclaration = include.is_boolean() && include.get<bool>();
    const CStopToken stop = RequestStop();
    const std::vector<STextPart> parts = ReferenceParts(*pAnalysis);
    return LocationsResult(pAnalysis->Document().Uri(),
                           {parts.size(), [&](std::size_t nPart, const RangeVisit& visit) {
                                // Visits the references of one part of the text and hands each
                                // range on, so they need not be gathered into one list first. The
                                // lambda refers to locals of this method and must not be kept
                                // after LocationsResult returns.
                                ForEachReference(*pAnalysis, position, bIncludeDeclaration, visit, stop, parts[nPart]);
                            }});
}

SJsonText CLspServer::OnPrepareRename(json& params)
{
    const auto pAnalysis = AnalysisOf(params, true);
    SLspRange range;
    const bool bFound = PrepareRenameAt(*pAnalysis, PositionOf(*pAnalysis, params), range);
    return RangeResult(bFound ? &range : nullptr);
}

SJsonText CLspServer::OnRename(json& params)
{
    const auto pAnalysis = AnalysisOf(params, true);
    const SLspPosition position = PositionOf(*pAnalysis, params);
    const std::string& strNewName = StringMember(params, "newName");
    const CStopToken stop = RequestStop();
    std::string strError;
    bool bUnchanged = false;
    // A refusal with no error text is answered with null; one with a text becomes a kRequestFailed
    // error.
    if (!CheckRename(*pAnalysis, position, strNewName, bUnchanged, strError, stop))
    {
        if (strError.empty())
            return std::string("null");
        throw SRequestError{kRequestFailed, strError};
    }
    // The label's every place, the definition too, gets the new name.
    const std::vector<STextPart> parts = bUnchanged ? std::vector<STextPart>() : ReferenceParts(*pAnalysis);
    // When the name is unchanged there are zero parts, so the visitor has nothing to visit and the
    // edit holds no changes.
    return WorkspaceEditResult(pAnalysis->Document().Uri(),
                               {parts.size(), [&](std::size_t nPart, const RangeVisit& visit) {
                                    ForEachReference(*pAnalysis, position, true, visit, stop, parts[nPart]);
                                }},
                               strNewName);
}

SJsonText CLspServer::OnDocumentSymbol(json& params)
{
    const auto pAnalysis = AnalysisOf(params);
    return SymbolsResult(*pAnalysis, RequestStop());
}

SJsonText CLspServer::OnCompletion(json& params)
{
    const auto pAnalysis = AnalysisOf(params, true);
    return CompletionResult(CompletionAt(*pAnalysis, PositionOf(*pAnalysis, params)));
}

SJsonText CLspServer::OnSemanticTokensFull(json& params)
{
    const auto pAnalysis = AnalysisOf(params, true);
    return SemanticTokensResult(*pAnalysis, RequestStop());
}

int RunLanguageServer(const std::string& strVersion)
{
    KeepFreedMemoryReturned();
    // Static: the reading thread may still use it while the process ends.
    static CStandardInput input;
    // Built before Run starts the reading: its constructor also sets standard input to binary mode
    // on Windows, where translated line ends would upset the byte counts of Content-Length.
    // Declared before the server, it outlives it too.
    CStandardOutput output;
    CLspServer server(input, output, strVersion);
    return server.Run();
}
