// The POSIX implementation of NativeFile.h.
//
// A Windows build puts here the same interface over the wide-character
// calls, with the native paths converted from UTF-8: _wstat64 or
// GetFileInformationByHandle (the volume serial number and the file index
// as device and inode, the last write time), CreateFileW with
// FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE and ReadFile,
// the attributes and the security descriptor for the write check
// (FILE_ATTRIBUTE_READONLY, AccessCheck), FindFirstFileW and FindNextFileW,
// GetCurrentDirectoryW, DeleteFileW; the reasons from FormatMessageW.

#include "NativeFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::optional<SNativeFileInfo> InfoOf(const std::optional<SFileStatus>& status)
{
    if (!status)
        return std::nullopt;
    SNativeFileInfo file;
    file.identity = status->identity;
    file.eKind = status->bRegular ? ENativeKind::regular : status->bFolder ? ENativeKind::folder : ENativeKind::special;
    file.nMode = status->nMode;
    return file;
}
} // namespace

std::optional<SNativeFileInfo> NativeFileInfo(const QByteArray& nativePath, int& nError)
{
    return InfoOf(StatusOf(nativePath.toStdString(), nError));
}

QString SpecialKindReason(const SNativeFileInfo& info)
{
    return QString::fromStdString(NotRegularFileReason(info.nMode));
}

QString SystemReason(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

CNativeFile::~CNativeFile()
{
    Close();
}

bool CNativeFile::OpenWithoutBlocking(const QByteArray& nativePath, int& nError)
{
    Close();
    m_fd = OpenToRead(nativePath.toStdString(), nError);
    return m_fd >= 0;
}

bool CNativeFile::OpenNoLink(const QByteArray& nativePath, int& nError)
{
    Close();
    m_fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        nError = errno;
    return m_fd >= 0;
}

std::optional<SNativeFileInfo> CNativeFile::Info(int& nError) const
{
    return InfoOf(StatusOfOpen(m_fd, nError));
}

qint64 CNativeFile::Read(char* pBuffer, qint64 nMax, int& nError)
{
    for (;;)
    {
        const ssize_t nRead = ::read(m_fd, pBuffer, static_cast<size_t>(nMax));
        if (nRead >= 0)
            return nRead;
        if (errno == EINTR)
            continue;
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
    m_fd = -1;
}

std::optional<QByteArray> ReadSmallFile(const QByteArray& nativePath, qint64 nLargest)
{
    CNativeFile file;
    int nError = 0;
    if (!file.OpenNoLink(nativePath, nError))
        return std::nullopt;
    const std::optional<SNativeFileInfo> info = file.Info(nError);
    if (!info || info->eKind != ENativeKind::regular || info->identity.nSize > nLargest)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(info->identity.nSize), Qt::Uninitialized);
    qsizetype nRead = 0;
    while (nRead < bytes.size())
    {
        const qint64 n = file.Read(bytes.data() + nRead, bytes.size() - nRead, nError);
        if (n <= 0)
            break;
        nRead += n;
    }
    if (nRead != bytes.size())
        return std::nullopt;
    return bytes;
}

bool MayWriteFile(const QByteArray& nativePath, int& nError)
{
    if (::faccessat(AT_FDCWD, nativePath.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    nError = errno;
    return false;
}

QList<QByteArray> FolderEntryNames(const QByteArray& nativeFolder)
{
    QList<QByteArray> names;
    DIR* pFolder = ::opendir(nativeFolder.isEmpty() ? "." : nativeFolder.constData());
    if (pFolder == nullptr)
        return names;
    while (const struct dirent* pEntry = ::readdir(pFolder))
        names << QByteArray(pEntry->d_name);
    ::closedir(pFolder);
    return names;
}

QByteArray WorkingFolder()
{
    std::vector<char> folder(4096);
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

bool RemoveFile(const QByteArray& nativePath)
{
    int nError = 0;
    return RemoveFile(nativePath, nError);
}
