/*
 * Sets up and inspects the file situations that the tests need, with one set of definitions for
 * Windows and one for POSIX, chosen by _WIN32. Where a system lacks a situation, its functions do
 * nothing or return a fixed value, and a kWithout constant holds the reason to skip; it is null
 * where the situation can be made. Paths are byte arrays: raw bytes on POSIX, UTF-8 on Windows.
 * Several classes hold a situation while they live and end it in their destructor.
 * KillWriterPartWay builds on the others: POSIX forks through RunChild, while Windows starts the
 * same program again with kWriterSwitch, which has to reach RunWriterChild.
 */
#include "FileSituations.h"

#include "files/FileAccess.h"
#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include "files/WidePath.h"

#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32
const char* const kWithoutFifos = "Windows has no FIFOs in its folders";
const char* const kWithoutSockets = "Windows has no sockets in its folders";
const char* const kWithoutDevicePaths = "Windows has no /dev";
const char* const kWithoutFileSizeLimit = "Windows has no file-size limit of a process to make a write fail part way";
const char* const kWithoutOtherUsers = "Windows has no root, modes or owners to give a file to another user";
const char* const kWithoutFolderRefusingNewFiles =
    "a folder's read-only attribute does not keep Windows from making files in it";
const char* const kWithoutNamesNotUtf8 = "a name that is not UTF-8 cannot exist on Windows, whose names are UTF-16";
const char* const kWithoutSymbolicLinks = "symbolic links need a privilege on Windows";
const char* const kWithoutSignals = "Windows has no fork and no signals to end a process part way";
// Null on this side: share modes let another program's open keep a file from being written.
const char* const kWithoutHeldFiles = nullptr;
const char kWriterSwitch[] = "--write-whole";
const char* const kWithoutSessionEnd = nullptr;
const char* const kWithoutFallbackStatePlaces = "Windows has one state folder, %LOCALAPPDATA%'s, and no places after it";
const char* const kWithoutLineBreaksInNames = "Windows names cannot hold a line break";
const char* const kStateHomeVariable = "LOCALAPPDATA";
const int kKillSignal = 0;
#else
const char* const kWithoutFifos = nullptr;
const char* const kWithoutSockets = nullptr;
const char* const kWithoutDevicePaths = nullptr;
const char* const kWithoutFileSizeLimit = nullptr;
const char* const kWithoutOtherUsers = nullptr;
const char* const kWithoutFolderRefusingNewFiles = nullptr;
const char* const kWithoutNamesNotUtf8 = nullptr;
const char* const kWithoutSymbolicLinks = nullptr;
const char* const kWithoutSignals = nullptr;
const char* const kWithoutHeldFiles = "POSIX has no share modes: another program's open never keeps a file from being written";
const char* const kWithoutFallbackStatePlaces = nullptr;
const char* const kWithoutLineBreaksInNames = nullptr;
const char* const kWithoutSessionEnd = "POSIX sends no session end to a program's windows: SIGHUP and SIGTERM stand for it";
const char* const kStateHomeVariable = "XDG_STATE_HOME";
const char kWriterSwitch[] = "--write-whole";
// SIGKILL cannot be caught or ignored, so the process gets no chance to tidy up.
const int kKillSignal = SIGKILL;
#endif

// Returns -1 when the arguments are not a writer's, 3 when the file was written and 4 when that
// failed. The content comes as a count and one character: "--write-whole path 5 x" writes "xxxxx".
// argc is 5 because it counts the program's name.
int RunWriterChild(int argc, char** argv)
{
    if (argc != 5 || std::strcmp(argv[1], kWriterSwitch) != 0)
        return -1;
    QString strReason;
    const QByteArray bytes(QByteArray(argv[3]).toLongLong(), argv[4][0]);
    return WriteFileWhole(QByteArray(argv[2]), bytes, strReason) == EWriteFailure::none ? 3 : 4;
}

void SetStateHome(const QString& strFolder)
{
    // Changes the environment of this process, so it also holds for children started afterwards.
    qputenv(kStateHomeVariable, QFile::encodeName(QDir::toNativeSeparators(strFolder)));
}

