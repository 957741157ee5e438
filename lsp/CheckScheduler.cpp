/*
 * Runs document checks on one background thread and lets request threads make or fetch the same
 * analyses. Schedule files the newest text with a due time; Loop takes the job due first, analyses
 * it and publishes the result if that text is still the one in m_Latest. m_Mutex guards the maps
 * and the running state and is let go during an analysis, so edits get through. Where both mutexes
 * are held, m_CoreMutex is taken first; the reverse order could deadlock.
 */
#include "CheckScheduler.h"

#include "FreeMemory.h"
#include "Inbox.h"

CCheckScheduler::CCheckScheduler(PublishFunction publish, FailFunction fail)
    : m_Publish(std::move(publish)), m_Fail(std::move(fail))
{
}

CCheckScheduler::~CCheckScheduler()
{
    // A std::thread destroyed while joinable ends the program, so the loop must be joined before
    // the members go.
    Stop();
}

// For one call only: assigning over a joinable thread ends the program, and after Stop the loop
// would return at once, since m_bStop stays set.
void CCheckScheduler::Start()
{
    m_Thread = std::thread(&CCheckScheduler::Loop, this);
}

void CCheckScheduler::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
        m_Pending.clear();
        m_nStopRunning = kContentModified;
    }
    m_Wake.notify_one();
    // A thread cannot join itself: on the checking thread, only the flags are set and the loop
    // ends at its next test.
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
        m_Thread.join();
}

void CCheckScheduler::Schedule(std::shared_ptr<const CLspDocument> pDocument, std::chrono::milliseconds pause)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bStop)
        return;
    const std::string& strUri = pDocument->Uri();
    // Only a check of this same document is stopped; one of another document runs on.
    if (m_strRunningUri == strUri)
        m_nStopRunning = kContentModified;
    m_Latest[strUri] = pDocument;
    // The older text's analysis is of no more use, and may be large.
    m_Analyses.erase(strUri);
    m_TextAnalyses.erase(strUri);
    // Replacing the job restarts the pause: with a pause of 300 ms, edits at 0, 100 and 200 ms
    // give one check, due at 500 ms.
    m_Pending[strUri] = {std::move(pDocument), std::chrono::steady_clock::now() + pause};
    m_Wake.notify_one();
}

void CCheckScheduler::Forget(const std::string& strUri)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.erase(strUri);
    // A check or request still at work finds no entry here when it ends, and so does not put its
    // analysis back.
    m_Latest.erase(strUri);
    m_Analyses.erase(strUri);
    m_TextAnalyses.erase(strUri);
    if (m_strRunningUri == strUri)
        m_nStopRunning = kContentModified;
}

// The caller holds m_Mutex. Texts are told apart by the document's address, which cannot be reused
// while the kept analysis owns that document.
std::shared_ptr<const CDocumentAnalysis> CCheckScheduler::Kept(const CLspDocument* pDocument)
{
    const auto it = m_Analyses.find(pDocument->Uri());
    if (it != m_Analyses.end() && &it->second->Document() == pDocument)
        return it->second;
    return nullptr;
}

void CCheckScheduler::Keep(const std::string& strUri, std::shared_ptr<const CDocumentAnalysis> pAnalysis)
{
    m_TextAnalyses.erase(strUri);
    m_Analyses[strUri] = std::move(pAnalysis);
}

std::shared_ptr<const CDocumentAnalysis> CCheckScheduler::TextAnalysisOf(
    const std::shared_ptr<const CLspDocument>& pDocument, const CStopToken& stop)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (auto pKept = Kept(pDocument.get()))
            return pKept;
        const auto it = m_TextAnalyses.find(pDocument->Uri());
        if (it != m_TextAnalyses.end() && &it->second->Document() == pDocument.get())
            return it->second;
    }
    // The line scanner keeps its state in its own objects: no need of the core.
    auto pAnalysis = CDocumentAnalysis::AnalyseText(pDocument, stop);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (auto pKept = Kept(pDocument.get()))
        return pKept; // the check ended meanwhile
    // The text may have been replaced or closed while the lock was open; the caller still gets its
    // analysis, but a stale one is not stored.
    const auto itLatest = m_Latest.find(pDocument->Uri());
    if (itLatest != m_Latest.end() && itLatest->second == pDocument)
        m_TextAnalyses[pDocument->Uri()] = pAnalysis;
    return pAnalysis;
}

