#include "Inbox.h"

#include "Protocol.h"

#include <thread>

void CLspInbox::Start(CByteSource& input)
{
    std::thread(&CLspInbox::ReadLoop, m_pShared, std::ref(input)).detach();
}

void CLspInbox::ReadLoop(std::shared_ptr<SShared> pShared, CByteSource& input)
{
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
            // Out of memory for a body: that message is lost, the reading
            // goes on.
            result.eKind = SReadResult::error;
            result.m_nErrorCode = kInternalError;
            result.m_strError = "Internal error: the message could not be read";
        }
        std::lock_guard<std::mutex> lock(pShared->mutex);
        if (result.eKind == SReadResult::message)
        {
            const nlohmann::json& message = result.m_Message;
            const std::string strMethod = message.value("method", "");
            if (strMethod == "$/cancelRequest")
            {
                // A cancelled request still waiting is answered as
                // cancelled; the running one is told to stop; one already
                // answered is passed over.
                const nlohmann::json& id = Member(Member(message, "params"), "id");
                if (id.is_null())
                    continue;
                for (SReadResult& item : pShared->items)
                    if (item.eKind == SReadResult::message && item.m_Message.contains("method") &&
                        item.m_Message.value("id", nlohmann::json()) == id)
                    {
                        item.eKind = SReadResult::error;
                        item.m_nErrorCode = kRequestCancelled;
                        item.m_strError = "The request was cancelled";
                        item.m_Id = id;
                    }
                if (pShared->runningId == id)
                    pShared->nStop = kRequestCancelled;
                continue;
            }
            // An edit or a close makes the running answer about its
            // document stale.
            if ((strMethod == "textDocument/didChange" || strMethod == "textDocument/didClose") &&
                !pShared->strRunningUri.empty())
            {
                const nlohmann::json& uri = Member(Member(Member(message, "params"), "textDocument"), "uri");
                if (uri.is_string() && uri.get_ref<const std::string&>() == pShared->strRunningUri)
                    pShared->nStop = kContentModified;
            }
        }
        const bool bEnd = result.eKind == SReadResult::end;
        if (bEnd)
            pShared->bEnded = true;
        else
            pShared->items.push_back(std::move(result));
        pShared->wake.notify_one();
        if (bEnd)
            return;
    }
}

bool CLspInbox::Next(SReadResult& item)
{
    std::unique_lock<std::mutex> lock(m_pShared->mutex);
    m_pShared->wake.wait(lock, [this] { return !m_pShared->items.empty() || m_pShared->bEnded; });
    if (m_pShared->items.empty())
        return false;
    item = std::move(m_pShared->items.front());
    m_pShared->items.pop_front();
    // From here on the request is the running one: a cancel read before
    // its answer begins stops it, instead of finding it in neither the
    // queue nor the running place.
    m_pShared->runningId = nullptr;
    m_pShared->strRunningUri.clear();
    m_pShared->nStop = 0;
    if (item.eKind == SReadResult::message && item.m_Message.contains("method"))
        m_pShared->runningId = item.m_Message.value("id", nlohmann::json());
    return true;
}

void CLspInbox::BeginRequest(const nlohmann::json& id, const std::string& strUri)
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    // A cancel of this request read since Next handed it on still holds.
    if (m_pShared->runningId != id)
    {
        m_pShared->runningId = id;
        m_pShared->nStop = 0;
    }
    m_pShared->strRunningUri = strUri;
    // An edit of the document may already wait in the queue: the answer
    // would be stale the moment it is written.
    for (const SReadResult& item : m_pShared->items)
        if (item.eKind == SReadResult::message && !strUri.empty())
        {
            const std::string strMethod = item.m_Message.value("method", "");
            if (strMethod != "textDocument/didChange" && strMethod != "textDocument/didClose")
                continue;
            const nlohmann::json& uri = Member(Member(Member(item.m_Message, "params"), "textDocument"), "uri");
            if (uri.is_string() && uri.get_ref<const std::string&>() == strUri)
                m_pShared->nStop = kContentModified;
        }
}

void CLspInbox::EndRequest()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    m_pShared->runningId = nullptr;
    m_pShared->strRunningUri.clear();
    m_pShared->nStop = 0;
}
