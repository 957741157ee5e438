// The part of NativeFile.h that is the same on every system: what a path
// names and reading a small file whole, over the file layer (files/) and
// the calls NativeFile.cpp (POSIX) and NativeFileWindows.cpp give.

#include "NativeFile.h"

#include "files/FileSystem.h"

namespace
{
// Lookups by path and by open file both end here, so they sort files into kinds alike. An empty
// status passes through as nothing.
std::optional<SNativeFileInfo> InfoOf(const std::optional<SFileStatus>& status)
{
    if (!status)
        return std::nullopt;
    SNativeFileInfo file;
    file.identity = status->identity;
    // Whatever is neither regular nor a folder counts as special.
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

CNativeFile::~CNativeFile()
{
    Close();
}

bool CNativeFile::OpenWithoutBlocking(const QByteArray& nativePath, int& nError)
{
    // Overwriting m_fd without closing it would leak the earlier file.
    Close();
    m_fd = OpenToRead(nativePath.toStdString(), nError);
    return m_fd >= 0;
}

std::optional<SNativeFileInfo> CNativeFile::Info(int& nError) const
{
    return InfoOf(StatusOfOpen(m_fd, nError));
}

std::optional<QByteArray> ReadSmallFile(const QByteArray& nativePath, qint64 nLargest)
{
    CNativeFile file;
    int nError = 0;
    if (!file.OpenNoLink(nativePath, nError))
        return std::nullopt;
    // Kind and size are taken from the open file, so they describe what is read even if the path
    // is replaced meanwhile. OpenNoLink lets folders through; the kind test refuses them. A size
    // equal to nLargest is still accepted.
    const std::optional<SNativeFileInfo> info = file.Info(nError);
    if (!info || info->eKind != ENativeKind::regular || info->identity.nSize > nLargest)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(info->identity.nSize), Qt::Uninitialized);
    qsizetype nRead = 0;
    while (nRead < bytes.size())
    {
        // One read may give less than asked: 10 bytes can arrive as 4 and then 6.
        const qint64 n = file.Read(bytes.data() + nRead, bytes.size() - nRead, nError);
        if (n <= 0)
            break;
        nRead += n;
    }
    // The buffer began uninitialized, so it is handed out only when completely filled. An empty
    // file gives an empty array, not nothing.
    if (nRead != bytes.size())
        return std::nullopt;
    return bytes;
}

QList<QByteArray> FolderEntryNames(const QByteArray& nativeFolder)
{
    QList<QByteArray> names;
    for (const std::string& strName : NSystem::FolderNames(nativeFolder.toStdString()))
        names << QByteArray::fromStdString(strName);
    return names;
}

bool RemoveFile(const QByteArray& nativePath)
{
    int nError = 0;
    // For callers that need only the outcome; the error number is dropped.
    return RemoveFile(nativePath, nError);
}
