#pragma once
// The signals that end the program, and the one a file-size limit raises:
// how the window meets them. SIGTERM, SIGHUP and SIGINT come into the
// event loop (CEndSignals) and wait while a file is written
// (CHeldEndSignals); SIGXFSZ is ignored, so that a size limit is a write
// failure.
//
// Signals.cpp is the POSIX implementation, the one file of the window that
// handles signals; SignalsWindows.cpp the Windows one, where the session's
// end (WM_QUERYENDSESSION, WM_ENDSESSION) and a console's Ctrl+C, Ctrl+Break
// and close take their place.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// From now on a write past a file-size limit fails with EFBIG, which the
// write reports, instead of ending the program.
void IgnoreFileSizeSignal();

// Puts /dev/null in the place of any of standard input, output and error
// that the program was started without, before anything else opens a file
// or a connection: otherwise the first one opened (the display's
// connection, a file being saved) takes the number, and what is written
// to standard error (the toolkit's warnings) goes into it. Nothing to do
// where the system has no such numbers.
void OpenClosedStandardDescriptors();

// For its lifetime SIGTERM, SIGINT and SIGHUP wait, in every thread: a
// signal that comes is acted on (as the program's disposition says) once
// it ends. A SIGXFSZ raised meanwhile is dropped. One exists at a time;
// another waits for it.
class CHeldEndSignals
{
public:
    CHeldEndSignals();
    ~CHeldEndSignals();
    CHeldEndSignals(const CHeldEndSignals&) = delete;
    CHeldEndSignals& operator=(const CHeldEndSignals&) = delete;

private:
    struct SHeld;
    std::unique_ptr<SHeld> m_pHeld;
};

// SIGTERM, SIGHUP and SIGINT, brought into the event loop: the handler only
// writes the signal's number into a pipe, and the loop calls onEnd. A
// second signal before the program has ended ends it at once. Only one may
// exist at a time.
class CEndSignals : public QObject
{
    Q_OBJECT
public:
    explicit CEndSignals(std::function<void()> onEnd);
    ~CEndSignals() override;

private:
    void OnReadable();

    std::function<void()> m_onEnd;
    int m_nPipe[2] = {-1, -1};
    QSocketNotifier* m_pNotifier = nullptr;
    // What a system without signals watches instead; nothing on POSIX.
    struct SNative;
    std::unique_ptr<SNative> m_pNative;
};
