// The Windows system calls of the file layer (FileSystem.h), over the
// wide-character calls with paths converted from UTF-8 (WidePath).

#include "FileSystem.h"

#include "FilePath.h"
#include "WidePath.h"

#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <aclapi.h>

namespace NSystem
{
namespace
{
// The errno value, or one of this layer's codes, for a Windows error code.
int ErrorNumberFor(DWORD nCode)
{
    switch (nCode)
    {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return kOpenElsewhere;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

bool IsReadOnly(const std::string& strPath)
{
    const DWORD nAttributes = GetFileAttributesW(WidePath(strPath).c_str());
    return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (nAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Access denied on a file that is not read-only means another program
// holds it (with delete sharing, a rename over it is still refused).
int RefusalFor(const std::string& strPath, DWORD nCode)
{
    const int nError = ErrorNumberFor(nCode);
    if (nError != EACCES)
        return nError;
    return IsReadOnly(strPath) ? kReadOnlyFile : nError;
}

void FillFromHandle(HANDLE hFile, SLook& look)
{
    look.bExists = true;
    // A device (NUL, CON, COM1) or a pipe has no file information; a pipe
    // is not read as a source here (pipes are POSIX's), so it is no bPipe.
    const DWORD nType = GetFileType(hFile);
    if (nType != FILE_TYPE_DISK)
    {
        look.nMode = nType == FILE_TYPE_PIPE ? _S_IFIFO : _S_IFCHR;
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(hFile, &info))
    {
        look.bRegular = true;
        look.nMode = _S_IFREG;
        return;
    }
    look.identity.nDevice = info.dwVolumeSerialNumber;
    look.identity.nInode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    look.identity.nSize = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    const std::uint64_t nTime =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    look.identity.nModifiedSeconds = static_cast<std::int64_t>(nTime / 10000000u);
    look.identity.nModifiedNanoseconds = static_cast<std::int64_t>(nTime % 10000000u) * 100;
    look.nLinks = info.nNumberOfLinks;
    look.bFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    look.nMode = look.bFolder ? _S_IFDIR : _S_IFREG;
    look.bRegular = !look.bFolder;
}
} // namespace

int Look(const std::string& strPath, SLook& look)
{
    look = SLook();
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        const DWORD nCode = GetLastError();
        if (nCode == ERROR_FILE_NOT_FOUND || nCode == ERROR_PATH_NOT_FOUND)
            return 0;
        // A file held without any sharing still has attributes.
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExW(WidePath(strPath).c_str(), GetFileExInfoStandard, &data))
        {
            look.bExists = true;
            look.bFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            look.bRegular = !look.bFolder;
            look.nMode = look.bFolder ? _S_IFDIR : _S_IFREG;
            look.identity.nSize =
                static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
            return 0;
        }
        return ErrorNumberFor(nCode);
    }
    FillFromHandle(hFile, look);
    CloseHandle(hFile);
    return 0;
}

int LookOpen(int fd, SLook& look)
{
    look = SLook();
    const HANDLE hFile = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (hFile == INVALID_HANDLE_VALUE)
        return EBADF;
    FillFromHandle(hFile, look);
    return 0;
}

int CheckFolder(const std::string&)
{
    // A missing folder shows when the temporary file is made.
    return 0;
}

bool FollowLinks(const std::string& strPath, std::string& strTarget, int&)
{
    // Windows opens through its links itself.
    strTarget = strPath;
    return true;
}

bool Resolve(const std::string& strPath, std::string& strResolved)
{
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    std::wstring strWide(MAX_PATH, L'\0');
    DWORD nLength = GetFinalPathNameByHandleW(hFile, &strWide[0], static_cast<DWORD>(strWide.size()), 0);
    if (nLength >= strWide.size())
    {
        strWide.resize(nLength + 1);
        nLength = GetFinalPathNameByHandleW(hFile, &strWide[0], static_cast<DWORD>(strWide.size()), 0);
    }
    CloseHandle(hFile);
    if (nLength == 0 || nLength >= strWide.size())
        return false;
    strWide.resize(nLength);
    strResolved = Utf8FromWide(strWide.c_str());
    // "\\?\C:\x" is shown as "C:\x"; a share keeps its long form.
    if (strResolved.compare(0, 4, "\\\\?\\") == 0 && strResolved.compare(4, 4, "UNC\\") != 0)
        strResolved.erase(0, 4);
    return true;
}

int MayReplace(const std::string& strPath)
{
    if (IsReadOnly(strPath))
        return kReadOnlyFile;
    // A program that opened the file without sharing makes this fail with
    // a sharing violation.
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return RefusalFor(strPath, GetLastError());
    CloseHandle(hFile);
    return 0;
}

bool FolderRefusesRename(const std::string&, const SLook&)
{
    return false;
}

// Their full paths, compared without regard to case as Windows does.
bool SameNewFile(const std::string& strFirst, const std::string& strSecond)
{
    auto full = [](const std::string& strPath) {
        const std::wstring strWide = WidePath(strPath);
        std::wstring strFull(MAX_PATH, L'\0');
        DWORD nLength = GetFullPathNameW(strWide.c_str(), static_cast<DWORD>(strFull.size()), &strFull[0], nullptr);
        if (nLength >= strFull.size())
        {
            strFull.resize(nLength);
            nLength = GetFullPathNameW(strWide.c_str(), nLength, &strFull[0], nullptr);
        }
        strFull.resize(nLength < strFull.size() ? nLength : 0);
        return strFull.empty() ? strWide : strFull;
    };
    const std::wstring strA = full(strFirst), strB = full(strSecond);
    return CompareStringOrdinal(strA.c_str(), static_cast<int>(strA.size()), strB.c_str(), static_cast<int>(strB.size()),
                                TRUE) == CSTR_EQUAL;
}

// Text files are written in text mode, which ends each line with CR LF.
// The file is not shared for deletion: while this process holds it, no
// other can remove it as a left-over (RemoveIfUnheld) or rename it, which
// is the lock a writer holds on POSIX. The writer renames it, and a stop
// removes it, through its own handle (DELETE access).
int CreateNew(const std::string& strPath, bool bText, bool, int& nError)
{
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        nError = ErrorNumberFor(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), bText ? _O_TEXT : _O_BINARY);
    if (fd < 0)
    {
        CloseHandle(hFile);
        nError = EMFILE;
    }
    return fd;
}

int OpenReadWrite(const std::string& strPath, int& nError)
{
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        nError = RefusalFor(strPath, GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_BINARY);
    if (fd < 0)
    {
        CloseHandle(hFile);
        nError = EMFILE;
    }
    return fd;
}

void SetTextMode(int fd, bool bText)
{
    _setmode(fd, bText ? _O_TEXT : _O_BINARY);
}

// A second handle of the same open file keeps its sharing, and so the lock.
int HoldLock(int fd)
{
    HANDLE hSecond = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(fd)), GetCurrentProcess(), &hSecond,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
        return -1;
    const int nSecond = _open_osfhandle(reinterpret_cast<intptr_t>(hSecond), _O_BINARY);
    if (nSecond < 0)
        CloseHandle(hSecond);
    return nSecond;
}

bool KeepAttributes(int, const std::string&, const SLook&)
{
    return true;
}

long long WriteSome(int fd, const char* pData, std::size_t nLength)
{
    const unsigned nPart = nLength > (1u << 30) ? (1u << 30) : static_cast<unsigned>(nLength);
    return _write(fd, pData, nPart);
}

long long ReadSomeAt(int fd, char* pBuffer, std::size_t nLength, long long nOffset)
{
    if (_lseeki64(fd, nOffset, SEEK_SET) < 0)
        return -1;
    const unsigned nPart = nLength > (1u << 30) ? (1u << 30) : static_cast<unsigned>(nLength);
    return _read(fd, pBuffer, nPart);
}

bool WriteAllAt(int fd, const char* pData, std::size_t nLength, long long nOffset, int& nError)
{
    if (_lseeki64(fd, nOffset, SEEK_SET) < 0)
    {
        nError = errno;
        return false;
    }
    while (nLength > 0)
    {
        const long long nWritten = WriteSome(fd, pData, nLength);
        if (nWritten <= 0)
        {
            nError = nWritten < 0 ? errno : ENOSPC;
            return false;
        }
        pData += nWritten;
        nLength -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

bool Rewind(int fd, int& nError)
{
    if (_lseeki64(fd, 0, SEEK_SET) == 0)
        return true;
    nError = errno;
    return false;
}

// Text mode writes more bytes than it is given: the file's length is where
// its position is.
long long Position(int fd)
{
    return _lseeki64(fd, 0, SEEK_CUR);
}

bool CutAt(int fd, long long nLength, int& nError)
{
    if (_chsize_s(fd, nLength) == 0)
        return true;
    nError = errno;
    return false;
}

bool Sync(int fd, int& nError)
{
    if (_commit(fd) == 0)
        return true;
    nError = errno;
    return false;
}

void SyncFolder(const std::string&)
{
}

bool Close(int fd, int& nError)
{
    if (_close(fd) == 0)
        return true;
    nError = errno;
    return false;
}

// Allocates nothing: a stop calls it while the main thread, which may hold
// the heap's lock, is held still.
int RemoveFile(const char* pszPath)
{
    wchar_t szWide[4096];
    if (MultiByteToWideChar(CP_UTF8, 0, pszPath, -1, szWide, 4096) == 0)
        return -1;
    return DeleteFileW(szWide) ? 0 : -1;
}

// Marked through the holder's own handle, which has DELETE access: the
// file goes when its last handle closes. Without one, by its name.
int RemoveHeldFile(int fd, const char* pszPath)
{
    if (fd >= 0)
    {
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        if (SetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), FileDispositionInfo, &disposition,
                                       sizeof disposition))
            return 0;
    }
    return RemoveFile(pszPath);
}

bool RemoveFile(const std::string& strPath, int& nError)
{
    if (DeleteFileW(WidePath(strPath).c_str()))
        return true;
    nError = ErrorNumberFor(GetLastError());
    return false;
}

namespace
{
// Renames the file open as hFile over the target in one step, through
// that handle: no other open of a file of CreateNew may rename it.
bool RenameHeld(HANDLE hFile, const std::string& strTarget)
{
    std::wstring strWide = WidePath(strTarget);
    std::wstring strFull(MAX_PATH, L'\0');
    DWORD nLength = GetFullPathNameW(strWide.c_str(), static_cast<DWORD>(strFull.size()), &strFull[0], nullptr);
    if (nLength >= strFull.size())
    {
        strFull.resize(nLength);
        nLength = GetFullPathNameW(strWide.c_str(), nLength, &strFull[0], nullptr);
    }
    if (nLength == 0 || nLength >= strFull.size())
        return false;
    strFull.resize(nLength);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (strFull.size() + 1) * sizeof(wchar_t), 0);
    auto* pInfo = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    pInfo->ReplaceIfExists = TRUE;
    pInfo->RootDirectory = nullptr;
    pInfo->FileNameLength = static_cast<DWORD>(strFull.size() * sizeof(wchar_t));
    std::memcpy(pInfo->FileName, strFull.c_str(), (strFull.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(hFile, FileRenameInfo, pInfo, static_cast<DWORD>(buffer.size())) != 0;
}
} // namespace

// The rename replaces the file in one step; a second name made first
// (where the file system has them) keeps the old file.
bool ReplaceKeepingOld(const std::string& strTemporary, int nHeld, const std::string& strTarget, bool bExists,
                       std::string& strKept, int& nKeptLock, int& nError)
{
    strKept.clear();
    nKeptLock = -1;
    const std::string strOld = KeptName(strTemporary);
    const bool bLinked = bExists && CreateHardLinkW(WidePath(strOld).c_str(), WidePath(strTarget).c_str(), nullptr);
    const bool bMoved = nHeld >= 0 ? RenameHeld(reinterpret_cast<HANDLE>(_get_osfhandle(nHeld)), strTarget)
                                   : MoveFileExW(WidePath(strTemporary).c_str(), WidePath(strTarget).c_str(),
                                                 MOVEFILE_REPLACE_EXISTING) != 0;
    if (bMoved)
    {
        if (bLinked)
            strKept = strOld;
        return true;
    }
    nError = RefusalFor(strTarget, GetLastError());
    // Replacing a file that is open elsewhere is refused as access denied.
    if (nError == EACCES && bExists)
        nError = kOpenElsewhere;
    if (bLinked)
        DeleteFileW(WidePath(strOld).c_str());
    return false;
}

bool RenameOpen(int fd, const std::string&, const std::string& strTo, int& nError)
{
    if (RenameHeld(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), strTo))
        return true;
    nError = RefusalFor(strTo, GetLastError());
    return false;
}

std::string KeptName(const std::string& strTemporary)
{
    return strTemporary + "o";
}

bool PutBack(const std::string& strKept, const std::string& strTarget, int& nError)
{
    if (MoveFileExW(WidePath(strKept).c_str(), WidePath(strTarget).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    nError = ErrorNumberFor(GetLastError());
    return false;
}

std::size_t NameMax(const std::string&)
{
    return 255;
}

unsigned long long ProcessNumber()
{
    return GetCurrentProcessId();
}

std::vector<std::string> FolderNames(const std::string& strFolder)
{
    std::vector<std::string> names;
    std::string strPattern = strFolder.empty() ? std::string(".") : strFolder;
    if (strPattern.back() != '\\' && strPattern.back() != '/')
        strPattern += '\\';
    strPattern += '*';
    WIN32_FIND_DATAW entry;
    const HANDLE hFind = FindFirstFileW(WidePath(strPattern).c_str(), &entry);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(Utf8FromWide(entry.cFileName));
    while (FindNextFileW(hFind, &entry));
    FindClose(hFind);
    return names;
}

namespace
{
// Whether the file open as hFile is this user's: its owner is the user of
// the process's token, or the owner the token gives the files it makes
// (the Administrators group, for an administrator).
bool IsUsersOwn(HANDLE hFile)
{
    PSID pOwner = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (GetSecurityInfo(hFile, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &pOwner, nullptr, nullptr, nullptr,
                        &pDescriptor) != ERROR_SUCCESS)
        return false;
    bool bOwn = false;
    HANDLE hToken = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
    {
        for (const TOKEN_INFORMATION_CLASS eClass : {TokenUser, TokenOwner})
        {
            DWORD nSize = 0;
            GetTokenInformation(hToken, eClass, nullptr, 0, &nSize);
            std::vector<char> buffer(nSize);
            if (nSize == 0 || !GetTokenInformation(hToken, eClass, buffer.data(), nSize, &nSize))
                continue;
            const PSID pSid = eClass == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                                  : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
            bOwn = bOwn || EqualSid(pOwner, pSid);
        }
        CloseHandle(hToken);
    }
    LocalFree(pDescriptor);
    return bOwn;
}
} // namespace

// A writer holds its temporary file without sharing it for deletion: the
// open asks for DELETE access, which fails while one does. The file is
// removed through this open, so it is the file that was looked at.
bool RemoveIfUnheld(const std::string& strPath)
{
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool bRemoved = false;
    if (GetFileType(hFile) == FILE_TYPE_DISK && GetFileInformationByHandle(hFile, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 && IsUsersOwn(hFile))
    {
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        bRemoved = SetFileInformationByHandle(hFile, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    }
    CloseHandle(hFile);
    return bRemoved;
}

std::string ErrorText(int nError)
{
    return std::strerror(nError);
}
} // namespace NSystem

int OpenToRead(const std::string& strPath, int& nError)
{
    const std::wstring strWide = WidePath(strPath);
    const DWORD nAttributes = GetFileAttributesW(strWide.c_str());
    // A folder cannot be opened at all on Windows; it is named as such
    // rather than refused with "Permission denied".
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        nError = EISDIR;
        return -1;
    }
    const HANDLE hFile = CreateFileW(strWide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        nError = NSystem::ErrorNumberFor(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_RDONLY | _O_BINARY);
    if (fd < 0)
    {
        CloseHandle(hFile);
        nError = EMFILE;
    }
    return fd;
}

int FileErrorOfSystemCode(unsigned long nCode)
{
    return NSystem::ErrorNumberFor(nCode);
}

std::FILE* ReadingStream(int fd)
{
    return _fdopen(fd, "rb");
}

void CloseDescriptor(int fd)
{
    _close(fd);
}
