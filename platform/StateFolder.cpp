// The POSIX side of StateFolder.h: the places, the folder chain, the
// rules, writing a held file, and the file calls of StateFolderSystem.h
// (flock). StateFolderWindows.cpp is the Windows side; StateFolderCommon.cpp
// holds what both share.

#include "StateFolder.h"

#include "NativeFile.h"
#include "StateFolderSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace NStateFile;

namespace
{
// Builds candidate folders from the environment, then walks each one from its base down through
// open descriptors, judging owner and mode at every step from there. StateEntryTrust and
// IsSafeStateBase decide on plain facts copied out of stat, so the rules make no system calls. The
// calls in NStateFile open, lock, compare and read single files, and CHeldStateFile builds on
// them. A held file is an open descriptor carrying a flock plus the path it was written to. Since
// that path may come to name another file, identity is compared after locking and before removing.
const char kForeignFolder[] = "the folder belongs to another user, or is a link";
const char kOpenFolder[] = "others may write the folder";

// ---- the system's side --------------------------------------------------

unsigned CurrentUser()
{
    // The effective id, since that is the one new files and folders get as their owner.
    return static_cast<unsigned>(::geteuid());
}

SStateEntryFacts FactsOf(const struct stat& info)
{
    SStateEntryFacts facts;
    facts.nOwner = static_cast<unsigned>(info.st_uid);
    facts.nMode = static_cast<unsigned>(info.st_mode);
    facts.nLinks = static_cast<quint64>(info.st_nlink);
    facts.bFolder = S_ISDIR(info.st_mode);
    facts.bRegular = S_ISREG(info.st_mode);
    facts.bSticky = (info.st_mode & S_ISVTX) != 0;
    return facts;
}

// An absolute folder named by an environment variable, without trailing
// slashes; empty when unset or relative, as the base directory rules say.
QByteArray AbsoluteFromEnvironment(const char* pszName, const char* pszBelow = "")
{
    // Trimming trailing slashes lets two spellings of one base compare equal later: "/home/u/" and
    // "/home/u" both give "/home/u", while "/" stays as it is.
    const char* pszValue = std::getenv(pszName);
    if (!pszValue || pszValue[0] != '/')
        return QByteArray();
    QByteArray path = QByteArray(pszValue) + pszBelow;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray HomeStateBase()
{
    QByteArray home = AbsoluteFromEnvironment("HOME");
    if (home.isEmpty())
    {
        // The account's entry is asked only when HOME is unset, empty or relative.
        if (const struct passwd* pEntry = ::getpwuid(::getuid()))
            if (pEntry->pw_dir && pEntry->pw_dir[0] == '/')
                home = pEntry->pw_dir;
    }
    if (home.isEmpty())
        return QByteArray();
    // A home taken from the account's entry has not been trimmed yet; one from HOME has.
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    // A home of "/" is dropped before joining, which gives "/.local/state" rather than
    // "//.local/state".
    return (home == "/" ? QByteArray() : home) + "/.local/state";
}

QList<QByteArray> StateBases()
{
    // A base that cannot be had stays in the list as an empty entry; StateFolderPlaces skips it.
    return {AbsoluteFromEnvironment("XDG_STATE_HOME"), HomeStateBase(), AbsoluteFromEnvironment("XDG_RUNTIME_DIR")};
}

// Makes each missing folder on the way to the base, mode 0700. The reason
// names what is in the way: a file where a folder should be is "Not a
// directory", not "File exists".
bool MakeBase(const QByteArray& base, QString& strReason)
{
    // The search starts at 1 to pass the leading slash. For "/a/b" the steps are "/a", then "/a/b"
    // when no further slash is found, and that last step ends the loop.
    for (qsizetype nSlash = base.indexOf('/', 1); ; nSlash = base.indexOf('/', nSlash + 1))
    {
        const QByteArray step = nSlash < 0 ? base : base.left(nSlash);
        if (::mkdir(step.constData(), 0700) != 0 && errno != EEXIST)
        {
            strReason = SystemReason(errno);
            return false;
        }
        struct stat info;
        // EEXIST from mkdir does not tell a folder from a file, so the kind is looked up here.
        // stat follows links, so a base may lie behind one, unlike the program's own folders below
        // it.
        if (::stat(step.constData(), &info) != 0)
        {
            strReason = SystemReason(errno);
            return false;
        }
        if (!S_ISDIR(info.st_mode))
        {
            strReason = SystemReason(ENOTDIR);
            return false;
        }
        if (nSlash < 0)
            return true;
    }
}

// Opens the folder name inside the folder fdAbove, never through a link,
// making it first with bMake; closes it again to others where it is the
// user's own. The folder's descriptor, or -1 with the reason.
int OpenOwnFolder(int fdAbove, const char* pszName, bool bMake, QString& strReason)
{
    // EEXIST is no failure: the folder may be there already, or another process may have made it a
    // moment ago. What is found is judged after opening.
    if (bMake && ::mkdirat(fdAbove, pszName, 0700) != 0 && errno != EEXIST)
    {
        strReason = SystemReason(errno);
        return -1;
    }
    const int fd = ::openat(fdAbove, pszName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        strReason = errno == ELOOP ? QString::fromLatin1(kForeignFolder) : SystemReason(errno);
        return -1;
    }
    struct stat info;
    // Facts come from the open descriptor, not the name, so what is judged is the very folder that
    // is returned and that the next step opens into.
    if (::fstat(fd, &info) != 0)
    {
        strReason = SystemReason(errno);
        ::close(fd);
        return -1;
    }
    switch (StateEntryTrust(FactsOf(info), CurrentUser(), true))
    {
    case EStateTrust::own: return fd;
    // The mode is changed through the descriptor too, so it cannot land on another folder put
    // under the name meanwhile.
    case EStateTrust::repairable:
        if (::fchmod(fd, 0700) == 0)
            return fd;
        strReason = QString::fromLatin1(kOpenFolder);
        break;
    case EStateTrust::foreign: strReason = QString::fromLatin1(kForeignFolder); break;
    }
    ::close(fd);
    return -1;
}

// The folder BASE/quorvel/SUB/ of a place, checked step by step from the
// base; with bMake the missing steps are made.
bool OpenPlace(const QByteArray& place, bool bMake, QString& strReason)
{
    // A place is BASE/quorvel/SUB/.
    QByteArray base = place;
    // Works backwards from the end: "/home/u/.local/state/quorvel/SUB/" loses its last slash,
    // gives sub "SUB", and two truncations leave "/home/u/.local/state". A base of "/" arrives as
    // "//quorvel/SUB/" and comes out as "/" again.
    base.chop(1);
    const QByteArray sub = base.mid(base.lastIndexOf('/') + 1);
    base.truncate(base.lastIndexOf('/'));
    base.truncate(base.lastIndexOf('/'));
    if (base.isEmpty() || sub.isEmpty())
    {
        strReason = SystemReason(ENOENT);
        return false;
    }
    if (bMake && !MakeBase(base, strReason))
        return false;
    const int fdBase = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdBase < 0)
    {
        strReason = SystemReason(errno);
        return false;
    }
    struct stat info;
    bool bGood = ::fstat(fdBase, &info) == 0;
    if (!bGood)
        strReason = SystemReason(errno);
    else if (!IsSafeStateBase(FactsOf(info), CurrentUser()))
    {
        // The owner decides the wording: with an accepted owner (the user or root), only the write
        // bits can have caused the refusal.
        strReason = QString::fromLatin1(info.st_uid == CurrentUser() || info.st_uid == 0 ? kOpenFolder : kForeignFolder);
        bGood = false;
    }
    // From here each folder is opened relative to the descriptor above it, so renaming a folder
    // higher up cannot divert the walk.
    int fdProgram = bGood ? OpenOwnFolder(fdBase, "quorvel", bMake, strReason) : -1;
    ::close(fdBase);
    if (fdProgram < 0)
        return false;
    const int fdSub = OpenOwnFolder(fdProgram, sub.constData(), bMake, strReason);
    ::close(fdProgram);
    if (fdSub < 0)
        return false;
    ::close(fdSub);
    return true;
}

// Writes at explicit offsets, so the descriptor's own position is neither used nor moved. Parts of
// 10 and 5 bytes go to offsets 0 and 10. A short write continues where it stopped; nError is set
// only on failure.
bool WriteParts(int fd, const QList<QByteArray>& parts, int& nError)
{
    off_t nOffset = 0;
    for (const QByteArray& part : parts)
    {
        qsizetype nDone = 0;
        while (nDone < part.size())
        {
            const ssize_t nWritten = ::pwrite(fd, part.constData() + nDone, static_cast<size_t>(part.size() - nDone),
                                              nOffset + static_cast<off_t>(nDone));
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten < 0)
            {
                nError = errno;
                return false;
            }
            nDone += nWritten;
        }
        nOffset += static_cast<off_t>(part.size());
    }
    return true;
}

} // namespace

