// The POSIX implementation of FileWriter.h.
//
// A Windows build puts here the same two writes over the wide-character
// calls: the temporary file made with CreateFileW (CREATE_NEW) beside the
// target and given its security descriptor, FlushFileBuffers, and
// ReplaceFileW (MoveFileExW with MOVEFILE_REPLACE_EXISTING where the
// target is new) for the rename; a target another program holds open
// without FILE_SHARE_DELETE is the in-place case there.

#include "FileWriter.h"

#include "NativeFile.h"
#include "Signals.h"
#include "StateFolder.h"
#include "sink/MessageSink.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Why a target that is not a regular file is refused: what it is, in the
// words the core uses for its inputs and outputs.
QString KindReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return SystemReason(EISDIR);
    return QString::fromStdString(NotRegularFileReason(static_cast<unsigned>(mode)));
}

// Every byte from nOffset on, across partial writes and interruptions;
// nDone counts what was written before a failure.
bool WriteAllAt(int fd, const char* pBytes, qsizetype nLength, off_t nOffset, qsizetype& nDone, int& nError)
{
    nDone = 0;
    while (nDone < nLength)
    {
        const ssize_t nWritten =
            ::pwrite(fd, pBytes + nDone, static_cast<size_t>(nLength - nDone), nOffset + static_cast<off_t>(nDone));
        if (nWritten < 0)
        {
            if (errno == EINTR)
                continue;
            nError = errno;
            return false;
        }
        nDone += nWritten;
    }
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes, int& nError)
{
    qsizetype nDone;
    return WriteAllAt(fd, bytes.constData(), bytes.size(), 0, nDone, nError);
}

bool Flush(int fd, int& nError)
{
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    nError = errno;
    return false;
}

// Flushes to the disk and closes: a full disk may only show here.
bool FinishFile(int fd, int& nError)
{
    bool bGood = Flush(fd, nError);
    if (::close(fd) != 0 && bGood)
    {
        nError = errno;
        bGood = false;
    }
    return bGood;
}

bool Truncate(int fd, qsizetype nLength, int& nError)
{
    if (::ftruncate(fd, static_cast<off_t>(nLength)) == 0)
        return true;
    nError = errno;
    return false;
}

// The whole of a regular file.
bool ReadAll(int fd, qsizetype nSizeHint, QByteArray& bytes, int& nError)
{
    bytes.clear();
    bytes.reserve(nSizeHint);
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t nRead = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
        {
            nError = errno;
            return false;
        }
        if (nRead == 0)
            return true;
        bytes.append(buffer, static_cast<qsizetype>(nRead));
    }
}

// The longest name the folder takes.
qsizetype NameMax(const QByteArray& folder)
{
    const long nMax = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
    return nMax > 0 ? static_cast<qsizetype>(nMax) : NAME_MAX;
}

// The first nMax bytes of a name, not cutting a UTF-8 character in two.
QByteArray Shortened(const QByteArray& name, qsizetype nMax)
{
    if (name.size() <= nMax)
        return name;
    qsizetype nCut = std::max<qsizetype>(nMax, 0);
    for (int nBackOff = 0; nBackOff < 3 && nCut > 0 && (static_cast<unsigned char>(name[nCut]) & 0xc0) == 0x80;
         ++nBackOff)
        --nCut;
    return name.left(nCut);
}

struct STarget
{
    QByteArray folder;      // with its trailing slash, or empty for the working folder
    QByteArray baseName;
    bool bExists = false;
    struct stat info = {};

    QByteArray Path() const { return folder + baseName; }
};

// The file to write, links followed: a link stays a link and the file it
// names is the one replaced. False with a reason for a target that is not
// a file the process may write.
bool FindTarget(const QByteArray& nativePath, STarget& target, QString& strReason)
{
    QByteArray name = nativePath;
    target.bExists = ::stat(name.constData(), &target.info) == 0;
    if (!target.bExists && errno != ENOENT)
    {
        strReason = SystemReason(errno);
        return false;
    }
    if (target.bExists)
    {
        if (!S_ISREG(target.info.st_mode))
        {
            strReason = KindReason(target.info.st_mode);
            return false;
        }
        int nError = 0;
        if (!MayWriteFile(name, nError))
        {
            strReason = SystemReason(nError);
            return false;
        }
        if (char* pszReal = ::realpath(name.constData(), nullptr))
        {
            name = pszReal;
            std::free(pszReal);
        }
    }
    const qsizetype nSlash = name.lastIndexOf('/');
    target.folder = name.left(nSlash + 1);
    target.baseName = name.mid(nSlash + 1);
    return true;
}

