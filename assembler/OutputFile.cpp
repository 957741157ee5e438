#include "OutputFile.h"

#include "sink/MessageSink.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include "sink/WidePath.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
// The system calls, in the few forms the two platforms differ in.
#ifdef _WIN32
// Another program holds the file open and lets nobody write or replace it.
// No errno value says so; ReasonFor gives the words.
constexpr int kOpenElsewhere = -1000;

// The errno value, or kOpenElsewhere, for a Windows error code.
int ErrorNumberFor(DWORD nCode)
{
    switch (nCode)
    {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return kOpenElsewhere;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

// Whether the file could be written and replaced now: 0, or why not. A
// program that opened it without sharing makes this fail with a sharing
// violation; a read-only file with access denied.
int ReplaceRefusal(const std::string& strPath)
{
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return ErrorNumberFor(GetLastError());
    CloseHandle(hFile);
    return 0;
}

// The volume and index that identify an existing file, however it is named
// (case, slashes, a relative path, short names).
bool FileIdentity(const std::string& strPath, unsigned long long& nVolume, unsigned long long& nIndex)
{
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool bKnown = GetFileInformationByHandle(hFile, &info) != 0;
    CloseHandle(hFile);
    if (!bKnown)
        return false;
    nVolume = info.dwVolumeSerialNumber;
    nIndex = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// Whether two names of files that do not exist yet would name one file:
// their full paths, compared without regard to case as Windows does.
bool SameFullPath(const std::string& strFirst, const std::string& strSecond)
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
    return CompareStringOrdinal(strA.c_str(), static_cast<int>(strA.size()), strB.c_str(),
                                static_cast<int>(strB.size()), TRUE) == CSTR_EQUAL;
}

using SFileInfo = struct _stat64;
int GetInfo(const std::string& strPath, SFileInfo& info) { return _wstat64(WidePath(strPath).c_str(), &info); }
bool IsFolder(const SFileInfo& info) { return (info.st_mode & _S_IFMT) == _S_IFDIR; }
bool IsRegular(const SFileInfo& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }
// Text files are written in text mode, which ends each line with CR LF; the
// object file in binary mode, byte for byte.
// The file is shared for deletion, so that a stop can remove it while it is
// still open (it goes when the program ends).
int CreateNew(const std::string& strPath, bool bText)
{
    const HANDLE hFile = CreateFileW(WidePath(strPath).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        errno = ErrorNumberFor(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), bText ? _O_TEXT : _O_BINARY);
    if (fd < 0)
    {
        CloseHandle(hFile);
        errno = EMFILE;
    }
    return fd;
}
int OpenExisting(const std::string& strPath, bool bText)
{
    const int fd = _wopen(WidePath(strPath).c_str(), _O_WRONLY | _O_NOINHERIT | (bText ? _O_TEXT : _O_BINARY));
    if (fd < 0 && (_doserrno == ERROR_SHARING_VIOLATION || _doserrno == ERROR_LOCK_VIOLATION))
        errno = kOpenElsewhere;
    return fd;
}
long long WriteSome(int fd, const char* pData, std::size_t nLength)
{
    const unsigned nPart = nLength > (1u << 30) ? (1u << 30) : static_cast<unsigned>(nLength);
    return _write(fd, pData, nPart);
}
// Text mode writes more bytes than it is given: the file's length is where
// its position is.
bool CutAtPosition(int fd) { return _chsize_s(fd, _lseeki64(fd, 0, SEEK_CUR)) == 0; }
int CloseFile(int fd) { return _close(fd); }
// Allocates nothing: a stop calls it while the main thread, which may hold
// the heap's lock, is held still.
int RemoveFile(const char* pszPath)
{
    wchar_t szWide[4096];
    if (MultiByteToWideChar(CP_UTF8, 0, pszPath, -1, szWide, 4096) == 0)
        return -1;
    return DeleteFileW(szWide) ? 0 : -1;
}
// rename does not replace an existing file on Windows; MoveFileExW does.
bool ReplaceWith(const std::string& strTemporary, const std::string& strTarget, bool bExists)
{
    if (MoveFileExW(WidePath(strTemporary).c_str(), WidePath(strTarget).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = ErrorNumberFor(GetLastError());
    // Replacing a file that is open elsewhere is refused as access denied;
    // opening it tells which it was.
    if (errno == EACCES && bExists && ReplaceRefusal(strTarget) == kOpenElsewhere)
        errno = kOpenElsewhere;
    return false;
}
#else
using SFileInfo = struct stat;
int GetInfo(const std::string& strPath, SFileInfo& info) { return ::lstat(strPath.c_str(), &info); }
bool IsFolder(const SFileInfo& info) { return S_ISDIR(info.st_mode); }
bool IsRegular(const SFileInfo& info) { return S_ISREG(info.st_mode); }
// 0666 before the umask, as any new file gets.
int CreateNew(const std::string& strPath, bool)
{
    return ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}
int OpenExisting(const std::string& strPath, bool)
{
    return ::open(strPath.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
}
long long WriteSome(int fd, const char* pData, std::size_t nLength)
{
    return ::write(fd, pData, nLength);
}
bool CutAtPosition(int fd)
{
    const off_t nLength = ::lseek(fd, 0, SEEK_CUR);
    return nLength >= 0 && ::ftruncate(fd, nLength) == 0;
}
int CloseFile(int fd) { return ::close(fd); }
int RemoveFile(const char* pszPath) { return ::unlink(pszPath); }
bool ReplaceWith(const std::string& strTemporary, const std::string& strTarget, bool bExists)
{
#ifdef RENAME_EXCHANGE
    // Swapping the two names, then removing the old file under the
    // temporary name, replaces the output as atomically as rename does, but
    // spares the flush that ext4 starts on every rename over a file: a
    // millisecond or more a file. Where the swap is not supported, rename.
    if (bExists &&
        ::renameat2(AT_FDCWD, strTemporary.c_str(), AT_FDCWD, strTarget.c_str(), RENAME_EXCHANGE) == 0)
    {
        ::unlink(strTemporary.c_str());
        return true;
    }
#else
    (void)bExists;
#endif
    return ::rename(strTemporary.c_str(), strTarget.c_str()) == 0;
}
#endif

// The words for an error number of the calls above.
std::string ReasonFor(int nError)
{
#ifdef _WIN32
    if (nError == kOpenElsewhere)
        return "the file is open in another program";
#endif
    return std::strerror(nError != 0 ? nError : EIO);
}

// The folder part of a path, with its separator ("" for a bare name). On
// Windows a drive letter alone ("C:prog.obj") is a folder too.
std::string FolderOf(const std::string& strPath)
{
#ifdef _WIN32
    const std::size_t nSlash = strPath.find_last_of("\\/:");
#else
    const std::size_t nSlash = strPath.rfind('/');
#endif
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

// The file a path names once symbolic links are followed: a link is
// written through, and stays a link. A link that names nothing yet gives
// the path the new file will have. False with the system's error.
bool FollowLinks(const std::string& strPath, std::string& strTarget, int& nError)
{
    strTarget = strPath;
#ifndef _WIN32
    for (int nHops = 0; nHops < 40; ++nHops)
    {
        struct stat info;
        if (::lstat(strTarget.c_str(), &info) != 0)
        {
            nError = errno;
            return errno == ENOENT;
        }
        if (!S_ISLNK(info.st_mode))
            return true;
        std::string strLink(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t nLength = ::readlink(strTarget.c_str(), &strLink[0], strLink.size());
        if (nLength < 0)
        {
            nError = errno;
            return false;
        }
        // A link that grew since it was looked at is read again.
        if (static_cast<std::size_t>(nLength) == strLink.size())
            continue;
        strLink.resize(static_cast<std::size_t>(nLength));
        strTarget = strLink[0] == '/' ? strLink : FolderOf(strTarget) + strLink;
    }
    nError = ELOOP;
    return false;
#else
    (void)nError;
    return true;
#endif
}

// The temporary files that exist, so that RemoveTemporaryOutputs can find
// them from a signal handler: fixed slots, no allocation, no locks. This is
// process-wide by nature; a slot is taken while a temporary file exists and
// given back when it is renamed or removed.
constexpr int kSlots = 16;
constexpr std::size_t kSlotPathSize = 4096;
enum : int { kSlotFree = 0, kSlotFilling = 1, kSlotInUse = 2 };
struct STemporarySlot
{
    std::atomic<int> nState{kSlotFree};
    char szPath[kSlotPathSize];
};
STemporarySlot g_Temporaries[kSlots];

// A slot holding the path, or -1 when none is free or the path is too long
// (the file is then not removed at a signal).
int TakeSlot(const std::string& strPath)
{
    if (strPath.size() >= kSlotPathSize)
        return -1;
    for (int i = 0; i < kSlots; ++i)
    {
        int nFree = kSlotFree;
        if (!g_Temporaries[i].nState.compare_exchange_strong(nFree, kSlotFilling))
            continue;
        std::memcpy(g_Temporaries[i].szPath, strPath.c_str(), strPath.size() + 1);
        g_Temporaries[i].nState.store(kSlotInUse);
        return i;
    }
    return -1;
}

void GiveBackSlot(int& nSlot)
{
    if (nSlot >= 0)
        g_Temporaries[nSlot].nState.store(kSlotFree);
    nSlot = -1;
}

// Six letters or digits that differ from call to call and from process to
// process.
std::string UniqueSuffix()
{
    static std::atomic<unsigned long long> s_nCount{0};
    unsigned long long nMix =
        static_cast<unsigned long long>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
        (s_nCount.fetch_add(1) * 0x9E3779B97F4A7C15ull);
#ifdef _WIN32
    nMix ^= static_cast<unsigned long long>(GetCurrentProcessId()) << 32;
#else
    nMix ^= static_cast<unsigned long long>(::getpid()) << 32;
#endif
    nMix ^= nMix >> 29;
    nMix *= 0xBF58476D1CE4E5B9ull;
    nMix ^= nMix >> 32;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string strSuffix(6, 'a');
    for (char& c : strSuffix)
    {
        c = kLetters[nMix % 62];
        nMix /= 62;
    }
    return strSuffix;
}

// Visible bytes of the output's name kept in the temporary's name: with the
// dot before it and the suffix after it, the name stays well under the
// 255 bytes a file name may have.
constexpr std::size_t kNameKept = 200;
} // namespace

void RemoveTemporaryOutputs()
{
    for (STemporarySlot& slot : g_Temporaries)
        if (slot.nState.load() == kSlotInUse)
            RemoveFile(slot.szPath);
}

COutputFile::COutputFile(const std::string& strPath, bool bText) : m_strPath(strPath), m_bText(bText)
{
}

COutputFile::~COutputFile()
{
    Discard();
}

bool COutputFile::Check(std::string& strReason)
{
    m_nError = 0;
    if (!FollowLinks(m_strPath, m_strTarget, m_nError))
        return false;
    SFileInfo info;
    m_bExists = GetInfo(m_strTarget, info) == 0;
    if (!m_bExists)
    {
#ifndef _WIN32
        // Not there: it is known by its folder and its name.
        const std::string strFolder = FolderOf(m_strTarget);
        if (GetInfo(strFolder.empty() ? "." : strFolder, info) != 0)
        {
            m_nError = errno;
            return false;
        }
#else
        return true;
#endif
    }
    else if (IsFolder(info))
    {
        m_nError = EISDIR;
        return false;
    }
    else if (!IsRegular(info))
    {
        // Writing would block (a FIFO), vanish (a device) or fail.
        strReason = NotRegularFileReason(static_cast<unsigned>(info.st_mode));
        return false;
    }
    m_nMode = static_cast<unsigned>(info.st_mode) & 07777;
#ifdef _WIN32
    // st_ino is always 0 on Windows; the file's own index identifies it.
    if (!FileIdentity(m_strTarget, m_nDevice, m_nInode))
    {
        m_nError = ErrorNumberFor(GetLastError());
        return false;
    }
#else
    m_nOwner = info.st_uid;
    m_nGroup = info.st_gid;
    m_nDevice = static_cast<unsigned long long>(info.st_dev);
    m_nInode = static_cast<unsigned long long>(info.st_ino);
#endif
    return true;
}

bool COutputFile::MayWrite()
{
#ifdef _WIN32
    // A read-only file is not replaced behind its owner's back, and a file
    // another program holds is found here, before any output is touched.
    if (m_bExists && (m_nError = ReplaceRefusal(m_strTarget)) != 0)
        return false;
#else
    // A file its owner made read-only is not replaced behind its back.
    if (m_bExists && ::access(m_strTarget.c_str(), W_OK) != 0)
    {
        m_nError = errno;
        return false;
    }
#endif
    return true;
}

bool COutputFile::SameFileAs(const COutputFile& other) const
{
#ifdef _WIN32
    if (m_bExists != other.m_bExists)
        return false;
    if (m_bExists)
        return m_nDevice == other.m_nDevice && m_nInode == other.m_nInode;
    return SameFullPath(m_strTarget, other.m_strTarget);
#else
    if (m_bExists != other.m_bExists || m_nDevice != other.m_nDevice || m_nInode != other.m_nInode)
        return false;
    if (m_bExists)
        return true;
    const std::size_t nName = FolderOf(m_strTarget).size();
    const std::size_t nOtherName = FolderOf(other.m_strTarget).size();
    return m_strTarget.compare(nName, std::string::npos, other.m_strTarget, nOtherName,
                               std::string::npos) == 0;
#endif
}

bool COutputFile::OpenInPlace()
{
    m_nFile = OpenExisting(m_strTarget, m_bText);
    if (m_nFile < 0)
    {
        m_nError = errno;
        return false;
    }
    return true;
}

// In a sticky folder (mode 1777, as /tmp) only the owner of a file or of the
// folder may replace it, even when others may write the file.
bool COutputFile::RenameRefused(const std::string& strFolder) const
{
#ifdef _WIN32
    (void)strFolder;
    return false;
#else
    struct stat folder;
    const long long nUser = ::geteuid();
    return m_bExists && nUser != 0 && nUser != m_nOwner &&
           ::stat(strFolder.empty() ? "." : strFolder.c_str(), &folder) == 0 &&
           (folder.st_mode & S_ISVTX) != 0 && nUser != static_cast<long long>(folder.st_uid);
#endif
}

bool COutputFile::Create()
{
    const std::string strFolder = FolderOf(m_strTarget);
    if (RenameRefused(strFolder))
        return OpenInPlace();
    const std::string strName = m_strTarget.substr(strFolder.size(), kNameKept);
    for (int nTry = 0; nTry < 100; ++nTry)
    {
        m_strTemporary = strFolder + "." + strName + "." + UniqueSuffix();
        // Known before it exists, so that a signal that comes while it is
        // made still finds it.
        m_nSlot = TakeSlot(m_strTemporary);
        m_nFile = CreateNew(m_strTemporary, m_bText);
        if (m_nFile >= 0)
            break;
        m_nError = errno;
        GiveBackSlot(m_nSlot);
        m_strTemporary.clear();
        if (m_nError != EEXIST)
            break;
    }
    if (m_nFile < 0)
    {
        // No file can be made in the folder: an existing output that may be
        // written is written over in place, and cut to length at the end.
        if (!m_bExists || (m_nError != EACCES && m_nError != EPERM && m_nError != EROFS))
            return false;
        return OpenInPlace();
    }
#ifndef _WIN32
    if (m_bExists)
    {
        // The new file keeps the old one's owner and permissions where the
        // system allows; a file of another owner becomes the writer's, and
        // then keeps no set-user or set-group bit.
        mode_t mode = static_cast<mode_t>(m_nMode);
        if ((static_cast<long long>(::geteuid()) != m_nOwner || static_cast<long long>(::getegid()) != m_nGroup) &&
            ::fchown(m_nFile, static_cast<uid_t>(m_nOwner), static_cast<gid_t>(m_nGroup)) != 0)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        ::fchmod(m_nFile, mode);
    }
#endif
    return true;
}

bool COutputFile::WriteBuffer(std::size_t nLength)
{
    const char* pData = m_Buffer;
    while (nLength > 0)
    {
        const long long nWritten = WriteSome(m_nFile, pData, nLength);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
        {
            m_nError = nWritten < 0 ? errno : ENOSPC;
            return false;
        }
        pData += nWritten;
        nLength -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

void COutputFile::Flush()
{
    if (m_bFailed)
        throw CWriteFailure();
    if (m_nUsed == 0)
        return;
    const std::size_t nWanted = m_nUsed;
    m_nUsed = 0;
    if (!WriteBuffer(nWanted))
    {
        m_bFailed = true;
        throw CWriteFailure();
    }
}

bool COutputFile::Finish()
{
    if (m_nFile < 0)
        return !m_bFailed;
    try
    {
        Flush();
    }
    catch (const CWriteFailure&)
    {
        // Kept in m_bFailed.
    }
    // Written in place, the file still holds old bytes past the new ones.
    if (!m_bFailed && m_strTemporary.empty() && !CutAtPosition(m_nFile))
    {
        m_nError = errno;
        m_bFailed = true;
    }
    // A file system that keeps data back may only refuse it here.
    if (CloseFile(m_nFile) != 0 && !m_bFailed)
    {
        m_nError = errno;
        m_bFailed = true;
    }
    m_nFile = -1;
    return !m_bFailed;
}

bool COutputFile::Replace()
{
    if (m_strTemporary.empty())
        return true;
    if (!ReplaceWith(m_strTemporary, m_strTarget, m_bExists))
    {
        m_nError = errno;
        m_bFailed = true;
        return false;
    }
    m_strTemporary.clear();
    GiveBackSlot(m_nSlot);
    return true;
}

void COutputFile::Discard()
{
    if (m_nFile >= 0)
        CloseFile(m_nFile);
    m_nFile = -1;
    if (!m_strTemporary.empty())
        RemoveFile(m_strTemporary.c_str());
    m_strTemporary.clear();
    GiveBackSlot(m_nSlot);
}

void COutputFile::Write(const char* pData, std::size_t nLength)
{
    while (nLength > 0)
    {
        if (m_nUsed == sizeof m_Buffer)
            Flush();
        const std::size_t nRoom = sizeof m_Buffer - m_nUsed;
        const std::size_t nPart = nLength < nRoom ? nLength : nRoom;
        std::memcpy(m_Buffer + m_nUsed, pData, nPart);
        m_nUsed += nPart;
        pData += nPart;
        nLength -= nPart;
    }
}

char* COutputFile::Reserve(std::size_t nLength)
{
    if (sizeof m_Buffer - m_nUsed < nLength)
        Flush();
    return m_Buffer + m_nUsed;
}

COutputSet::~COutputSet()
{
    Discard();
}

COutputFile& COutputSet::Add(const std::string& strPath, bool bText)
{
    m_Files.emplace_back(new COutputFile(strPath, bText));
    return *m_Files.back();
}

bool COutputSet::Open(const std::string& strSource)
{
    m_Failure = SFileFailure();
    for (std::size_t i = 0; i < m_Files.size(); ++i)
    {
        COutputFile& file = *m_Files[i];
        std::string strReason;
        if (!file.Check(strReason))
        {
            if (strReason.empty())
                strReason = ReasonFor(file.m_nError);
        }
        else if (file.m_bExists && IsSameFile(file.m_strTarget, strSource))
        {
            strReason = "the output would replace the source file";
        }
        else
        {
            for (std::size_t j = 0; j < i && strReason.empty(); ++j)
                if (file.SameFileAs(*m_Files[j]))
                    strReason = "the same file as " + m_Files[j]->Path();
            if (strReason.empty() && !file.MayWrite())
                strReason = ReasonFor(file.m_nError);
        }
        if (!strReason.empty())
        {
            m_Failure = {file.Path(), strReason};
            return false;
        }
    }
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        if (!pFile->Create())
        {
            m_Failure = {pFile->Path(), ReasonFor(pFile->m_nError)};
            Discard();
            return false;
        }
    return true;
}

bool COutputSet::Commit()
{
    bool bOk = true;
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        if (!pFile->Finish() && bOk)
        {
            m_Failure = {pFile->Path(), ReasonFor(pFile->m_nError)};
            bOk = false;
        }
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        if (bOk && !pFile->Replace())
        {
            m_Failure = {pFile->Path(), ReasonFor(pFile->m_nError)};
            bOk = false;
        }
    Discard();
    return bOk;
}

void COutputSet::Discard()
{
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        pFile->Discard();
}

SFileFailure COutputSet::Failure() const
{
    if (!m_Failure.strPath.empty())
        return m_Failure;
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        if (pFile->m_bFailed)
            return {pFile->Path(), ReasonFor(pFile->m_nError)};
    return m_Failure;
}

const char* CTextLine::ByteBits(unsigned nValue)
{
    static const auto kTable = [] {
        struct STable
        {
            char text[256][8];
        } table{};
        for (unsigned n = 0; n < 256; ++n)
            for (int bit = 0; bit < 8; ++bit)
                table.text[n][bit] = (n >> (7 - bit)) & 1u ? '1' : '0';
        return table;
    }();
    return kTable.text[nValue & 0xFF];
}

bool IsSameFile(const std::string& strFirst, const std::string& strSecond)
{
    if (strFirst.empty() || strSecond.empty())
        return false;
#ifdef _WIN32
    unsigned long long nFirstVolume, nFirstIndex, nSecondVolume, nSecondIndex;
    return FileIdentity(strFirst, nFirstVolume, nFirstIndex) &&
           FileIdentity(strSecond, nSecondVolume, nSecondIndex) && nFirstVolume == nSecondVolume &&
           nFirstIndex == nSecondIndex;
#else
    struct stat first, second;
    if (::stat(strFirst.c_str(), &first) != 0 || ::stat(strSecond.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}