QString ReasonFor(int nError)
{
    return QString::fromStdString(FileErrorReason(nError));
}

// The reason a write to a file made by MakeReadOnly is expected to give: the two systems report
// different errors for it.
QString ReadOnlyReason()
{
#ifdef _WIN32
    return ReasonFor(kReadOnlyFile);
#else
    return ReasonFor(EACCES);
#endif
}

#ifdef _WIN32

QByteArray ReadNative(const QByteArray& path)
{
    QFile file(QString::fromUtf8(path));
    // Any failed open gives this text, which keeps a missing file apart from an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll();
}

bool WriteNative(const QByteArray& path, const QByteArray& bytes)
{
    QFile file(QString::fromUtf8(path));
    // Flushed here so that a failed write shows in the result instead of being lost when the file
    // closes.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QList<QByteArray> EntriesOf(const QByteArray& folder)
{
    QList<QByteArray> names;
    // Hidden and system entries are listed too, so a leftover file cannot escape a test that
    // compares the whole folder. The names are sorted below to make that comparison independent of
    // the listing order.
    for (const QString& strName : QDir(QString::fromUtf8(folder))
                                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names << strName.toUtf8();
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeReadOnly(const QString& strPath)
{
    const std::wstring strWide = WidePath(strPath.toStdString());
    const DWORD nAttributes = GetFileAttributesW(strWide.c_str());
    // The read-only bit is added to the attributes already there. The failure value has to be
    // ruled out first, since it would otherwise be written back as attributes.
    return nAttributes != INVALID_FILE_ATTRIBUTES && SetFileAttributesW(strWide.c_str(), nAttributes | FILE_ATTRIBUTE_READONLY);
}

bool SetModified(const QByteArray& path, qint64 nSeconds, long nNanoseconds)
{
    // Asks only for the right to change attributes and shares everything, so it works while others
    // have the file open. The backup flag is what lets CreateFileW open a folder as well.
    const HANDLE hFile = CreateFileW(WidePath(path.toStdString()).c_str(), FILE_WRITE_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    // 100 ns steps since 1601.
    const quint64 nTicks = quint64(nSeconds) * 10000000u + quint64(nNanoseconds) / 100u + 116444736000000000ull;
    FILETIME time;
    time.dwLowDateTime = DWORD(nTicks & 0xffffffffu);
    time.dwHighDateTime = DWORD(nTicks >> 32);
    // Sets the access and the write time; the null pointer leaves the creation time alone.
    const bool bSet = SetFileTime(hFile, nullptr, &time, &time) != 0;
    CloseHandle(hFile);
    return bSet;
}

bool MakeFifo(const QByteArray&)
{
    return false;
}

CHeldFile::CHeldFile(const QByteArray& path, bool bShareDelete)
{
    // With bShareDelete others may still delete or rename the file but not open it to read or
    // write; without it, no such open succeeds while this one lasts.
    const HANDLE hFile = CreateFileW(WidePath(path.toStdString()).c_str(), GENERIC_READ, bShareDelete ? FILE_SHARE_DELETE : 0,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The failure value of CreateFileW is not null, so it is kept out of the member; the
    // destructor can then simply test for null.
    if (hFile != INVALID_HANDLE_VALUE)
        m_pHandle = hFile;
}

CHeldFile::~CHeldFile()
{
    if (m_pHandle)
        CloseHandle(m_pHandle);
}

namespace
{
// The file's first byte, read through an open that lets every other open
// go on (a writer checks that it may replace the file).
char FirstByte(const QByteArray& path, char cNone)
{
    const HANDLE hFile = CreateFileW(WidePath(path.toStdString()).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return cNone;
    // An empty file or a failed read also gives cNone, so the caller takes a file that is cut to
    // nothing but not yet filled as unchanged.
    char cFirst = cNone;
    DWORD nRead = 0;
    if (!ReadFile(hFile, &cFirst, 1, &nRead, nullptr) || nRead != 1)
        cFirst = cNone;
    CloseHandle(hFile);
    return cFirst;
}
} // namespace

// The first byte of the new bytes must differ from cOld, as that difference is the sign that
// writing has begun. The child receives only their number and first character, so they should be
// one character repeated.
bool KillWriterPartWay(const QByteArray& path, const QByteArray& bytes, char cOld, QString& strWhat)
{
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Handed on by name, so that the child uses the state folder set through SetStateHome.
    environment.insert(QString::fromLatin1(kStateHomeVariable), QString::fromUtf8(qgetenv(kStateHomeVariable)));
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kWriterSwitch), QString::fromUtf8(path), QString::number(bytes.size()),
                  QString(QLatin1Char(bytes.isEmpty() ? 'x' : bytes[0]))});
    if (!writer.waitForStarted(30000))
    {
        strWhat = QStringLiteral("the writer did not start");
        return false;
    }
    bool bWritten = false;
    // Looks without a pause to catch the writer between its first byte and its end. The loop also
    // stops when the writer has ended or the tries run out.
    for (int nTry = 0; nTry < 300000 && writer.state() == QProcess::Running; ++nTry)
    {
        if (FirstByte(path, cOld) != cOld)
        {
            bWritten = true;
            break;
        }
    }
    writer.kill();
    writer.waitForFinished(30000);
    // Without a kill part way the text carries the writer's exit code: 3 says that it had finished
    // its work, 4 that the write failed.
    strWhat = bWritten ? QStringLiteral("killed part way")
                       : QStringLiteral("the writer ended with %1 before it was killed").arg(writer.exitCode());
    return bWritten;
}

CHeldLikeAWriter::CHeldLikeAWriter(const QByteArray& path)
{
    // Asks for the right to delete but does not share it, so a second open of this kind fails
    // while the first is held. Plain readers and writers that share as much can still get in.
    const HANDLE hFile = CreateFileW(WidePath(path.toStdString()).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE)
        m_pHandle = hFile;
    m_bHeld = m_pHandle != nullptr;
}

CHeldLikeAWriter::~CHeldLikeAWriter()
{
    if (m_pHandle)
        CloseHandle(m_pHandle);
}

CAsNobody::CAsNobody() = default;
CAsNobody::~CAsNobody() = default;
bool CAsNobody::PermissionsCount() const
{
    // No user is switched on this side, so there is no root whose rights would make the check
    // pointless.
    return true;
}

CFullDisk::CFullDisk(long long, bool) {}
CFullDisk::~CFullDisk() = default;

bool SChild::Exited() const
{
    return nStatus == 0;
}

bool SChild::EndedBy(int) const
{
    return false;
}

QString SChild::Describe() const
{
    return QStringLiteral("exit %1 (%2)").arg(nStatus).arg(QString::fromUtf8(output));
}

// No process is started: the work runs in the caller, the user number is ignored, and nStatus
// keeps its initial value. Work that ends the process would end the test program.
SChild RunChild(unsigned, const std::function<QByteArray()>& work)
{
    SChild child;
    child.output = work();
    return child;
}

bool ChangeMode(const QString&, unsigned)
{
    return true;
}

struct CFifoRescue::SState
{
};
CFifoRescue::CFifoRescue(const QString&) : m_pState(nullptr) {}
CFifoRescue::~CFifoRescue() = default;
bool CFifoRescue::Rescued() const
{
    return false;
}

struct CSignalWhenWritten::SState
{
};
// No thread is started and no signal is sent; KillWriterPartWay above kills its child from outside
// instead.
CSignalWhenWritten::CSignalWhenWritten(const QByteArray&, char, int) : m_pState(nullptr) {}
CSignalWhenWritten::~CSignalWhenWritten() = default;

QByteArray SystemForm(QByteArray path)
{
    return path.replace('/', kSeparator);
}

bool MakeFolder(const QByteArray& path)
{
    return CreateDirectoryW(WidePath(path.toStdString()).c_str(), nullptr) != 0;
}

bool RenameOver(const QByteArray& from, const QByteArray& to)
{
    // Replaces an existing target, but does not copy: both paths must be on the same volume.
    return MoveFileExW(WidePath(from.toStdString()).c_str(), WidePath(to.toStdString()).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool MakeSymbolicLink(const QByteArray&, const QByteArray&)
{
    return false;
}

CBoundSocket::CBoundSocket(const QByteArray&) {}
CBoundSocket::~CBoundSocket() = default;

bool ChangeMode(const QByteArray&, unsigned)
{
    return true;
}

unsigned ModeOf(const QByteArray&)
{
    return 0;
}

bool RunsAsRoot()
{
    return false;
}

bool GiveToUser(const QByteArray&, unsigned)
{
    return false;
}

unsigned OwnerOf(const QByteArray&)
{
    return 0;
}

bool MakeHardLink(const QByteArray& existing, const QByteArray& path)
{
    // CreateHardLinkW takes the new name first, the reverse of this function's order.
    return CreateHardLinkW(WidePath(path.toStdString()).c_str(), WidePath(existing.toStdString()).c_str(), nullptr) != 0;
}

bool IsSymbolicLink(const QByteArray&)
{
    return false;
}

void RemoveEverythingIn(const QByteArray& folder)
{
    QDir dir(QString::fromUtf8(folder));
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    {
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
        {
            // Windows refuses to delete a read-only file, so the attribute has to be cleared
            // first.
            QFile::setPermissions(entry.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(entry.filePath());
        }
    }
}

bool PathExists(const QByteArray& path)
{
    return GetFileAttributesW(WidePath(path.toStdString()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace
{
// Travels through EnumWindows as its LPARAM: the process number goes in, and whether a window took
// the message comes back.
struct SSessionEnd
{
    DWORD nProcess = 0;
    bool bSent = false;
};

BOOL CALLBACK EndSessionOfWindow(HWND hWindow, LPARAM lParam)
{
    auto* pEnd = reinterpret_cast<SSessionEnd*>(lParam);
    DWORD nProcess = 0;
    GetWindowThreadProcessId(hWindow, &nProcess);
    // TRUE makes EnumWindows go on, here past a window of another process.
    if (nProcess != pEnd->nProcess)
        return TRUE;
    DWORD_PTR nResult = 0;
    // First the query, then the end, in the order in which Windows sends them at a logoff. The
    // answer to the query is not looked at. The time limit and SMTO_ABORTIFHUNG keep a stuck
    // window from holding up the test.
    SendMessageTimeoutW(hWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &nResult);
    if (SendMessageTimeoutW(hWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &nResult))
        pEnd->bSent = true;
    return TRUE;
}
} // namespace

bool EndSessionOf(qint64 nPid)
{
    SSessionEnd end;
    end.nProcess = static_cast<DWORD>(nPid);
    EnumWindows(EndSessionOfWindow, reinterpret_cast<LPARAM>(&end));
    // True once at least one window of the process has handled the end message; a process without
    // windows gives false.
    return end.bSent;
}

bool CatchesEndSignals(qint64)
{
    return false;
}

bool SendSignal(qint64, int)
{
    return false;
}

#else

QByteArray ReadNative(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    char buffer[1 << 16];
    ssize_t nRead;
    // One read may bring less than the file holds, so it goes on until nothing more comes, at most
    // 65536 bytes at a time.
    while ((nRead = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(nRead));
    ::close(fd);
    return bytes;
}

bool WriteNative(const QByteArray& path, const QByteArray& bytes)
{
    // An existing file is emptied in place and keeps its mode and inode; 0644, less the umask,
    // applies to a new one only.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool bWritten = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // close() stands first so that it runs even after a failed write, and because some file
    // systems report a write error only then.
    return ::close(fd) == 0 && bWritten;
}

QList<QByteArray> EntriesOf(const QByteArray& folder)
{
    QList<QByteArray> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (DIR* pFolder = ::opendir(folder.constData()))
    {
        while (const dirent* pEntry = ::readdir(pFolder))
            if (qstrcmp(pEntry->d_name, ".") != 0 && qstrcmp(pEntry->d_name, "..") != 0)
                names << QByteArray(pEntry->d_name);
        ::closedir(pFolder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeReadOnly(const QString& strPath)
{
    return ::chmod(QFile::encodeName(strPath).constData(), 0444) == 0;
}

bool SetModified(const QByteArray& path, qint64 nSeconds, long nNanoseconds)
{
    const struct timespec times[2] = {{time_t(nSeconds), nNanoseconds}, {time_t(nSeconds), nNanoseconds}};
    // Both the access and the modification time are set. With no flags a symbolic link is
    // followed, so the times go to its target.
    return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

bool MakeFifo(const QByteArray& path)
{
    return ::mkfifo(path.constData(), 0666) == 0;
}

CHeldFile::CHeldFile(const QByteArray&, bool) {}
CHeldFile::~CHeldFile() = default;

bool KillWriterPartWay(const QByteArray& path, const QByteArray& bytes, char cOld, QString& strWhat)
{
    const SChild child = RunChild(0, [&path, &bytes, cOld] {
        // Made inside the child, because a thread does not survive a fork and the signal must go
        // to the child's own process. It has to live through the write; if the write ends first,
        // its destructor stops the watching and "not killed" comes back.
        CSignalWhenWritten kill(path, cOld, SIGKILL);
        QString strReason;
        WriteFileWhole(path, bytes, strReason);
        return QByteArray("not killed");
    });
    strWhat = child.Describe();
    return child.EndedBy(SIGKILL);
}

CHeldLikeAWriter::CHeldLikeAWriter(const QByteArray& path) : m_fd(::open(path.constData(), O_RDWR | O_CLOEXEC))
{
    // LOCK_NB makes a lock held elsewhere a failure at once instead of a wait. The lock belongs to
    // this open of the file, so it also stands against another open in the same process, and
    // closing the descriptor gives it up.
    m_bHeld = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

CHeldLikeAWriter::~CHeldLikeAWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Only root can switch. Just the effective user changes; the saved one stays root, which is what
// allows the destructor to switch back.
CAsNobody::CAsNobody() : m_bSwitched(::geteuid() == 0 && ::seteuid(65534) == 0) {}

CAsNobody::~CAsNobody()
{
    if (m_bSwitched)
        (void)::seteuid(0);
}

bool CAsNobody::PermissionsCount() const
{
    // Root passes over the mode bits, so a test of refused access proves something only when this
    // is true.
    return ::geteuid() != 0;
}

CFullDisk::CFullDisk(long long nBytes, bool bSignalIgnored)
    : m_pPreviousHandler(std::signal(SIGXFSZ, bSignalIgnored ? SIG_IGN : SIG_DFL))
{
    struct rlimit previous;
    m_bSet = ::getrlimit(RLIMIT_FSIZE, &previous) == 0;
    m_nPrevious[0] = previous.rlim_cur;
    m_nPrevious[1] = previous.rlim_max;
    struct rlimit limit = previous;
    // Only the soft limit is lowered: a process without privileges could not raise the hard one
    // again. The limit holds for each file the process writes, not just for one.
    limit.rlim_cur = static_cast<rlim_t>(nBytes);
    m_bSet = m_bSet && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

CFullDisk::~CFullDisk()
{
    // Put back only if the limit was really changed; otherwise the saved values might not be
    // valid.
    if (m_bSet)
    {
        const struct rlimit previous = {static_cast<rlim_t>(m_nPrevious[0]), static_cast<rlim_t>(m_nPrevious[1])};
        ::setrlimit(RLIMIT_FSIZE, &previous);
    }
    std::signal(SIGXFSZ, m_pPreviousHandler);
}

bool SChild::Exited() const
{
    // A child that could not change its user ends with 100, so it does not count here.
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

bool SChild::EndedBy(int nSignal) const
{
    return WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == nSignal;
}

QString SChild::Describe() const
{
    if (WIFSIGNALED(nStatus))
        return QStringLiteral("killed by signal %1 (%2)").arg(WTERMSIG(nStatus)).arg(QString::fromUtf8(output));
    return QStringLiteral("exit %1 (%2)").arg(WEXITSTATUS(nStatus)).arg(QString::fromUtf8(output));
}

SChild RunChild(unsigned nUser, const std::function<QByteArray()>& work)
{
    int pipeFds[2];
    SChild child;
    if (::pipe(pipeFds) != 0)
    {
        // The wait status of a process that exited with 127 (0x7f00 >> 8), so Exited() is false
        // and Describe() says "exit 127 ()".
        child.nStatus = 0x7f00;
        return child;
    }
    const uid_t uid = static_cast<uid_t>(nUser);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(pipeFds[0]);
        ::alarm(20);
        // Groups first and the user last: once the user is no longer root, the groups could not be
        // changed any more. User 0 means to stay as it is.
        if (::geteuid() == 0 && uid != 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(100);
        // The result goes back through the pipe. The child then leaves by _exit, so the exit
        // handlers and buffers copied from the parent do not run a second time.
        const QByteArray result = work();
        (void)!::write(pipeFds[1], result.constData(), static_cast<size_t>(result.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t nRead;
    // The parent has closed its own writing end, otherwise the end of the pipe would never be
    // seen. It reads before it waits: a child with more output than the pipe holds would block for
    // ever if the parent waited first.
    while ((nRead = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        child.output.append(buffer, static_cast<qsizetype>(nRead));
    ::close(pipeFds[0]);
    // A signal may interrupt the wait; then it is simply started again.
    while (::waitpid(pid, &child.nStatus, 0) < 0 && errno == EINTR)
        ;
    return child;
}

bool ChangeMode(const QString& strPath, unsigned nMode)
{
    return ChangeMode(QFile::encodeName(strPath), nMode);
}

// Shared with the thread. bFinished is guarded by the mutex, while bRescued is atomic because
// Rescued() reads it without the lock.
struct CFifoRescue::SState
{
    QByteArray name;
    std::mutex mutex;
    std::condition_variable finished;
    bool bFinished = false;
    std::atomic<bool> bRescued{false};
    std::thread thread;
};

// A reader opening a FIFO waits until a writer comes. If the object still lives after five
// seconds, the thread opens the writing end and closes it, which lets the reader go on to an end
// of file.
CFifoRescue::CFifoRescue(const QString& strPath) : m_pState(new SState)
{
    m_pState->name = QFile::encodeName(strPath);
    SState* pState = m_pState;
    m_pState->thread = std::thread([pState] {
        std::unique_lock<std::mutex> lock(pState->mutex);
        if (pState->finished.wait_for(lock, std::chrono::seconds(5), [pState] { return pState->bFinished; }))
            return;
        // Set before the open, so a reader let go by it already finds Rescued() true.
        pState->bRescued = true;
        // With O_NONBLOCK the open fails at once when nobody is reading, instead of hanging this
        // thread and the join in the destructor.
        const int fd = ::open(pState->name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    });
}

CFifoRescue::~CFifoRescue()
{
    {
        // Setting the flag under the lock keeps the wake-up from falling between the thread's
        // check and its sleep.
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->bFinished = true;
    }
    m_pState->finished.notify_one();
    m_pState->thread.join();
    delete m_pState;
}

bool CFifoRescue::Rescued() const
{
    return m_pState->bRescued;
}

struct CSignalWhenWritten::SState
{
    std::atomic<bool> bDone{false};
    std::thread thread;
};

CSignalWhenWritten::CSignalWhenWritten(const QByteArray& path, char cOld, int nSignal) : m_pState(new SState)
{
    SState* pState = m_pState;
    m_pState->thread = std::thread([pState, path, cOld, nSignal] {
        // Opened once, so the thread watches this very file: bytes written in place are seen,
        // another file renamed over the path is not. The file must exist beforehand, as a failed
        // open leads straight to the signal.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        char first = cOld;
        // Ends when the first byte changes, when the file is cut to nothing and gives no byte, or
        // when the destructor asks for it; only in the last case is no signal sent.
        while (!pState->bDone && fd >= 0 && ::pread(fd, &first, 1, 0) == 1 && first == cOld)
            ;
        if (fd >= 0)
            ::close(fd);
        if (!pState->bDone)
            ::kill(::getpid(), nSignal);
    });
}

CSignalWhenWritten::~CSignalWhenWritten()
{
    m_pState->bDone = true;
    m_pState->thread.join();
    delete m_pState;
}

QByteArray SystemForm(QByteArray path)
{
    // '/' is already the separator, and a backslash is an ordinary character in a name here, so
    // nothing may be replaced.
    return path;
}

bool MakeFolder(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

bool RenameOver(const QByteArray& from, const QByteArray& to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

bool MakeSymbolicLink(const QByteArray& target, const QByteArray& path)
{
    // The target is stored as given and not checked; a relative one is followed from the link's
    // own folder.
    return ::symlink(target.constData(), path.constData()) == 0;
}

CBoundSocket::CBoundSocket(const QByteArray& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must be shorter than the field, so that at least one of its zero bytes is left to
    // end it. A longer one leaves the socket unbound, which IsBound() shows.
    if (m_fd < 0 || size_t(path.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_bBound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

CBoundSocket::~CBoundSocket()
{
    // Closing does not remove the entry that bind made in the folder.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ChangeMode(const QByteArray& path, unsigned nMode)
{
    return ::chmod(path.constData(), static_cast<mode_t>(nMode)) == 0;
}

unsigned ModeOf(const QByteArray& path)
{
    struct stat info;
    // Keeps the permission bits together with setuid, setgid and sticky. 0 also stands for a path
    // that cannot be looked at.
    return ::stat(path.constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
}

bool RunsAsRoot()
{
    return ::geteuid() == 0;
}

bool GiveToUser(const QByteArray& path, unsigned nUser)
{
    // The same number is used for the user and the group.
    return ::chown(path.constData(), uid_t(nUser), gid_t(nUser)) == 0;
}

unsigned OwnerOf(const QByteArray& path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 ? unsigned(info.st_uid) : 0;
}

bool MakeHardLink(const QByteArray& existing, const QByteArray& path)
{
    return ::link(existing.constData(), path.constData()) == 0;
}

bool IsSymbolicLink(const QByteArray& path)
{
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report its target.
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

namespace
{
int Unlock(const char* pszPath, const struct stat*, int nType, FTW*)
{
    // Removing an entry takes rights on the folder that holds it, so folders are opened up, also
    // those that could not be read; files need no change.
    if (nType == FTW_D || nType == FTW_DNR)
        ::chmod(pszPath, 0777);
    return 0;
}

int Remove(const char* pszPath, const struct stat*, int, FTW* pWhere)
{
    // Level 0 is the folder itself, which stays. Returning 0 makes the walk go on even if an entry
    // could not be removed.
    if (pWhere->level > 0)
        ::remove(pszPath);
    return 0;
}
} // namespace

// Two walks: the first gives the rights, the second removes, with FTW_DEPTH reporting a folder
// after its contents so that it is empty by then. FTW_PHYS does not follow links, so files outside
// the folder are left alone.
void RemoveEverythingIn(const QByteArray& folder)
{
    ::nftw(folder.constData(), Unlock, 16, FTW_PHYS);
    ::nftw(folder.constData(), Remove, 16, FTW_DEPTH | FTW_PHYS);
}

bool PathExists(const QByteArray& path)
{
    struct stat info;
    // A link whose target is gone still counts as existing.
    return ::lstat(path.constData(), &info) == 0;
}

bool CatchesEndSignals(qint64 nPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
    {
        if (line.startsWith("SigCgt:"))
        {
            const quint64 nMask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            // Signal n is bit n - 1 of the mask: SIGHUP (1), SIGINT (2) and SIGTERM (15) together
            // make 0x4003. All three must be caught, so a test can wait for this before it sends
            // one of them.
            const quint64 nWanted = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1)) | (1ULL << (SIGINT - 1));
            return (nMask & nWanted) == nWanted;
        }
    }
    return false;
}

bool EndSessionOf(qint64)
{
    return false;
}

bool SendSignal(qint64 nPid, int nSignal)
{
    // True says that the signal was sent, not that the process has acted on it.
    return ::kill(static_cast<pid_t>(nPid), nSignal) == 0;
}

#endif