// A copy of a file's old bytes while the file is written over, where a kill
// cannot take it: NAME.HASH.TIME in the state folder, the hash that of the
// file's full path, so that copies of files with the same name stay apart.
class CBackup
{
public:
    ~CBackup() { Remove(); }

    bool Make(const STarget& target, const QByteArray& old, QString& strReason)
    {
        const QByteArray folder = StateFolder("in-place");
        if (folder.isEmpty())
        {
            strReason = QStringLiteral("No backup of the old file could be made: no state folder");
            return false;
        }
        const QByteArray hash =
            QCryptographicHash::hash(target.Path(), QCryptographicHash::Sha256).toHex().left(12);
        char szTime[32];
        const std::time_t now = std::time(nullptr);
        struct tm local;
        if (!::localtime_r(&now, &local) || std::strftime(szTime, sizeof szTime, "%Y%m%d-%H%M%S", &local) == 0)
            szTime[0] = '\0';
        const QByteArray suffix = '.' + hash + '.' + szTime;
        int fd = -1;
        int nError = 0;
        for (int nTry = 0; fd < 0 && nTry < 100; ++nTry)
        {
            const QByteArray unique = nTry == 0 ? suffix : suffix + '-' + QByteArray::number(nTry);
            m_Path = folder + Shortened(target.baseName, NameMax(folder) - unique.size()) + unique;
            fd = ::open(m_Path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            nError = errno;
            if (fd < 0 && nError != EEXIST)
                break;
        }
        bool bGood = fd >= 0;
        if (bGood)
        {
            // Held locked until the save is over: a window opening the file
            // meanwhile does not take it for the copy of a save cut short.
            m_bMade = true;
            m_fd = fd;
            LockOpenStateFile(fd);
            bGood = WriteAll(fd, old, nError) && Flush(fd, nError);
        }
        if (!bGood)
        {
            Remove();
            strReason = QStringLiteral("No backup of the old file could be made in %1: %2")
                            .arg(QFile::decodeName(folder), SystemReason(nError));
            return false;
        }
        // The name in the folder, too, is on the disk before the file is touched.
        const int nFolder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (nFolder >= 0)
        {
            ::fsync(nFolder);
            ::close(nFolder);
        }
        return true;
    }

    // The backup stays: the file could not be made whole again.
    void Keep()
    {
        m_bMade = false;
        Close();
    }
    const QByteArray& Path() const { return m_Path; }

private:
    void Remove()
    {
        if (m_bMade)
            RemoveFile(m_Path);
        m_bMade = false;
        Close();
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_Path;
    int m_fd = -1;
    bool m_bMade = false;
};

// Writes the file over its old bytes, cut to length at the end; when that
// fails part way, the bytes already overwritten are put back from memory
// and the file cut to its old length again: rewriting blocks the file
// already has needs no room on a full disk, and no byte at or past a size
// limit was ever changed.
EWriteFailure WriteInPlace(const STarget& target, const QByteArray& bytes, QString& strReason)
{
    const QByteArray name = target.Path();
    const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        strReason = SystemReason(errno);
        return EWriteFailure::create;
    }
    struct stat info = {};
    int nError = 0;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        // Replaced by something else since it was looked at.
        strReason = KindReason(info.st_mode);
        ::close(fd);
        return EWriteFailure::create;
    }
    QByteArray old;
    if (!ReadAll(fd, static_cast<qsizetype>(info.st_size), old, nError))
    {
        ::close(fd);
        strReason = SystemReason(nError);
        return EWriteFailure::write;
    }
    CBackup backup;
    if (!backup.Make(target, old, strReason))
    {
        ::close(fd);
        return EWriteFailure::write;
    }

    qsizetype nDone = 0;
    qsizetype nChanged = 0;     // how much of the old bytes is gone
    bool bGood = WriteAllAt(fd, bytes.constData(), bytes.size(), 0, nDone, nError);
    nChanged = std::min(nDone, old.size());
    bGood = bGood && Truncate(fd, bytes.size(), nError);
    if (bGood)
        nChanged = old.size();
    bGood = bGood && Flush(fd, nError);
    if (bGood)
    {
        // The new bytes are on the disk: whatever close says, the file is whole.
        if (::close(fd) == 0)
            return EWriteFailure::none;
        strReason = SystemReason(errno);
        return EWriteFailure::write;
    }

