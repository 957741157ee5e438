#include "FileWriter.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString Reason(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

// Every byte, across partial writes and interruptions.
bool WriteAll(int fd, const char* pBytes, qsizetype nLength, int& nError)
{
    while (nLength > 0)
    {
        const ssize_t nWritten = ::write(fd, pBytes, static_cast<size_t>(nLength));
        if (nWritten < 0)
        {
            if (errno == EINTR)
                continue;
            nError = errno;
            return false;
        }
        pBytes += nWritten;
        nLength -= nWritten;
    }
    return true;
}

// Flushes to the disk and closes: a full disk may only show here.
bool FinishFile(int fd, int& nError)
{
    bool bGood = true;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
    {
        nError = errno;
        bGood = false;
    }
    if (::close(fd) != 0 && bGood)
    {
        nError = errno;
        bGood = false;
    }
    return bGood;
}

// The old bytes, for putting back; empty when they cannot be read.
QByteArray ReadOld(int fd)
{
    QByteArray old;
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t nRead = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(old.size()));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return old;
        old.append(buffer, static_cast<qsizetype>(nRead));
    }
}

// Writes the file over its old bytes, cut to length at the end, and puts
// the old bytes back when a write fails part way: rewriting blocks the file
// already has needs no room on a full disk.
EWriteFailure WriteInPlace(const QByteArray& name, const QByteArray& bytes, QString& strReason)
{
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
    {
        strReason = Reason(errno);
        return EWriteFailure::create;
    }
    const QByteArray old = ReadOld(fd);
    int nError = 0;
    bool bGood = ::lseek(fd, 0, SEEK_SET) == 0 || (nError = errno, false);
    bGood = bGood && WriteAll(fd, bytes.constData(), bytes.size(), nError);
    bGood = bGood && (::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 || (nError = errno, false));
    if (!bGood)
    {
        int nRestoreError = 0;
        if (::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.constData(), old.size(), nRestoreError))
            ::ftruncate(fd, static_cast<off_t>(old.size()));
        ::close(fd);
        strReason = Reason(nError);
        return EWriteFailure::write;
    }
    if (!FinishFile(fd, nError))
    {
        strReason = Reason(nError);
        return EWriteFailure::write;
    }
    return EWriteFailure::none;
}
} // namespace

EWriteFailure WriteFileWhole(const QString& strPath, const QByteArray& bytes, QString& strReason)
{
    QByteArray name = QFile::encodeName(strPath);
    // A link stays a link: the file it names is the one replaced.
    struct stat target;
    const bool bExists = ::stat(name.constData(), &target) == 0;
    if (bExists)
    {
        if (S_ISDIR(target.st_mode))
        {
            strReason = Reason(EISDIR);
            return EWriteFailure::create;
        }
        if (char* pszReal = ::realpath(name.constData(), nullptr))
        {
            name = pszReal;
            std::free(pszReal);
        }
    }
    else if (errno != ENOENT)
    {
        strReason = Reason(errno);
        return EWriteFailure::create;
    }

    const qsizetype nSlash = name.lastIndexOf('/');
    const QByteArray folder = nSlash >= 0 ? name.left(nSlash + 1) : QByteArray();
    const QByteArray baseName = name.mid(nSlash + 1);
    QByteArray temporary = folder + '.' + baseName + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        const int nError = errno;
        if (bExists && (nError == EACCES || nError == EPERM || nError == EROFS))
            return WriteInPlace(name, bytes, strReason);
        strReason = Reason(nError);
        return EWriteFailure::create;
    }

    mode_t mode;
    if (bExists)
    {
        mode = target.st_mode & 07777;
        // Kept where the system lets us; a file of another owner becomes ours.
        if (::fchown(fd, target.st_uid, target.st_gid) != 0)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    else
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int nError = 0;
    bool bGood = ::fchmod(fd, mode) == 0 || (nError = errno, false);
    bGood = bGood && WriteAll(fd, bytes.constData(), bytes.size(), nError);
    if (!bGood)
        ::close(fd);
    else
        bGood = FinishFile(fd, nError);
    if (bGood && ::rename(temporary.constData(), name.constData()) != 0)
    {
        nError = errno;
        bGood = false;
    }
    if (!bGood)
    {
        ::unlink(temporary.constData());
        strReason = Reason(nError);
        return EWriteFailure::write;
    }
    return EWriteFailure::none;
}
