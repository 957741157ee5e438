/*
 * Answers questions about files by asking NSystem and turning its replies into optionals, error
 * numbers and words. A path or descriptor is looked at once, and the look is copied into a status,
 * reduced to an identity, or compared with a second one. These functions keep nothing between
 * calls, so an answer describes the file only as it was at that look.
 */
#include "FileAccess.h"

#include "FileSystem.h"

#include <cerrno>
#include <sys/stat.h>

namespace
{
std::optional<SFileStatus> StatusFrom(const NSystem::SLook& look)
{
    SFileStatus status;
    status.identity = look.identity;
    status.bRegular = look.bRegular;
    status.bFolder = look.bFolder;
    status.bPipe = look.bPipe;
    status.nMode = look.nMode;
    return status;
}
} // namespace

std::optional<SFileStatus> StatusOf(const std::string& strPath, int& nError)
{
    NSystem::SLook look;
    const int nLookError = NSystem::Look(strPath, look);
    // A look may succeed and still find no file; ENOENT then fills the gap, so an empty result
    // never comes with an error of 0.
    if (nLookError != 0 || !look.bExists)
    {
        nError = nLookError != 0 ? nLookError : ENOENT;
        return std::nullopt;
    }
    return StatusFrom(look);
}

std::optional<SFileStatus> StatusOfOpen(int fd, int& nError)
{
    NSystem::SLook look;
    if (const int nLookError = NSystem::LookOpen(fd, look))
    {
        nError = nLookError;
        return std::nullopt;
    }
    return StatusFrom(look);
}

std::optional<SFileIdentity> IdentityOf(const std::string& strPath)
{
    NSystem::SLook look;
    if (strPath.empty() || NSystem::Look(strPath, look) != 0 || !look.bExists)
        return std::nullopt;
    return look.identity;
}

bool IsSameFile(const std::string& strFirst, const std::string& strSecond)
{
    const std::optional<SFileIdentity> first = IdentityOf(strFirst);
    // The second path is looked at only when the first names a file, so two missing files do not
    // count as the same one.
    const std::optional<SFileIdentity> second = first ? IdentityOf(strSecond) : std::nullopt;
    return first && second && first->SameFile(*second);
}

std::optional<std::string> ResolvedPath(const std::string& strPath)
{
    std::string strResolved;
    if (strPath.empty() || !NSystem::Resolve(strPath, strResolved))
        return std::nullopt;
    return strResolved;
}

std::string FileErrorReason(int nError)
{
    if (nError == kOpenElsewhere)
        return "the file is open in another program";
    if (nError == kReadOnlyFile)
        return "the file is read-only";
    // Zero names no error, so a failure that left no number is worded as an I/O error.
    return NSystem::ErrorText(nError != 0 ? nError : EIO);
}

std::string NotRegularFileReason(unsigned nMode)
{
    const char* pszKind = "a special file";
#ifdef S_ISFIFO
    if (S_ISFIFO(nMode))
        pszKind = "a FIFO";
#endif
#ifdef S_ISCHR
    if (S_ISCHR(nMode))
        pszKind = "a character device";
#endif
#ifdef S_ISBLK
    if (S_ISBLK(nMode))
        pszKind = "a block device";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(nMode))
        pszKind = "a socket";
#endif
    return std::string("not a regular file (") + pszKind + ")";
}
