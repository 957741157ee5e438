#pragma once
// The situations the file tests set up that the system decides: a file
// another program holds, a read-only file, a full disk, another user,
// a FIFO, a file time set exactly, a write in a second process. Each has
// its POSIX form and, where Windows has the same situation, its Windows
// one; where Windows has none, the k... reason is set and the test skips
// with it (SKIP_WITHOUT). Paths are the system's bytes: UTF-8 on Windows.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Why this system lacks a situation, or null where it has it.
extern const char* const kWithoutFifos;
extern const char* const kWithoutSockets;
extern const char* const kWithoutDevicePaths;          // /dev/zero and its kind
extern const char* const kWithoutFileSizeLimit;
extern const char* const kWithoutOtherUsers;           // root, other users, owners and modes
extern const char* const kWithoutFolderRefusingNewFiles;
extern const char* const kWithoutNamesNotUtf8;
extern const char* const kWithoutSymbolicLinks;
extern const char* const kWithoutSignals;              // a second process killed or signalled
extern const char* const kWithoutHeldFiles;            // a file opened without sharing

// Windows has one state folder, %LOCALAPPDATA%'s, and no places after it.
extern const char* const kWithoutFallbackStatePlaces;
// Windows names cannot hold a line break.
extern const char* const kWithoutLineBreaksInNames;

#define SKIP_WITHOUT(pszWhy)     \
    do                           \
    {                            \
        if (pszWhy)              \
            QSKIP(pszWhy);       \
    } while (false)

// The variable that names the folder the program's state folder goes
// into: XDG_STATE_HOME on POSIX, LOCALAPPDATA on Windows.
extern const char* const kStateHomeVariable;
// Points the state folder into the folder given (in the system's form).
void SetStateHome(const QString& strFolder);

// Whether anything is at the path, a link that leads nowhere included.
bool PathExists(const QByteArray& path);
// Whether the program's process catches the signals that end it (POSIX).
bool CatchesEndSignals(qint64 nPid);
// Ends the session for the process's windows, as a log-off does:
// WM_QUERYENDSESSION, then WM_ENDSESSION (Windows only).
bool EndSessionOf(qint64 nPid);
extern const char* const kWithoutSessionEnd;
// The signal no program can catch (POSIX; 0 on Windows).
extern const int kKillSignal;
// Sends the process a signal (POSIX).
bool SendSignal(qint64 nPid, int nSignal);

// A file's bytes, "(missing)" when it cannot be opened.
QByteArray ReadNative(const QByteArray& path);
bool WriteNative(const QByteArray& path, const QByteArray& bytes);
// Every name in the folder but "." and "..", hidden ones included, sorted.
QList<QByteArray> EntriesOf(const QByteArray& folder);

// The reason the file layer gives for an error number, as the window shows it.
QString ReasonFor(int nError);
// The reason given for a file its owner made read-only.
QString ReadOnlyReason();

// Read-only for everyone: mode 0444 on POSIX, the read-only attribute on Windows.
bool MakeReadOnly(const QString& strPath);
// The finest step of a file's modification time: 1 ns on POSIX, 100 ns on Windows.
constexpr long kFileTimeStep =
#ifdef _WIN32
    100;
#else
    1;
#endif
// Sets the file's modification time exactly (to a kFileTimeStep).
bool SetModified(const QByteArray& path, qint64 nSeconds, long nNanoseconds);
// A FIFO at the path (POSIX only).
bool MakeFifo(const QByteArray& path);

// A file another program holds open while this lives, sharing nothing with
// others (Windows' share mode 0) or only deletion. POSIX has no such hold.
class CHeldFile
{
public:
    explicit CHeldFile(const QByteArray& path, bool bShareDelete = false);
    ~CHeldFile();
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;
    bool IsHeld() const { return m_pHandle != nullptr; }

private:
    void* m_pHandle = nullptr;
};

// A file held as a live writer holds its temporary file while this lives:
// an flock on POSIX, an open not shared for deletion on Windows.
class CHeldLikeAWriter
{
public:
    explicit CHeldLikeAWriter(const QByteArray& path);
    ~CHeldLikeAWriter();
    CHeldLikeAWriter(const CHeldLikeAWriter&) = delete;
    CHeldLikeAWriter& operator=(const CHeldLikeAWriter&) = delete;
    bool IsHeld() const { return m_bHeld; }

private:
    void* m_pHandle = nullptr;
    int m_fd = -1;
    bool m_bHeld = false;
};

// Root passes every permission check: while this lives, a process run by
// root acts as the user nobody. The real user stays root, which lets the
// destructor switch back even after a failed check. On Windows nothing is
// switched: the read-only attribute binds every user.
class CAsNobody
{
public:
    CAsNobody();
    ~CAsNobody();
    CAsNobody(const CAsNobody&) = delete;
    CAsNobody& operator=(const CAsNobody&) = delete;
    bool PermissionsCount() const;

private:
    bool m_bSwitched = false;
};

