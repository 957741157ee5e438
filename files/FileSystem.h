#pragma once
// The system calls of this layer, in the forms the two platforms share:
// FileSystemPosix.cpp and FileSystemWindows.cpp implement them, and
// nothing else in the program calls the system on a file it writes.
// Errors are errno values or the codes of FileAccess.h.

#include "FileAccess.h"

#include <cstddef>
#include <string>
#include <vector>

namespace NSystem
{
struct SLook
{
    bool bExists = false;
    bool bRegular = false;
    bool bFolder = false;
    bool bPipe = false;
    unsigned nMode = 0;     // the type and permission bits
    SFileIdentity identity;
    long long nOwner = -1;
    long long nGroup = -1;
    unsigned long nLinks = 1;
};

// What a path names, links followed. A path that names nothing gives
// bExists false and 0; another failure its error.
int Look(const std::string& strPath, SLook& look);
// What an open file is.
int LookOpen(int fd, SLook& look);
// Whether the folder a new file would go into is there: 0 or why not.
int CheckFolder(const std::string& strTarget);
// The path a file to be written has once links are followed: a link that
// names nothing yet gives the path the new file will have.
bool FollowLinks(const std::string& strPath, std::string& strTarget, int& nError);
// The absolute path with every link followed; false when none.
bool Resolve(const std::string& strPath, std::string& strResolved);
// Whether a file that exists may be written and replaced now: 0 or why not.
int MayReplace(const std::string& strPath);
// Whether the folder of an existing file keeps a rename from replacing it
// (a sticky folder and a file of another owner).
bool FolderRefusesRename(const std::string& strTarget, const SLook& look);
// Whether two paths of files that do not exist yet would name one file.
bool SameNewFile(const std::string& strFirst, const std::string& strSecond);

// Creates a new file, failing with EEXIST when one is there; locked while
// the descriptor is open (POSIX: an flock; Windows: no sharing for
// deletion, so that no other process can remove or rename it). Private:
// mode 0600.
int CreateNew(const std::string& strPath, bool bText, bool bPrivate, int& nError);
// Opens an existing file to be read and written, in binary mode.
int OpenReadWrite(const std::string& strPath, int& nError);
// Switches an open file to text or binary mode (Windows only does anything).
void SetTextMode(int fd, bool bText);
// A second descriptor holding the first one's lock, or -1.
int HoldLock(int fd);
// Owner, mode and extended attributes of the old file onto the new one;
// false when an attribute could not be kept.
bool KeepAttributes(int fd, const std::string& strOld, const SLook& old);

long long WriteSome(int fd, const char* pData, std::size_t nLength);
long long ReadSomeAt(int fd, char* pBuffer, std::size_t nLength, long long nOffset);
bool WriteAllAt(int fd, const char* pData, std::size_t nLength, long long nOffset, int& nError);
bool Rewind(int fd, int& nError);
long long Position(int fd);
bool CutAt(int fd, long long nLength, int& nError);
bool Sync(int fd, int& nError);
void SyncFolder(const std::string& strFolder);
bool Close(int fd, int& nError);
// Allocates nothing, so that a signal handler may call it.
int RemoveFile(const char* pszPath);
// Removes a file of CreateNew that this process holds open through fd
// (-1: none): POSIX unlinks the name; Windows, where no open but the
// holder's may delete it, marks it through fd to go when its last
// descriptor closes (with the process at the latest). Allocates nothing.
int RemoveHeldFile(int fd, const char* pszPath);
bool RemoveFile(const std::string& strPath, int& nError);

// Puts the temporary file in the target's place; the old file, when there
// is one and it could be kept, goes to strKept (empty when it is gone),
// held by nKeptLock (-1: none) until it is removed or put back. nHeld is
// the temporary's descriptor of HoldLock (-1: none): on Windows the rename
// goes through it, as no other open of the file may rename it.
bool ReplaceKeepingOld(const std::string& strTemporary, int nHeld, const std::string& strTarget, bool bExists,
                       std::string& strKept, int& nKeptLock, int& nError);
// Where ReplaceKeepingOld keeps the old file, known before the call so
// that a stop meanwhile can remove it.
std::string KeptName(const std::string& strTemporary);
// Renames the file open as fd (from strFrom) over strTo in one step. On
// Windows the rename goes through the open handle, which needs DELETE
// access: no other open of a file of CreateNew may rename it, and the
// handle then knows its new name (Wine removes a file marked for deletion
// under the name its handle has).
bool RenameOpen(int fd, const std::string& strFrom, const std::string& strTo, int& nError);
// Puts the kept old file back in the target's place, the new one going.
bool PutBack(const std::string& strKept, const std::string& strTarget, int& nError);

// The longest name the folder takes.
std::size_t NameMax(const std::string& strFolder);
// A number that differs from process to process.
unsigned long long ProcessNumber();
// The names of a folder's entries.
std::vector<std::string> FolderNames(const std::string& strFolder);
// Removes a file of this user that no process holds locked; false when it
// is held, another user's, not a regular file, or gone.
bool RemoveIfUnheld(const std::string& strPath);

std::string ErrorText(int nError);
} // namespace NSystem
