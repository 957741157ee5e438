// The Windows implementation of StateFolder.h: quorvel\SUB\ under the
// user's local application data folder (%LOCALAPPDATA%). The profile's
// folders are the user's alone already (their access lists say so), so
// nothing is set on the folders made, and the trust rules reduce to the
// entry's kind. Paths are UTF-8, as everywhere in the program, with
// backslashes. A window's files are held with a byte-range lock far past
// their end, which keeps other windows from taking them and no one from
// reading them. StateFolderCommon.cpp holds what both sides share.

#include "StateFolder.h"

#include "NativeFile.h"
#include "StateFolderSystem.h"
#include "files/FilePath.h"
#include "files/FileSystem.h"
#include "files/WidePath.h"

#include <windows.h>
#include <io.h>
#include <fcntl.h>
#include <shlobj.h>

#include <cerrno>
#include <string>
#include <vector>


namespace
{
std::wstring Wide(const QByteArray& path)
{
    return WidePath(path.toStdString());
}

// The local application data folder without a trailing separator; empty
// when the system does not say. %LOCALAPPDATA% names it first, as
// $XDG_STATE_HOME does on POSIX: Windows sets it to that folder, and a
// test or a portable setup may point it elsewhere.
QByteArray LocalAppData()
{
    std::string folder;
    if (const wchar_t* pszVariable = _wgetenv(L"LOCALAPPDATA"))
        folder = Utf8FromWide(pszVariable);
    if (!IsAbsolutePath(folder))
        folder.clear();
    if (folder.empty())
    {
        PWSTR pszFolder = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &pszFolder)))
            folder = Utf8FromWide(pszFolder);
        CoTaskMemFree(pszFolder);
    }
    QByteArray path = QByteArray::fromStdString(folder);
    while (path.size() > 3 && (path.endsWith('\\') || path.endsWith('/')))
        path.chop(1);
    return path;
}

// A folder that is a folder and not a link (a junction or symbolic link).
bool IsOwnFolder(const QByteArray& path)
{
    const DWORD nAttributes = GetFileAttributesW(Wide(path).c_str());
    return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(nAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The lock that marks a file as a running window's: one byte far past any
// end, so that reading is never blocked.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

bool LockHandle(HANDLE hFile)
{
    OVERLAPPED at = {};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(hFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Opens (or with CREATE_NEW makes) a regular file of the folder for
// reading and writing, sharing all, without following a link; -1 when it
// is not such a file.
int OpenOwnFileAs(const QByteArray& path, DWORD nCreation)
{
    const HANDLE hFile = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, nCreation,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(hFile, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks != 1)
    {
        CloseHandle(hFile);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_RDWR | _O_BINARY);
    if (fd < 0)
        CloseHandle(hFile);
    return fd;
}

// The file's identity, to tell whether the path still names it.
std::optional<std::pair<DWORD, quint64>> IdentityOf(HANDLE hFile)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(hFile, &info))
        return std::nullopt;
    return std::make_pair(info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

} // namespace

namespace NStateFile
{
int OpenOwnFile(const QByteArray& path)
{
    return OpenOwnFileAs(path, OPEN_EXISTING);
}

bool LockNow(int fd)
{
    return LockHandle(HandleOf(fd));
}

bool StillAt(int fd, const QByteArray& path)
{
    const HANDLE hPath = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hPath == INVALID_HANDLE_VALUE)
        return false;
    const auto atPath = IdentityOf(hPath);
    CloseHandle(hPath);
    const auto held = IdentityOf(HandleOf(fd));
    return atPath && held && *atPath == *held;
}

std::optional<QByteArray> ReadFrom(int fd, qint64 nLargest, bool bWhole)
{
    const HANDLE hFile = HandleOf(fd);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size) || (bWhole && size.QuadPart > nLargest))
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(qMin<qint64>(size.QuadPart, nLargest)), Qt::Uninitialized);
    qsizetype nDone = 0;
    while (nDone < bytes.size())
    {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(quint64(nDone) & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(quint64(nDone) >> 32);
        DWORD nRead = 0;
        const DWORD nAsk = static_cast<DWORD>(qMin<qsizetype>(bytes.size() - nDone, 1 << 30));
        if (!ReadFile(hFile, bytes.data() + nDone, nAsk, &nRead, &at) || nRead == 0)
            return std::nullopt;
        nDone += nRead;
    }
    return bytes;
}

// Through the open handle, which has DELETE access: the file goes when it
// is closed, and it is surely the file that was held.
void RemoveIfStillAt(int fd, const QByteArray& path)
{
    if (!StillAt(fd, path))
        return;
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(HandleOf(fd), FileDispositionInfo, &disposition, sizeof disposition))
        DeleteFileW(Wide(path).c_str());
}
void Close(int& fd)
{
    if (fd >= 0)
        _close(fd);
    fd = -1;
}

} // namespace NStateFile

using namespace NStateFile;

