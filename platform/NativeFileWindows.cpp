// A stand-in Windows implementation of NativeFile.h, until the file layer
// has its Windows side: enough for the window to open, look at and list
// files. Paths are UTF-8; errors are errno values, the system's codes
// mapped to the nearest.

#include "NativeFile.h"

#include "sink/MessageSink.h"
#include "files/WidePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <vector>

#include <windows.h>

// The nearest errno value to a system error code; FileWriterWindows.cpp
// uses it too.
int ErrnoOf(DWORD nCode)
{
    switch (nCode)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

namespace
{
std::wstring Wide(const QByteArray& path)
{
    return WidePath(path.toStdString());
}

// The kind and identity of an open handle.
std::optional<SNativeFileInfo> InfoOfHandle(HANDLE hFile, int& nError)
{
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(hFile, &data))
    {
        nError = ErrnoOf(GetLastError());
        return std::nullopt;
    }
    SNativeFileInfo info;
    info.identity.nDevice = data.dwVolumeSerialNumber;
    info.identity.nInode = (quint64(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
    info.identity.nSize = qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    // 100 ns steps since 1601.
    const quint64 nTime = (quint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    info.identity.nModifiedSeconds = qint64(nTime / 10000000);
    info.identity.nModifiedNanoseconds = qint64(nTime % 10000000) * 100;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        info.eKind = ENativeKind::folder;
        info.nMode = 0040755;
    }
    else
    {
        info.nMode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0100444 : 0100644;
    }
    return info;
}

HANDLE OpenForInfo(const QByteArray& nativePath)
{
    return CreateFileW(Wide(nativePath).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
} // namespace

std::optional<SNativeFileInfo> NativeFileInfo(const QByteArray& nativePath, int& nError)
{
    const HANDLE hFile = OpenForInfo(nativePath);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        nError = ErrnoOf(GetLastError());
        return std::nullopt;
    }
    std::optional<SNativeFileInfo> info;
    if (GetFileType(hFile) == FILE_TYPE_DISK)
        info = InfoOfHandle(hFile, nError);
    else
    {
        info.emplace();
        info->eKind = ENativeKind::special;
        info->nMode = 0020644;
    }
    CloseHandle(hFile);
    return info;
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
    const std::optional<SNativeFileInfo> info = NativeFileInfo(nativePath, nError);
    if (info && info->eKind == ENativeKind::folder)
    {
        nError = EISDIR;
        return false;
    }
    return OpenNoLink(nativePath, nError);
}

bool CNativeFile::OpenNoLink(const QByteArray& nativePath, int& nError)
{
    Close();
    const HANDLE hFile = CreateFileW(Wide(nativePath).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        nError = ErrnoOf(GetLastError());
        return false;
    }
    m_fd = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_RDONLY | _O_BINARY);
    if (m_fd < 0)
    {
        CloseHandle(hFile);
        nError = EMFILE;
        return false;
    }
    return true;
}

std::optional<SNativeFileInfo> CNativeFile::Info(int& nError) const
{
    return InfoOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(m_fd)), nError);
}

qint64 CNativeFile::Read(char* pBuffer, qint64 nMax, int& nError)
{
    DWORD nRead = 0;
    const DWORD nAsk = static_cast<DWORD>(qMin<qint64>(nMax, 1 << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(m_fd)), pBuffer, nAsk, &nRead, nullptr))
    {
        const DWORD nCode = GetLastError();
        if (nCode == ERROR_HANDLE_EOF || nCode == ERROR_BROKEN_PIPE)
            return 0;
        nError = ErrnoOf(nCode);
        return -1;
    }
    return nRead;
}

void CNativeFile::Close()
{
    if (m_fd >= 0)
        _close(m_fd);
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
    const DWORD nAttributes = GetFileAttributesW(Wide(nativePath).c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES)
    {
        nError = ErrnoOf(GetLastError());
        return false;
    }
    if (nAttributes & FILE_ATTRIBUTE_READONLY)
    {
        nError = EACCES;
        return false;
    }
    return true;
}

QList<QByteArray> FolderEntryNames(const QByteArray& nativeFolder)
{
    QList<QByteArray> names;
    QByteArray pattern = nativeFolder.isEmpty() ? QByteArray(".") : nativeFolder;
    if (!pattern.endsWith('\\') && !pattern.endsWith('/'))
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW entry;
    const HANDLE hFind = FindFirstFileW(Wide(pattern).c_str(), &entry);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
        names << QByteArray::fromStdString(Utf8FromWide(entry.cFileName));
    while (FindNextFileW(hFind, &entry));
    FindClose(hFind);
    return names;
}

QByteArray WorkingFolder()
{
    std::vector<wchar_t> folder(MAX_PATH);
    for (;;)
    {
        const DWORD nLength = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (nLength == 0)
            return QByteArray();
        if (nLength < folder.size())
            break;
        folder.resize(nLength + 1);
    }
    return QByteArray::fromStdString(Utf8FromWide(folder.data()));
}

bool RemoveFile(const QByteArray& nativePath, int& nError)
{
    if (DeleteFileW(Wide(nativePath).c_str()))
        return true;
    nError = ErrnoOf(GetLastError());
    return false;
}

bool RemoveFile(const QByteArray& nativePath)
{
    int nError = 0;
    return RemoveFile(nativePath, nError);
}
