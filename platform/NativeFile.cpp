// The POSIX side of NativeFile.h: the calls that open, read and list over
// the system's own, with paths as the system's bytes. NativeFileWindows.cpp
// is the Windows side; NativeFileCommon.cpp holds what both share.

#include "NativeFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QByteArray NativePathBytes(const QString& strPath)
{
    return QFile::encodeName(strPath);
}

QString PathFromNative(const QByteArray& nativePath)
{
    return QFile::decodeName(nativePath);
}

QString SystemReason(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

bool CNativeFile::OpenNoLink(const QByteArray& nativePath, int& nError)
{
    // Lets one object open several files in turn without leaking a descriptor.
    Close();
    // O_NONBLOCK stays in force after the open, which is why Read has to deal with EAGAIN.
    // O_CLOEXEC keeps the descriptor from programs started later.
    m_fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        nError = errno;
    return m_fd >= 0;
}

qint64 CNativeFile::Read(char* pBuffer, qint64 nMax, int& nError)
{
    for (;;)
    {
        const ssize_t nRead = ::read(m_fd, pBuffer, static_cast<size_t>(nMax));
        if (nRead >= 0)
            return nRead;
        // The signal came before any byte was read, so the same request is simply repeated.
        if (errno == EINTR)
            continue;
        // The caller cannot tell this 0 from the end of the file.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        nError = errno;
        return -1;
    }
}

void CNativeFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second Close, such as the destructor's, do nothing; the old number may by then
    // belong to another file.
    m_fd = -1;
}

bool MayWriteFile(const QByteArray& nativePath, int& nError)
{
    if (::faccessat(AT_FDCWD, nativePath.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    nError = errno;
    return false;
}

QByteArray WorkingFolder()
{
    std::vector<char> folder(4096);
    // ERANGE means the path did not fit: the buffer grows from 4096 to 8192 and so on. Other
    // errors end the loop.
    while (::getcwd(folder.data(), folder.size()) == nullptr && errno == ERANGE)
        folder.resize(folder.size() * 2);
    return QByteArray(folder.data());
}

bool RemoveFile(const QByteArray& nativePath, int& nError)
{
    if (::unlink(nativePath.constData()) == 0)
        return true;
    nError = errno;
    return false;
}