QList<QByteArray> StateFolderPlaces(const char* pszSub)
{
    const QByteArray base = LocalAppData();
    if (base.isEmpty())
        return {};
    return {base + "\\quorvel\\" + pszSub + '\\'};
}

// Makes each missing folder on the way (the base too, as on POSIX); the
// reason names what is in the way: a file where a folder should be is
// "Not a directory". quorvel\ and SUB\ must be folders, not links.
QByteArray MakeStateFolder(const QByteArray& place, QString& strReason)
{
    QByteArray path = place;
    while (path.endsWith('\\'))
        path.chop(1);
    const qsizetype nSub = path.lastIndexOf('\\');
    const qsizetype nQuorvel = nSub > 0 ? path.lastIndexOf('\\', nSub - 1) : -1;
    const qsizetype nRoot = static_cast<qsizetype>(NWindowsPath::RootLength(path.toStdString()));
    for (qsizetype nEnd = path.indexOf('\\', nRoot); ; nEnd = path.indexOf('\\', nEnd + 1))
    {
        const QByteArray step = nEnd < 0 ? path : path.left(nEnd);
        if (!step.isEmpty() && nEnd != 0)
        {
            if (!CreateDirectoryW(Wide(step).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            {
                strReason = SystemReason(FileErrorOfSystemCode(GetLastError()));
                return QByteArray();
            }
            const DWORD nAttributes = GetFileAttributesW(Wide(step).c_str());
            const bool bFolder = nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY);
            const bool bProgramsOwn = nEnd < 0 || nEnd > nQuorvel;
            if (!bFolder || (bProgramsOwn && !IsOwnFolder(step)))
            {
                strReason = SystemReason(ENOTDIR);
                return QByteArray();
            }
        }
        if (nEnd < 0)
            break;
    }
    return path + '\\';
}

QList<QByteArray> ExistingStateFolders(const char* pszSub)
{
    QList<QByteArray> folders;
    for (const QByteArray& place : StateFolderPlaces(pszSub))
    {
        if (IsOwnFolder(place.left(place.size() - 1)))
            folders << place;
    }
    return folders;
}

EStateTrust StateEntryTrust(const SStateEntryFacts& facts, unsigned, bool bFolder)
{
    if (bFolder ? facts.bFolder : (facts.bRegular && facts.nLinks == 1))
        return EStateTrust::own;
    return EStateTrust::foreign;
}

bool IsSafeStateBase(const SStateEntryFacts& facts, unsigned)
{
    return facts.bFolder;
}

qint64 CHeldStateFile::ModifiedTime() const
{
    FILETIME written;
    if (m_fd < 0 || !GetFileTime(HandleOf(m_fd), nullptr, nullptr, &written))
        return 0;
    // 100 ns steps since 1601.
    const qint64 nSince1601 = qint64((quint64(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    return (nSince1601 - 116444736000000000LL) * 100;
}

bool CHeldStateFile::Write(const QByteArray& path, const QList<QByteArray>& parts, int& nError)
{
    int fd = -1;
    QByteArray temporary;
    for (unsigned nTry = 0; nTry < 100 && fd < 0; ++nTry)
    {
        temporary = path + '.' + QByteArray::number(quint64(GetTickCount64() + nTry) % 1000000).rightJustified(6, '0');
        fd = OpenOwnFileAs(temporary, CREATE_NEW);
        if (fd < 0 && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (fd < 0)
    {
        nError = FileErrorOfSystemCode(GetLastError());
        return false;
    }
    const HANDLE hFile = HandleOf(fd);
    bool bWritten = LockHandle(hFile);
    for (const QByteArray& part : parts)
    {
        for (qsizetype nAt = 0; bWritten && nAt < part.size();)
        {
            DWORD nDone = 0;
            bWritten = WriteFile(hFile, part.constData() + nAt,
                                 static_cast<DWORD>(qMin<qsizetype>(part.size() - nAt, 1 << 30)), &nDone, nullptr);
            nAt += nDone;
        }
    }
    // A file held open cannot be replaced on every Windows: the one held
    // at the same path is let go first (the new one is locked already).
    if (bWritten && m_fd >= 0 && m_Path == path)
        Release();
    // Renamed through its own handle, which then knows the name it has.
    if (!bWritten)
        nError = FileErrorOfSystemCode(GetLastError());
    if (!bWritten || !NSystem::RenameOpen(fd, temporary.toStdString(), path.toStdString(), nError))
    {
        Close(fd);
        DeleteFileW(Wide(temporary).c_str());
        return false;
    }
    // The file held before had another name: it is replaced by this one.
    if (m_fd >= 0 && m_Path != path)
        RemoveIfStillAt(m_fd, m_Path);
    Release();
    m_fd = fd;
    m_Path = path;
    return true;
}

QByteArray RealPathOf(const QByteArray& path)
{
    std::vector<wchar_t> full(32768);
    const DWORD nLength = GetFullPathNameW(Wide(path).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (nLength == 0 || nLength >= full.size())
        return path;
    return QByteArray::fromStdString(Utf8FromWide(full.data()));
}
