// The POSIX implementation of Signals.h (SignalsWindows.cpp is the
// Windows one).

#include "Signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void OpenClosedStandardDescriptors()
{
    // In order, so that each one opened takes the lowest free number: the
    // one being filled.
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int nNull = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
        if (nNull >= 0 && nNull != fd)
        {
            ::dup2(nNull, fd);
            ::close(nNull);
        }
    }
}

namespace
{
// The signals that end the program and can be caught. While a file is
// written they wait; SIGXFSZ, which a file-size limit raises at the failing
// write, waits too and is then dropped: the failure is reported instead.
constexpr int kStops[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kStopCount = sizeof kStops / sizeof kStops[0];

// Set by the stand-in handler below; only touched under the holder's mutex
// and from that handler.
volatile std::sig_atomic_t g_bStopArrived[kStopCount];

extern "C" void NoteStop(int nSignal)
{
    for (int n = 0; n < kStopCount; ++n)
        if (kStops[n] == nSignal)
            g_bStopArrived[n] = 1;
}

// The dispositions are the process's: one holder at a time changes them.
std::mutex& HolderMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

// Blocking the signals in this thread is not enough: the kernel hands a
// signal sent to the process to any thread that does not block it (Qt has
// several), where the default action, or the program's own handler, would
// end the process in the middle of the write. So for the time of the write
// each such signal gets a handler that only notes it; once the write is
// over the program's disposition is put back and the signal raised again
// in this thread, to act as soon as the mask is restored. SIG_IGN stays.
struct CHeldEndSignals::SHeld
{
    SHeld() : m_Lock(HolderMutex())
    {
        sigset_t held;
        sigemptyset(&held);
        for (int nSignal : kStops)
            sigaddset(&held, nSignal);
        sigaddset(&held, SIGXFSZ);
        sigset_t pending;
        m_bSizeSignalWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
        pthread_sigmask(SIG_BLOCK, &held, &m_Previous);
        for (int n = 0; n < kStopCount; ++n)
        {
            g_bStopArrived[n] = 0;
            m_bStandIn[n] = false;
            if (::sigaction(kStops[n], nullptr, &m_Disposition[n]) != 0 ||
                (!(m_Disposition[n].sa_flags & SA_SIGINFO) && m_Disposition[n].sa_handler == SIG_IGN))
                continue;
            struct sigaction standIn = {};
            standIn.sa_handler = NoteStop;
            sigfillset(&standIn.sa_mask);
            standIn.sa_flags = SA_RESTART;
            m_bStandIn[n] = ::sigaction(kStops[n], &standIn, nullptr) == 0;
        }
    }
    ~SHeld()
    {
        sigset_t pending;
        if (!m_bSizeSignalWasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1)
        {
            sigset_t size;
            sigemptyset(&size);
            sigaddset(&size, SIGXFSZ);
            const struct timespec now = {0, 0};
            while (::sigtimedwait(&size, nullptr, &now) < 0 && errno == EINTR)
                ;
        }
        for (int n = 0; n < kStopCount; ++n)
        {
            if (!m_bStandIn[n])
                continue;
            ::sigaction(kStops[n], &m_Disposition[n], nullptr);
            // Still blocked here: it acts when the mask is put back below.
            if (g_bStopArrived[n])
                pthread_kill(pthread_self(), kStops[n]);
        }
        pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
    }
    SHeld(const SHeld&) = delete;
    SHeld& operator=(const SHeld&) = delete;

    std::lock_guard<std::mutex> m_Lock;
    sigset_t m_Previous;
    bool m_bSizeSignalWasPending;
    struct sigaction m_Disposition[kStopCount];
    bool m_bStandIn[kStopCount];
};

CHeldEndSignals::CHeldEndSignals() : m_pHeld(std::make_unique<SHeld>())
{
}

CHeldEndSignals::~CHeldEndSignals() = default;

namespace
{
// The pipe's writing end, for the signal handler, which can be given
// nothing else; -1 while no CEndSignals exists.
volatile std::sig_atomic_t s_nSignalPipe = -1;
volatile std::sig_atomic_t s_nEndSignals = 0;

extern "C" void OnEndSignal(int nSignal)
{
    // A second signal while the first is being handled ends the program at
    // once, as if it had never been caught.
    if (s_nEndSignals++ > 0)
    {
        std::signal(nSignal, SIG_DFL);
        std::raise(nSignal);
        return;
    }
    const int nSavedError = errno;
    const char cSignal = static_cast<char>(nSignal);
    if (s_nSignalPipe >= 0)
        [[maybe_unused]] const ssize_t n = ::write(s_nSignalPipe, &cSignal, 1);
    errno = nSavedError;
}

const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
} // namespace

struct CEndSignals::SNative
{
};

CEndSignals::CEndSignals(std::function<void()> onEnd) : m_onEnd(std::move(onEnd))
{
    if (::pipe2(m_nPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        std::perror("quorvel: signals");
        return;
    }
    m_pNotifier = new QSocketNotifier(m_nPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CEndSignals::OnReadable);
    s_nEndSignals = 0;
    s_nSignalPipe = m_nPipe[1];
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int nSignal : kEndSignals)
        ::sigaction(nSignal, &action, nullptr);
}

CEndSignals::~CEndSignals()
{
    for (const int nSignal : kEndSignals)
        std::signal(nSignal, SIG_DFL);
    s_nSignalPipe = -1;
    for (const int fd : m_nPipe)
    {
        if (fd >= 0)
            ::close(fd);
    }
}

void CEndSignals::OnReadable()
{
    char buffer[64];
    while (::read(m_nPipe[0], buffer, sizeof buffer) > 0)
    {
    }
    m_pNotifier->setEnabled(false);
    if (m_onEnd)
        m_onEnd();
}