    int nRestoreError = 0;
    qsizetype nRestored = 0;
    const bool bRestored = WriteAllAt(fd, old.constData(), nChanged, 0, nRestored, nRestoreError) &&
                           Truncate(fd, old.size(), nRestoreError) && Flush(fd, nRestoreError);
    ::close(fd);
    strReason = SystemReason(nError);
    if (!bRestored)
    {
        backup.Keep();
        strReason += QStringLiteral("; the old file could not be put back (%1) and is kept in %2")
                         .arg(SystemReason(nRestoreError), QFile::decodeName(backup.Path()));
    }
    return EWriteFailure::write;
}

enum class EBeside
{
    written,
    noTemporary,    // no file could be made beside the target
    notRenamed,     // the temporary file was written but may not replace the target
    failed,
};

// The temporary file's name: the target's, shortened to fit the folder.
QByteArray TemporaryTemplate(const STarget& target)
{
    const QByteArray dot = ".";
    const QByteArray pattern = ".XXXXXX";
    const qsizetype nRoom = NameMax(target.folder) - dot.size() - pattern.size();
    return target.folder + dot + Shortened(target.baseName, nRoom) + pattern;
}

EBeside WriteBeside(const STarget& target, const QByteArray& bytes, int& nError)
{
    QByteArray temporary = TemporaryTemplate(target);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        nError = errno;
        return EBeside::noTemporary;
    }
    mode_t mode;
    if (target.bExists)
    {
        mode = target.info.st_mode & 07777;
        // Kept where the system lets us; a file of another owner becomes ours.
        if (::fchown(fd, target.info.st_uid, target.info.st_gid) != 0)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    else
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool bGood = ::fchmod(fd, mode) == 0 || (nError = errno, false);
    bGood = bGood && WriteAll(fd, bytes, nError);
    if (!bGood)
        ::close(fd);
    else
        bGood = FinishFile(fd, nError);
    EBeside eResult = bGood ? EBeside::written : EBeside::failed;
    if (bGood && ::rename(temporary.constData(), target.Path().constData()) != 0)
    {
        nError = errno;
        eResult = EBeside::notRenamed;
    }
    if (eResult != EBeside::written)
        RemoveFile(temporary);
    return eResult;
}

// Where a rename cannot replace the file, writing it in place can: a folder
// without write permission, a sticky folder and a file of another owner
// (EPERM), a read-only file system (the in-place open then tells), a file
// mounted over (EBUSY, EXDEV).
bool InPlaceMayHelp(EBeside eResult, int nError)
{
    if (eResult == EBeside::noTemporary)
        return nError == EACCES || nError == EPERM || nError == EROFS;
    if (eResult == EBeside::notRenamed)
        return nError == EACCES || nError == EPERM || nError == EBUSY || nError == EXDEV;
    return false;
}
} // namespace

EWriteFailure WriteFileWhole(const QByteArray& nativePath, const QByteArray& bytes, QString& strReason)
{
    const CHeldEndSignals held;
    STarget target;
    if (!FindTarget(nativePath, target, strReason))
        return EWriteFailure::create;
    int nError = 0;
    const EBeside eResult = WriteBeside(target, bytes, nError);
    if (eResult == EBeside::written)
        return EWriteFailure::none;
    if (target.bExists && InPlaceMayHelp(eResult, nError))
        return WriteInPlace(target, bytes, strReason);
    strReason = SystemReason(nError);
    return eResult == EBeside::noTemporary ? EWriteFailure::create : EWriteFailure::write;
}

EWriteFailure WriteFileWhole(const QString& strPath, const QByteArray& bytes, QString& strReason)
{
    return WriteFileWhole(QFile::encodeName(strPath), bytes, strReason);
}

bool WritePrivateFile(const QByteArray& nativePath, const QList<QByteArray>& parts, int& nError)
{
    QByteArray temporary = nativePath + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        nError = errno;
        return false;
    }
    bool bWritten = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 || (nError = errno, false);
    off_t nOffset = 0;
    for (const QByteArray& part : parts)
    {
        qsizetype nDone = 0;
        bWritten = bWritten && WriteAllAt(fd, part.constData(), part.size(), nOffset, nDone, nError);
        nOffset += static_cast<off_t>(part.size());
    }
    if (::close(fd) != 0 && bWritten)
    {
        nError = errno;
        bWritten = false;
    }
    if (bWritten && ::rename(temporary.constData(), nativePath.constData()) != 0)
    {
        nError = errno;
        bWritten = false;
    }
    if (!bWritten)
        RemoveFile(temporary);
    return bWritten;
}
