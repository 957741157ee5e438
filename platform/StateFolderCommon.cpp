// The part of StateFolder.h that is the same on every system: the first
// place that can be had, and the held files, over the calls of
// StateFolderSystem.h.

#include "StateFolder.h"

#include "NativeFile.h"
#include "StateFolderSystem.h"

using namespace NStateFile;

QByteArray StateFolder(const char* pszSub)
{
    for (const QByteArray& place : StateFolderPlaces(pszSub))
    {
        QString strReason;
        const QByteArray folder = MakeStateFolder(place, strReason);
        if (!folder.isEmpty())
            return folder;
    }
    return QByteArray();
}

QByteArray ExistingStateFolder(const char* pszSub)
{
    const QList<QByteArray> folders = ExistingStateFolders(pszSub);
    return folders.isEmpty() ? QByteArray() : folders.first();
}

bool LockOpenStateFile(int fd)
{
    return LockNow(fd);
}

CHeldStateFile::~CHeldStateFile()
{
    Release();
}

CHeldStateFile::CHeldStateFile(CHeldStateFile&& other) noexcept : m_fd(other.m_fd), m_Path(std::move(other.m_Path))
{
    other.m_fd = -1;
    other.m_Path.clear();
}

CHeldStateFile& CHeldStateFile::operator=(CHeldStateFile&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_fd = other.m_fd;
        m_Path = std::move(other.m_Path);
        other.m_fd = -1;
        other.m_Path.clear();
    }
    return *this;
}

std::optional<QByteArray> CHeldStateFile::Take(const QByteArray& path, qint64 nLargest)
{
    int fd = OpenOwnFile(path);
    if (fd < 0)
        return std::nullopt;
    // Locked: its window still runs, or another is offering it right now.
    // Gone or replaced once locked: that other one has just dealt with it.
    if (!LockNow(fd) || !StillAt(fd, path))
    {
        Close(fd);
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = ReadFrom(fd, nLargest, false);
    if (!bytes)
    {
        Close(fd);
        return std::nullopt;
    }
    Release();
    m_fd = fd;
    m_Path = path;
    return bytes;
}

std::optional<QByteArray> CHeldStateFile::ReadAll(qint64 nLargest) const
{
    if (m_fd < 0)
        return std::nullopt;
    return ReadFrom(m_fd, nLargest, true);
}

void CHeldStateFile::Remove()
{
    if (m_fd >= 0)
        RemoveIfStillAt(m_fd, m_Path);
    Release();
}

void CHeldStateFile::Release()
{
    Close(m_fd);
    m_Path.clear();
}

void RemoveStaleTemporaries(const QByteArray& folder, const QByteArray& suffix)
{
    for (const QByteArray& name : FolderEntryNames(folder))
    {
        const qsizetype nDot = name.lastIndexOf('.');
        if (nDot < 0 || name.size() - nDot != 7 || !name.left(nDot).endsWith(suffix))
            continue;
        const QByteArray path = folder + name;
        int fd = OpenOwnFile(path);
        if (fd < 0)
            continue;
        if (LockNow(fd))
            RemoveIfStillAt(fd, path);
        Close(fd);
    }
}
