// The Windows implementation of Signals.h.
//
// Windows has no signals to catch. What ends the program from outside is
// the session's end, which comes to the windows as WM_QUERYENDSESSION and
// then WM_ENDSESSION, and, when the program has a console, its Ctrl+C,
// Ctrl+Break and close, which come to a console control handler on a
// thread of their own. The session's end runs onEnd inside WM_ENDSESSION,
// before the window answers: once it has answered the process may be ended
// at any moment. A console event is handed to the event loop, and its
// thread waits for onEnd to be over, as the process ends when it returns.

#include "Signals.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <mutex>

#include <windows.h>

void IgnoreFileSizeSignal()
{
    // A file-size limit is only an error on Windows.
}

void OpenClosedStandardDescriptors()
{
    // A window program has no standard descriptors to fill.
}

namespace
{
// How many writes hold the console's events back; the handler waits while
// one does. The session's end comes on the thread that writes, so it can
// only come between writes.
std::mutex g_HeldMutex;
std::condition_variable g_HeldOver;
int g_nHeld = 0;

// The one CEndSignals, for the console handler; null while none exists.
CEndSignals* g_pEndSignals = nullptr;
// Set when onEnd has run; the console handler waits for it.
HANDLE g_hEnded = nullptr;
LONG volatile g_nEnds = 0;
} // namespace

struct CHeldEndSignals::SHeld
{
};

CHeldEndSignals::CHeldEndSignals()
{
    const std::lock_guard<std::mutex> lock(g_HeldMutex);
    ++g_nHeld;
}

CHeldEndSignals::~CHeldEndSignals()
{
    {
        const std::lock_guard<std::mutex> lock(g_HeldMutex);
        --g_nHeld;
    }
    g_HeldOver.notify_all();
}

struct CEndSignals::SNative : QAbstractNativeEventFilter
{
    explicit SNative(CEndSignals& owner) : m_Owner(owner) {}

    // Both messages are answered here, so that the framework's own handling
    // (which would close the window and ask about unsaved changes) never
    // runs: the unsaved text goes into its recovery copy instead.
    bool nativeEventFilter(const QByteArray&, void* pMessage, qintptr* pResult) override
    {
        const MSG* pMsg = static_cast<const MSG*>(pMessage);
        if (pMsg->message == WM_QUERYENDSESSION)
        {
            // The session may still go on (another program can refuse):
            // nothing ends yet.
            *pResult = TRUE;
            return true;
        }
        if (pMsg->message == WM_ENDSESSION)
        {
            if (pMsg->wParam)
                m_Owner.OnReadable();
            *pResult = 0;
            return true;
        }
        return false;
    }

    static BOOL WINAPI OnConsoleEvent(DWORD nEvent);

    CEndSignals& m_Owner;
};

// A console's events: handed to the event loop, once no write holds them.
BOOL WINAPI CEndSignals::SNative::OnConsoleEvent(DWORD nEvent)
{
    switch (nEvent)
    {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // A second event while the first is handled ends the program at once,
    // through the next handler (the system's).
    CEndSignals* pEndSignals = g_pEndSignals;
    if (InterlockedIncrement(&g_nEnds) > 1 || pEndSignals == nullptr)
        return FALSE;
    {
        std::unique_lock<std::mutex> lock(g_HeldMutex);
        g_HeldOver.wait(lock, [] { return g_nHeld == 0; });
    }
    QMetaObject::invokeMethod(pEndSignals, [pEndSignals] { pEndSignals->OnReadable(); }, Qt::QueuedConnection);
    // The system ends the process when a close, log-off or shut-down
    // handler returns, and gives it a few seconds at most.
    WaitForSingleObject(g_hEnded, 5000);
    return TRUE;
}

CEndSignals::CEndSignals(std::function<void()> onEnd) : m_onEnd(std::move(onEnd))
{
    m_pNative = std::make_unique<SNative>(*this);
    QCoreApplication::instance()->installNativeEventFilter(m_pNative.get());
    g_nEnds = 0;
    g_hEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_pEndSignals = this;
    SetConsoleCtrlHandler(SNative::OnConsoleEvent, TRUE);
}

CEndSignals::~CEndSignals()
{
    SetConsoleCtrlHandler(SNative::OnConsoleEvent, FALSE);
    g_pEndSignals = nullptr;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_pNative.get());
    if (g_hEnded)
        SetEvent(g_hEnded);
}

// Runs onEnd once, on the event loop's thread.
void CEndSignals::OnReadable()
{
    if (m_onEnd)
    {
        const std::function<void()> onEnd = std::move(m_onEnd);
        m_onEnd = nullptr;
        onEnd();
    }
    if (g_hEnded)
        SetEvent(g_hEnded);
}
