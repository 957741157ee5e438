// The POSIX system calls of the file layer (FileSystem.h).

#include "FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace NSystem
{
namespace
{
// Look and LookOpen both fill from here, so one file gives the same identity by path and by
// descriptor. nMode keeps the whole st_mode, type bits included; KeepAttributes masks it with
// 07777 before use.
void Fill(const struct stat& info, SLook& look)
{
    look.bExists = true;
    look.bRegular = S_ISREG(info.st_mode);
    look.bFolder = S_ISDIR(info.st_mode);
    look.bPipe = S_ISFIFO(info.st_mode);
    look.nMode = static_cast<unsigned>(info.st_mode);
    look.identity.nDevice = static_cast<std::uint64_t>(info.st_dev);
    look.identity.nInode = static_cast<std::uint64_t>(info.st_ino);
    look.identity.nSize = static_cast<std::int64_t>(info.st_size);
    look.identity.nModifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    look.identity.nModifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    look.nOwner = info.st_uid;
    look.nGroup = info.st_gid;
    look.nLinks = static_cast<unsigned long>(info.st_nlink);
}

// Keeps the trailing slash, so that a name can be appended directly: "a/b" gives "a/", "/x" gives
// "/", and "x" gives an empty string.
std::string FolderPart(const std::string& strPath)
{
    const std::size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

// The result may point into the argument, so it must not outlive that string.
const char* FolderOrHere(const std::string& strFolder)
{
    return strFolder.empty() ? "." : strFolder.c_str();
}
} // namespace

int Look(const std::string& strPath, SLook& look)
{
    look = SLook();
    struct stat info;
    // stat follows links, so a link to a missing file also counts as nothing there: look keeps its
    // defaults and the result is 0.
    if (::stat(strPath.c_str(), &info) != 0)
        return errno == ENOENT ? 0 : errno;
    Fill(info, look);
    return 0;
}

int LookOpen(int fd, SLook& look)
{
    look = SLook();
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return errno;
    Fill(info, look);
    return 0;
}

int CheckFolder(const std::string& strTarget)
{
    struct stat info;
    // The folder part ends in a slash, which makes stat fail with ENOTDIR when the name before it
    // is a plain file.
    return ::stat(FolderOrHere(FolderPart(strTarget)), &info) == 0 ? 0 : errno;
}

bool FollowLinks(const std::string& strPath, std::string& strTarget, int& nError)
{
    strTarget = strPath;
    // Bounds the walk, so that links pointing at each other end in ELOOP. Reading a grown link
    // again uses up a hop too.
    for (int nHops = 0; nHops < 40; ++nHops)
    {
        struct stat info;
        if (::lstat(strTarget.c_str(), &info) != 0)
        {
            nError = errno;
            // A missing name is a success here, but nError has already been set to ENOENT: go by
            // the result, not by nError.
            return errno == ENOENT;
        }
        if (!S_ISLNK(info.st_mode))
            return true;
        // One byte more than the link should need: a link of 5 characters gets 6 bytes, and a
        // readlink that fills all 6 may have been cut short. Some links, as those in /proc, report
        // size 0 and get 256 bytes.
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
        // A relative link counts from the folder the link is in, not from the current one: "a/l"
        // pointing to "b" gives "a/b", while "/b" replaces the whole path.
        strTarget = strLink[0] == '/' ? strLink : FolderPart(strTarget) + strLink;
    }
    nError = ELOOP;
    return false;
}

bool Resolve(const std::string& strPath, std::string& strResolved)
{
    char* pszReal = ::realpath(strPath.c_str(), nullptr);
    if (pszReal == nullptr)
        return false;
    strResolved = pszReal;
    std::free(pszReal);
    return true;
}

int MayReplace(const std::string& strPath)
{
    // Asked with the effective ids, which the kernel checks.
    return ::faccessat(AT_FDCWD, strPath.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// In a sticky folder (mode 1777, as /tmp) only the owner of a file or of
// the folder may replace it, even when others may write the file.
bool FolderRefusesRename(const std::string& strTarget, const SLook& look)
{
    struct stat folder;
    const long long nUser = ::geteuid();
    // The folder is looked at last, when the user is neither root nor the file's owner. If that
    // stat fails the answer is false, and the rename itself has to show the error.
    return look.bExists && nUser != 0 && nUser != look.nOwner &&
           ::stat(FolderOrHere(FolderPart(strTarget)), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           nUser != static_cast<long long>(folder.st_uid);
}

// Not there yet: known by the folder's identity and the name.
bool SameNewFile(const std::string& strFirst, const std::string& strSecond)
{
    const std::string strFolder = FolderPart(strFirst), strOtherFolder = FolderPart(strSecond);
    struct stat first, second;
    if (::stat(FolderOrHere(strFolder), &first) != 0 || ::stat(FolderOrHere(strOtherFolder), &second) != 0)
        return false;
    // Comparing device and inode lets different spellings of the folder match, as "a/x" and
    // "./a/x"; the names after the folder must then agree byte for byte.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
           strFirst.compare(strFolder.size(), std::string::npos, strSecond, strOtherFolder.size(),
                            std::string::npos) == 0;
}

// 0666 before the umask, as any new file gets.
int CreateNew(const std::string& strPath, bool, bool bPrivate, int& nError)
{
    // O_EXCL makes the check and the creation one step, so two processes cannot both get the name;
    // a link at that name fails as well.
    const int fd = ::open(strPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, bPrivate ? 0600 : 0666);
    if (fd < 0)
    {
        nError = errno;
        return -1;
    }
    // Tells a later run that this temporary file is not left over.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

int OpenReadWrite(const std::string& strPath, int& nError)
{
    const int fd = ::open(strPath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        nError = errno;
    return fd;
}

void SetTextMode(int, bool)
{
}

int HoldLock(int fd)
{
    // The duplicate shares the open file description, to which an flock belongs, so closing the
    // first descriptor does not release the lock.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

bool KeepAttributes(int fd, const std::string& strOld, const SLook& old)
{
    // A file of another owner becomes the writer's, and then keeps no
    // set-user or set-group bit.
    mode_t mode = static_cast<mode_t>(old.nMode & 07777);
    // Must come before fchmod, as a change of owner may clear the set-user and set-group bits. A
    // refused change is no failure: mode 04755 is then set as 0755.
    if ((static_cast<long long>(::geteuid()) != old.nOwner || static_cast<long long>(::getegid()) != old.nGroup) &&
        ::fchown(fd, static_cast<uid_t>(old.nOwner), static_cast<gid_t>(old.nGroup)) != 0)
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (::fchmod(fd, mode) != 0)
        return false;
    ssize_t nList = ::listxattr(strOld.c_str(), nullptr, 0);
    // A file system without extended attributes has none to lose, so this counts as kept.
    if (nList < 0)
        return errno == ENOTSUP || errno == ENOSYS;
    if (nList == 0)
        return true;
    std::string names(static_cast<std::size_t>(nList), '\0');
    nList = ::listxattr(strOld.c_str(), &names[0], names.size());
    if (nList < 0)
        return false;
    // The list may have shrunk between the two calls; one that grew makes the second call fail.
    names.resize(static_cast<std::size_t>(nList));
    std::string value;
    // Names are separated by zero bytes: for "user.a" and "user.b" the list is 14 bytes long and
    // nAt goes 0, 7, 14.
    for (std::size_t nAt = 0; nAt < names.size(); nAt += std::strlen(names.c_str() + nAt) + 1)
    {
        const char* pszName = names.c_str() + nAt;
        ssize_t nValue = ::getxattr(strOld.c_str(), pszName, nullptr, 0);
        if (nValue < 0)
            return false;
        value.assign(static_cast<std::size_t>(nValue), '\0');
        nValue = ::getxattr(strOld.c_str(), pszName, &value[0], value.size());
        if (nValue < 0)
            return false;
        // The new file may already carry the same value (a label the
        // folder gives, the ACL the mode just set).
        if (::fsetxattr(fd, pszName, value.data(), static_cast<std::size_t>(nValue), 0) != 0)
        {
            std::string current(static_cast<std::size_t>(nValue), '\0');
            // A refused write is forgiven only when the new file's value has the same length and
            // the same bytes.
            if (::fgetxattr(fd, pszName, &current[0], current.size()) != nValue ||
                current.compare(0, std::string::npos, value, 0, static_cast<std::size_t>(nValue)) != 0)
                return false;
        }
    }
    return true;
}

long long WriteSome(int fd, const char* pData, std::size_t nLength)
{
    // May take fewer bytes than given; the caller has to go on from the returned count.
    return ::write(fd, pData, nLength);
}

long long ReadSomeAt(int fd, char* pBuffer, std::size_t nLength, long long nOffset)
{
    return ::pread(fd, pBuffer, nLength, static_cast<off_t>(nOffset));
}

bool WriteAllAt(int fd, const char* pData, std::size_t nLength, long long nOffset, int& nError)
{
    std::size_t nDone = 0;
    while (nDone < nLength)
    {
        // pwrite leaves the file position alone, so sequential writes through WriteSome are not
        // disturbed. With 10 bytes for offset 100, a first call that writes 4 is followed by one
        // for 6 bytes at 104.
        const ssize_t nWritten = ::pwrite(fd, pData + nDone, nLength - nDone, static_cast<off_t>(nOffset) + static_cast<off_t>(nDone));
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
        {
            // A write of 0 bytes sets no errno and would repeat forever, so it is reported as a
            // full disk.
            nError = nWritten < 0 ? errno : ENOSPC;
            return false;
        }
        nDone += static_cast<std::size_t>(nWritten);
    }
    return true;
}

bool Rewind(int fd, int& nError)
{
    if (::lseek(fd, 0, SEEK_SET) == 0)
        return true;
    nError = errno;
    return false;
}

long long Position(int fd)
{
    return ::lseek(fd, 0, SEEK_CUR);
}

bool CutAt(int fd, long long nLength, int& nError)
{
    if (::ftruncate(fd, static_cast<off_t>(nLength)) == 0)
        return true;
    nError = errno;
    return false;
}

bool Sync(int fd, int& nError)
{
    // EINVAL and EROFS say that this kind of file cannot be flushed, which is not a loss of data
    // to report.
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    nError = errno;
    return false;
}

void SyncFolder(const std::string& strFolder)
{
    // A file's name is an entry of its folder, so a creation or rename needs the folder flushed
    // besides the file. Failures are not reported.
    const int fd = ::open(FolderOrHere(strFolder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

bool Close(int fd, int& nError)
{
    if (::close(fd) == 0)
        return true;
    nError = errno;
    return false;
}

int RemoveFile(const char* pszPath)
{
    return ::unlink(pszPath);
}

bool RenameOpen(int, const std::string& strFrom, const std::string& strTo, int& nError)
{
    if (::rename(strFrom.c_str(), strTo.c_str()) == 0)
        return true;
    nError = errno;
    return false;
}

int RemoveHeldFile(int, const char* pszPath)
{
    return ::unlink(pszPath);
}

bool RemoveFile(const std::string& strPath, int& nError)
{
    if (::unlink(strPath.c_str()) == 0)
        return true;
    nError = errno;
    return false;
}

bool ReplaceKeepingOld(const std::string& strTemporary, int, const std::string& strTarget, bool bExists,
                       std::string& strKept, int& nKeptLock, int& nError)
{
    strKept.clear();
    nKeptLock = -1;
#ifdef RENAME_EXCHANGE
    // The old file, soon under the temporary's name, is held like the
    // temporary was, so that no other run takes it for a left-over.
    if (bExists)
    {
        // Opened before the swap, while the target's name still means the old file. A failure
        // leaves -1, and the replacement goes on without the lock.
        nKeptLock = ::open(strTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (nKeptLock >= 0)
            ::flock(nKeptLock, LOCK_EX | LOCK_NB);
    }
    // Swapping the two names replaces the file as atomically as rename
    // does, keeps the old file under the temporary's name, and spares the
    // flush that ext4 starts on every rename over a file.
    if (bExists && ::renameat2(AT_FDCWD, strTemporary.c_str(), AT_FDCWD, strTarget.c_str(), RENAME_EXCHANGE) == 0)
    {
        strKept = strTemporary;
        return true;
    }
    // Saved before close, which may change errno. It has meaning only when bExists is true, since
    // otherwise no swap was tried.
    const int nExchangeError = errno;
    if (nKeptLock >= 0)
        ::close(nKeptLock);
    nKeptLock = -1;
    // These three codes mean that the kernel or file system has no swap, and the plain rename
    // below takes over; the old file is then gone and strKept stays empty. Other errors end the
    // replacement with both files in place.
    if (bExists && nExchangeError != EINVAL && nExchangeError != ENOSYS && nExchangeError != ENOTSUP)
    {
        nError = nExchangeError;
        return false;
    }
#else
    (void)bExists;
#endif
    if (::rename(strTemporary.c_str(), strTarget.c_str()) == 0)
        return true;
    nError = errno;
    return false;
}

std::string KeptName(const std::string& strTemporary)
{
    return strTemporary;
}

bool PutBack(const std::string& strKept, const std::string& strTarget, int& nError)
{
#ifdef RENAME_EXCHANGE
    // After swapping back, the kept name holds the new file, which is removed. A false from here
    // therefore comes from that removal, with the old file already back in place.
    if (::renameat2(AT_FDCWD, strKept.c_str(), AT_FDCWD, strTarget.c_str(), RENAME_EXCHANGE) == 0)
        return RemoveFile(strKept, nError);
#endif
    if (::rename(strKept.c_str(), strTarget.c_str()) == 0)
        return true;
    nError = errno;
    return false;
}

std::size_t NameMax(const std::string& strFolder)
{
    const long nMax = ::pathconf(FolderOrHere(strFolder), _PC_NAME_MAX);
    // pathconf gives -1 both for an error and for no fixed limit; either way NAME_MAX serves.
    return nMax > 0 ? static_cast<std::size_t>(nMax) : NAME_MAX;
}

unsigned long long ProcessNumber()
{
    return static_cast<unsigned long long>(::getpid());
}

std::vector<std::string> FolderNames(const std::string& strFolder)
{
    std::vector<std::string> names;
    DIR* pFolder = ::opendir(FolderOrHere(strFolder));
    if (pFolder == nullptr)
        return names;
    // The entries "." and ".." are included, in whatever order the folder gives. A folder that
    // cannot be opened gives an empty list, like the early return above.
    while (const struct dirent* pEntry = ::readdir(pFolder))
        names.emplace_back(pEntry->d_name);
    ::closedir(pFolder);
    return names;
}

bool RemoveIfUnheld(const std::string& strPath)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool bRemoved = false;
    // The lock is held until the name is gone, so that a writer that
    // starts meanwhile cannot lose a file it has just made.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
        struct stat named;
        // Between the open and the lock the name may have passed to another file, for instance
        // when a writer renamed its temporary away. Device and inode must still match those of the
        // locked file before the name is removed.
        bRemoved = ::lstat(strPath.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
                   named.st_ino == info.st_ino && ::unlink(strPath.c_str()) == 0;
    }
    ::close(fd);
    return bRemoved;
}

std::string ErrorText(int nError)
{
    return std::strerror(nError);
}
} // namespace NSystem

int OpenToRead(const std::string& strPath, int& nError)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one. ReadingStream
    // clears the flag again.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        nError = errno;
        return -1;
    }
    struct stat info;
    // A folder opens without error for reading, so it is turned away here; both failures fall
    // through to the close below.
    if (::fstat(fd, &info) != 0)
        nError = errno;
    else if (S_ISDIR(info.st_mode))
        nError = EISDIR;
    else
        return fd;
    ::close(fd);
    return -1;
}

int FileErrorOfSystemCode(unsigned long nCode)
{
    return static_cast<int>(nCode);
}

std::FILE* ReadingStream(int fd)
{
    // With the flag left on, a read from a pipe that is empty for the moment would fail with
    // EAGAIN instead of waiting for data.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here the stream owns the descriptor, and fclose closes it; on a null result the
    // descriptor is still the caller's to close.
    return ::fdopen(fd, "rb");
}

void CloseDescriptor(int fd)
{
    ::close(fd);
}
