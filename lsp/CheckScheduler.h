#pragma once
// Checks the open documents on a thread of its own, a pause after their
// last change, and keeps each document's newest analysis for the requests:
// a version is analysed once, by whichever comes first, the check or a
// request. A check whose document has a newer text meanwhile stops as soon
// as it can, and is not published. The core (the check flows) is entered
// by one thread at a time.

#include "Analysis.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CCheckScheduler
{
public:
    // Publish gets each finished check that is still the document's newest;
    // Fail the document's URI and the reason a check failed. Both are called
    // on the checking thread.
    using PublishFunction = std::function<void(const CDocumentAnalysis&)>;
    using FailFunction = std::function<void(const std::string&, const std::string&)>;

    CCheckScheduler(PublishFunction publish, FailFunction fail);
    ~CCheckScheduler();
    CCheckScheduler(const CCheckScheduler&) = delete;
    CCheckScheduler& operator=(const CCheckScheduler&) = delete;

    void Start();
    // Ends the checking thread; checks still waiting are dropped.
    void Stop();

    // Checks this text of the document after the pause, in place of any
    // older one waiting or running.
    void Schedule(std::shared_ptr<const CLspDocument> pDocument, std::chrono::milliseconds pause);
    // Forgets the document: nothing more is published for it.
    void Forget(const std::string& strUri);

    // The analysis of exactly this text of the document: the one kept, or
    // one made now on the calling thread (and kept).
    std::shared_ptr<const CDocumentAnalysis> AnalysisOf(const std::shared_ptr<const CLspDocument>& pDocument,
                                                        const CStopToken& stop);
    // What the requests that read only the text need: the checked analysis
    // once it is made, else the text's alone (made on the calling thread
    // and kept until the check's is), never waiting for a check.
    std::shared_ptr<const CDocumentAnalysis> TextAnalysisOf(const std::shared_ptr<const CLspDocument>& pDocument,
                                                            const CStopToken& stop);

private:
    struct SJob
    {
        std::shared_ptr<const CLspDocument> pDocument;
        std::chrono::steady_clock::time_point due;
    };
    void Loop();
    std::shared_ptr<const CDocumentAnalysis> Kept(const CLspDocument* pDocument);
    // Keeps the check's analysis of the newest text, in place of the text's alone.
    void Keep(const std::string& strUri, std::shared_ptr<const CDocumentAnalysis> pAnalysis);

    PublishFunction m_Publish;
    FailFunction m_Fail;

    // Held by whoever runs the core.
    std::mutex m_CoreMutex;

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::map<std::string, SJob> m_Pending;
    // Each open document's newest text, and its analysis once made.
    std::map<std::string, std::shared_ptr<const CLspDocument>> m_Latest;
    std::map<std::string, std::shared_ptr<const CDocumentAnalysis>> m_Analyses;
    // The analysis of the newest text alone, while its check is not made.
    std::map<std::string, std::shared_ptr<const CDocumentAnalysis>> m_TextAnalyses;
    // The document the running check reads, and the flag that stops it.
    std::string m_strRunningUri;
    std::atomic<int> m_nStopRunning{0};
    bool m_bStop = false;
    std::thread m_Thread;
};