std::shared_ptr<const CDocumentAnalysis> CCheckScheduler::AnalysisOf(
    const std::shared_ptr<const CLspDocument>& pDocument, const CStopToken& stop)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (auto pKept = Kept(pDocument.get()))
            return pKept;
    }
    // A check of this very text may be running: it is waited for, not done
    // twice.
    std::lock_guard<std::mutex> core(m_CoreMutex);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (auto pKept = Kept(pDocument.get()))
            return pKept;
    }
    auto pAnalysis = CDocumentAnalysis::Analyse(pDocument, stop);
    // Stored while m_CoreMutex is still held, so that a thread waiting for the core finds it at
    // its second look.
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto itLatest = m_Latest.find(pDocument->Uri());
    if (itLatest != m_Latest.end() && itLatest->second == pDocument)
        Keep(pDocument->Uri(), pAnalysis);
    return pAnalysis;
}

void CCheckScheduler::Loop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_bStop)
    {
        if (m_Pending.empty())
        {
            // A wake without cause does no harm: the loop tests everything again.
            m_Wake.wait(lock);
            continue;
        }
        auto itFirst = m_Pending.begin();
        for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it)
            if (it->second.due < itFirst->second.due)
                itFirst = it;
        if (itFirst->second.due > std::chrono::steady_clock::now())
        {
            m_Wake.wait_until(lock, itFirst->second.due);
            continue;
        }
        const std::shared_ptr<const CLspDocument> pDocument = std::move(itFirst->second.pDocument);
        m_Pending.erase(itFirst);
        const std::string strUri = pDocument->Uri();
        // Set under the same lock that took the job: an earlier Schedule has replaced the job, a
        // later one sees this URI and raises the flag.
        m_strRunningUri = strUri;
        m_nStopRunning = 0;
        // A request may have analysed this text already; the check is then skipped, but the result
        // is still published.
        std::shared_ptr<const CDocumentAnalysis> pAnalysis = Kept(pDocument.get());
        lock.unlock();
        std::string strFailure;
        bool bStopped = false;
        if (!pAnalysis)
        {
            try
            {
                std::lock_guard<std::mutex> core(m_CoreMutex);
                lock.lock();
                pAnalysis = Kept(pDocument.get());
                lock.unlock();
                if (!pAnalysis)
                {
                    pAnalysis = CDocumentAnalysis::Analyse(pDocument, CStopToken(&m_nStopRunning));
                    // Kept before the core is let go: a request waiting for
                    // it finds this analysis and does not make another.
                    lock.lock();
                    const auto itLatest = m_Latest.find(strUri);
                    if (itLatest != m_Latest.end() && itLatest->second == pDocument)
                        Keep(strUri, pAnalysis);
                    lock.unlock();
                }
            }
            catch (const SStopped&)
            {
                bStopped = true;
            }
            catch (const std::exception& error)
            {
                strFailure = error.what();
            }
            // What the check built and let go (a large source's assembler
            // and its statements) goes back to the system.
            ReturnFreedMemory();
        }
        lock.lock();
        m_strRunningUri.clear();
        if (bStopped)
            continue;
        if (!strFailure.empty())
        {
            // Unlocked so that the function may call back into the scheduler.
            lock.unlock();
            m_Fail(strUri, strFailure);
            lock.lock();
            continue;
        }
        // A newer text or a close made it stale; the lock keeps a close
        // from coming between this test and the publishing.
        const auto itLatest = m_Latest.find(strUri);
        if (itLatest == m_Latest.end() || itLatest->second != pDocument)
            continue;
        Keep(strUri, pAnalysis);
        // Called with m_Mutex held, which is not recursive: the function must not call Schedule,
        // Forget or Stop, nor ask for an analysis here.
        m_Publish(*pAnalysis);
    }
}