// While this lives, a file this process writes cannot grow past nBytes, as
// on a full disk. The signal the limit raises is ignored: the write fails.
// Windows has no such limit: IsFull is false there.
class CFullDisk
{
public:
    explicit CFullDisk(long long nBytes, bool bSignalIgnored = true);
    ~CFullDisk();
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;
    bool IsFull() const { return m_bSet; }

private:
    void (*m_pPreviousHandler)(int) = nullptr;
    unsigned long long m_nPrevious[2] = {};
    bool m_bSet = false;
};

// Writes bytes over the file at path with WriteFileWhole in a process of
// its own, and ends that process as a kill does once the file's first byte
// is no longer cOld: a save cut short. POSIX forks and sends SIGKILL;
// Windows runs this test program again (RunWriterChild) and terminates it.
// True when the writer was ended so; strWhat says what happened.
bool KillWriterPartWay(const QByteArray& path, const QByteArray& bytes, char cOld, QString& strWhat);
// Called first in main: the writer of KillWriterPartWay when this process
// is one (its status then), -1 when it is not.
int RunWriterChild(int argc, char** argv);

// What a child process of RunChild did.
struct SChild
{
    int nStatus = 0;
    QByteArray output;      // what work returned

    bool Exited() const;
    bool EndedBy(int nSignal) const;
    QString Describe() const;
};

// Runs work in a child process, as the user nUser where this test runs as
// root (as itself otherwise); what work returns comes back in output. An
// alarm ends a child that hangs. Windows has no fork: work runs in this
// process there, as this user.
SChild RunChild(unsigned nUser, const std::function<QByteArray()>& work);

// The system's mode bits (POSIX); Windows has no modes, and nothing is
// changed there.
bool ChangeMode(const QString& strPath, unsigned nMode);
bool ChangeMode(const QByteArray& path, unsigned nMode);
// The permission bits of a path (0 on Windows).
unsigned ModeOf(const QByteArray& path);
// Whether this test runs as root, whom no permission stops (never on Windows).
bool RunsAsRoot();
// Gives the file to another user (POSIX, as root); its owner's id.
bool GiveToUser(const QByteArray& path, unsigned nUser);
unsigned OwnerOf(const QByteArray& path);
// A second name for an existing file.
bool MakeHardLink(const QByteArray& existing, const QByteArray& path);
bool IsSymbolicLink(const QByteArray& path);
// Removes everything in the folder, folders a test locked and names that
// are not UTF-8 included, and leaves the folder.
void RemoveEverythingIn(const QByteArray& folder);

// Opens the FIFO for writing and closes it after a few seconds, which ends
// an open or a read that waits for a writer: a test that would hang fails.
class CFifoRescue
{
public:
    explicit CFifoRescue(const QString& strPath);
    ~CFifoRescue();
    CFifoRescue(const CFifoRescue&) = delete;
    CFifoRescue& operator=(const CFifoRescue&) = delete;
    bool Rescued() const;

private:
    struct SState;
    SState* m_pState;
};

// Sends this process nSignal from a thread of its own once the file's first
// byte is no longer cOld, that is in the middle of a write over it; it
// stops looking when this goes. POSIX only.
class CSignalWhenWritten
{
public:
    CSignalWhenWritten(const QByteArray& path, char cOld, int nSignal);
    ~CSignalWhenWritten();
    CSignalWhenWritten(const CSignalWhenWritten&) = delete;
    CSignalWhenWritten& operator=(const CSignalWhenWritten&) = delete;

private:
    struct SState;
    SState* m_pState;
};

// The separator of the paths the system gives, and a path in that form
// ('\' for '/' on Windows).
constexpr char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif
QByteArray SystemForm(QByteArray path);
// A folder at the path, mode 0755 on POSIX.
bool MakeFolder(const QByteArray& path);
// Puts the file from in to's place in one rename, as a program saving
// through a temporary file does.
bool RenameOver(const QByteArray& from, const QByteArray& to);
// A symbolic link at the path to target (POSIX only).
bool MakeSymbolicLink(const QByteArray& target, const QByteArray& path);

// A socket bound to a path, closed (and its entry left) when this goes
// (POSIX only).
class CBoundSocket
{
public:
    explicit CBoundSocket(const QByteArray& path);
    ~CBoundSocket();
    CBoundSocket(const CBoundSocket&) = delete;
    CBoundSocket& operator=(const CBoundSocket&) = delete;
    bool IsBound() const { return m_bBound; }

private:
    int m_fd = -1;
    bool m_bBound = false;
};
