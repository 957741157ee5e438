// The Windows implementation of NativeFile.h, over the file layer
// (files/): what a path names, its kind and identity, opening a file to
// read, whether it may be written, and the reasons, are the layer's, so
// that the window sees a file as the command line and the writes do.
// Paths are UTF-8; errors are errno values or the layer's own codes
// (kOpenElsewhere, kReadOnlyFile), whose words FileErrorReason gives.
// NativeFileCommon.cpp holds what the two sides share.

#include "NativeFile.h"

#include "files/FileSystem.h"
#include "files/WidePath.h"

#include <cerrno>
#include <io.h>
#include <vector>

#include <windows.h>

QByteArray NativePathBytes(const QString& strPath)
{
    return strPath.toUtf8();
}

QString PathFromNative(const QByteArray& nativePath)
{
    return QString::fromUtf8(nativePath);
}

QString SystemReason(int nError)
{
    return QString::fromLocal8Bit(FileErrorReason(nError).c_str());
}

// Windows follows its links itself, and a folder cannot be read as a file:
// the same open as OpenWithoutBlocking, whose refusal of a folder
// (EISDIR) its callers take as "not a regular file".
bool CNativeFile::OpenNoLink(const QByteArray& nativePath, int& nError)
{
    return OpenWithoutBlocking(nativePath, nError);
}

qint64 CNativeFile::Read(char* pBuffer, qint64 nMax, int& nError)
{
    DWORD nRead = 0;
    const DWORD nAsk = static_cast<DWORD>(qMin<qint64>(nMax, 1 << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(m_fd)), pBuffer, nAsk, &nRead, nullptr))
    {
        const DWORD nCode = GetLastError();
        // The other end of a pipe gone is its end.
        if (nCode == ERROR_HANDLE_EOF || nCode == ERROR_BROKEN_PIPE)
            return 0;
        nError = FileErrorOfSystemCode(nCode);
        return -1;
    }
    return nRead;
}

void CNativeFile::Close()
{
    if (m_fd >= 0)
        CloseDescriptor(m_fd);
    m_fd = -1;
}

// A read-only file (or one the process may not write) is not written; a
// file another program holds open is, so that the save says why it fails.
bool MayWriteFile(const QByteArray& nativePath, int& nError)
{
    const int nRefusal = NSystem::MayReplace(nativePath.toStdString());
    if (nRefusal == 0 || nRefusal == kOpenElsewhere)
        return true;
    nError = nRefusal;
    return false;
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
    return NSystem::RemoveFile(nativePath.toStdString(), nError);
}