namespace NStateFile
{
int OpenOwnFile(const QByteArray& path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the check below then refuses both as not
    // regular.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || StateEntryTrust(FactsOf(info), CurrentUser(), false) != EStateTrust::own)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// flock belongs to the open file, not the process: a second open of the same file is refused even
// within this process, while locking the same descriptor again succeeds. On false, errno is still
// that of flock, which Write reads.
bool LockNow(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool StillAt(int fd, const QByteArray& path)
{
    struct stat open;
    struct stat named;
    // Device and inode together identify a file. lstat makes a link placed at the path count as a
    // different file, even when it points to this one.
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// With 10 bytes in the file and nLargest 4, the result is the first 4 bytes, or nothing with
// bWhole. An empty file gives an empty array, which is not the same as nothing.
std::optional<QByteArray> ReadFrom(int fd, qint64 nLargest, bool bWhole)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || (bWhole && info.st_size > nLargest))
        return std::nullopt;
    const qint64 nWanted = std::min<qint64>(info.st_size, nLargest);
    QByteArray bytes(static_cast<qsizetype>(nWanted), Qt::Uninitialized);
    qint64 nDone = 0;
    while (nDone < nWanted)
    {
        const ssize_t nRead = ::pread(fd, bytes.data() + nDone, static_cast<size_t>(nWanted - nDone), static_cast<off_t>(nDone));
        if (nRead < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file became shorter than the size taken above; the partial bytes
        // are dropped.
        if (nRead <= 0)
            return std::nullopt;
        nDone += nRead;
    }
    return bytes;
}

void RemoveIfStillAt(int fd, const QByteArray& path)
{
    if (StillAt(fd, path))
        ::unlink(path.constData());
}

void Close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Clearing the caller's variable makes a second Close do nothing, instead of closing a number
    // that may have been reused.
    fd = -1;
}
} // namespace NStateFile

// ---- the rules and the places --------------------------------------------

EStateTrust StateEntryTrust(const SStateEntryFacts& facts, unsigned nUser, bool bFolder)
{
    if (facts.nOwner != nUser || (bFolder ? !facts.bFolder : !facts.bRegular))
        return EStateTrust::foreign;
    // 022 is the write bit of group and others: 0755 passes, 0775 does not. Reading by others is
    // not looked at. A folder with these bits can be repaired, but a file with them is refused, as
    // its content may already be someone else's.
    const bool bOthersMayWrite = (facts.nMode & 022) != 0;
    if (bFolder)
        return bOthersMayWrite ? EStateTrust::repairable : EStateTrust::own;
    // A second link may be someone else's name for the file.
    return bOthersMayWrite || facts.nLinks != 1 ? EStateTrust::foreign : EStateTrust::own;
}

bool IsSafeStateBase(const SStateEntryFacts& facts, unsigned nUser)
{
    if (!facts.bFolder || (facts.nOwner != nUser && facts.nOwner != 0))
        return false;
    // In a sticky folder, users other than its owner and root may rename or remove only entries of
    // their own. So root's 1777 passes and a plain 0777 does not.
    return (facts.nMode & 022) == 0 || facts.bSticky;
}

QList<QByteArray> StateFolderPlaces(const char* pszSub)
{
    QList<QByteArray> places;
    for (const QByteArray& base : StateBases())
    {
        const QByteArray place = base + "/quorvel/" + pszSub + '/';
        // The list keeps the first of two equal places, for instance when XDG_STATE_HOME names
        // ~/.local/state itself.
        if (!base.isEmpty() && !places.contains(place))
            places << place;
    }
    return places;
}

QByteArray MakeStateFolder(const QByteArray& place, QString& strReason)
{
    return OpenPlace(place, true, strReason) ? place : QByteArray();
}

QList<QByteArray> ExistingStateFolders(const char* pszSub)
{
    QList<QByteArray> folders;
    for (const QByteArray& place : StateFolderPlaces(pszSub))
    {
        QString strReason;
        if (OpenPlace(place, false, strReason))
            folders << place;
    }
    return folders;
}

// ---- held files -----------------------------------------------------------

qint64 CHeldStateFile::ModifiedTime() const
{
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return 0;
    // Nanoseconds in total: 2 s and 5 ns give 2000000005. 0 stands for no held file or a failed
    // query.
    return static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + static_cast<qint64>(info.st_mtim.tv_nsec);
}

bool CHeldStateFile::Write(const QByteArray& path, const QList<QByteArray>& parts, int& nError)
{
    // The temporary lies beside its target, so the rename stays within one file system and
    // replaces the target in one step. Its ending, a dot and six characters, is the shape
    // RemoveStaleTemporaries looks for.
    QByteArray temporary = path + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        nError = errno;
        return false;
    }
    // Locked before it has its name: no other window can take it for one
    // that ended.
    bool bWritten = LockNow(fd) || (nError = errno, false);
    // Each step runs only if the one before succeeded, and the comma expression saves errno at
    // once, before the cleanup calls can overwrite it.
    bWritten = bWritten && (::fchmod(fd, S_IRUSR | S_IWUSR) == 0 || (nError = errno, false));
    bWritten = bWritten && WriteParts(fd, parts, nError);
    if (bWritten && ::rename(temporary.constData(), path.constData()) != 0)
    {
        nError = errno;
        bWritten = false;
    }
    if (!bWritten)
    {
        ::unlink(temporary.constData());
        Close(fd);
        return false;
    }
    // The file held before had another name: it is replaced by this one.
    if (m_fd >= 0 && m_Path != path)
        RemoveIfStillAt(m_fd, m_Path);
    // With an unchanged path the rename has already replaced the old file, so closing its
    // descriptor is enough. Until this point m_fd and m_Path are untouched, which is why a failed
    // write leaves the old file held.
    Close(m_fd);
    m_fd = fd;
    m_Path = path;
    return true;
}

QByteArray RealPathOf(const QByteArray& path)
{
    // Given a null buffer, realpath allocates the result with malloc, hence the free below. It
    // fails when a part of the path does not exist.
    char* pszReal = ::realpath(path.constData(), nullptr);
    if (!pszReal)
        return path;
    const QByteArray real(pszReal);
    std::free(pszReal);
    return real;
}
