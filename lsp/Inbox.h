#pragma once
// The client's messages as they arrive: a thread of its own reads them
// from the input and queues them for the thread that answers them. It also
// stops work that became useless: a request still waiting that the client
// cancels is answered as cancelled without being run, and the request
// running is told to stop when it is cancelled ($/cancelRequest) or when
// an edit or a close of its document arrives.

#include "MessageReader.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// The error a request stopped by an edit of its document is answered with.
constexpr int kContentModified = -32801;

class CLspInbox
{
public:
    // Starts the reading thread. The input must outlive the process's
    // reading thread: the server may end (at exit) while that thread still
    // waits for input; it ends with the process.
    void Start(CByteSource& input);
    // The next message or read error; false at the end of the input.
    bool Next(SReadResult& item);

    // The request being answered, and the document it is about (empty for
    // none), for the reading thread to stop it; End when it is answered.
    void BeginRequest(const nlohmann::json& id, const std::string& strUri);
    void EndRequest();
    // Nonzero once the running request is to stop: the error to answer.
    const std::atomic<int>* StopCode() const { return &m_pShared->nStop; }

private:
    // Shared with the reading thread, which may outlive the inbox.
    struct SShared
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<SReadResult> items;
        bool bEnded = false;
        nlohmann::json runningId;
        std::string strRunningUri;
        std::atomic<int> nStop{0};
    };
    static void ReadLoop(std::shared_ptr<SShared> pShared, CByteSource& input);

    std::shared_ptr<SShared> m_pShared = std::make_shared<SShared>();
};
