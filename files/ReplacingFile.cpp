#include "ReplacingFile.h"

#include "FilePath.h"
#include "FileSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
const char kNoBackupFolder[] = "No backup of the old file could be made: no state folder";
const char kNoBackup[] = "No backup of the old file could be made in ";
const char kNotPutBack[] = "; the old file could not be put back (";
const char kKeptIn[] = ") and is kept in ";
const char kOldNotRemoved[] = "the old file could not be removed from ";
const char kOldNotKept[] = "the old file could not be put back: it was not kept";

// The temporary files that exist, so that RemoveTemporaryFiles can find
// them from a signal handler: fixed slots, no allocation, no locks. This is
// process-wide by nature; a slot is taken while a temporary file exists and
// given back when it is renamed or removed.
constexpr int kSlots = 16;
constexpr std::size_t kSlotPathSize = 4096;
enum : int { kSlotFree = 0, kSlotFilling = 1, kSlotInUse = 2 };
struct STemporarySlot
{
    std::atomic<int> nState{kSlotFree};
    // The descriptor that holds the file (-1: none), through which Windows
    // removes a file that no other open may delete.
    std::atomic<int> nHeld{-1};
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
        g_Temporaries[i].nHeld.store(-1);
        g_Temporaries[i].nState.store(kSlotInUse);
        return i;
    }
    return -1;
}

// The slot's file is held through fd from now on (-1: no longer): cleared
// before the descriptor closes, so that a stop never uses one reused.
void SetSlotHeld(int nSlot, int fd)
{
    if (nSlot >= 0)
        g_Temporaries[nSlot].nHeld.store(fd);
}

void GiveBackSlot(int& nSlot)
{
    if (nSlot >= 0)
        g_Temporaries[nSlot].nState.store(kSlotFree);
    nSlot = -1;
}

constexpr std::size_t kSuffixLength = 6;
const char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Six letters or digits that differ from call to call and from process to
// process.
std::string UniqueSuffix()
{
    static std::atomic<unsigned long long> s_nCount{0};
    unsigned long long nMix =
        static_cast<unsigned long long>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
        (s_nCount.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    nMix ^= NSystem::ProcessNumber() << 32;
    nMix ^= nMix >> 29;
    nMix *= 0xBF58476D1CE4E5B9ull;
    nMix ^= nMix >> 32;
    std::string strSuffix(kSuffixLength, 'a');
    for (char& c : strSuffix)
    {
        c = kSuffixLetters[nMix % 62];
        nMix /= 62;
    }
    return strSuffix;
}

// Visible bytes of the target's name kept in the temporary's name: with the
// dot before it and the suffix after it, the name stays within what the
// folder takes. A UTF-8 character is not cut in two.
constexpr std::size_t kNameKept = 200;
std::string TemporaryPrefix(const std::string& strTarget)
{
    const std::string strFolder = FolderOf(strTarget);
    std::string strName = FileNameOf(strTarget);
    const std::size_t nMax = NSystem::NameMax(strFolder);
    std::size_t nKeep = nMax > kSuffixLength + 2 ? nMax - kSuffixLength - 2 : 0;
    if (nKeep > kNameKept)
        nKeep = kNameKept;
    if (strName.size() > nKeep)
    {
        while (nKeep > 0 && (static_cast<unsigned char>(strName[nKeep]) & 0xC0) == 0x80)
            --nKeep;
        strName.resize(nKeep);
    }
    return strFolder + "." + strName + ".";
}

bool IsSuffix(const std::string& strName, std::size_t nFrom)
{
    if (strName.size() != nFrom + kSuffixLength)
        return false;
    for (std::size_t i = nFrom; i < strName.size(); ++i)
        if (std::strchr(kSuffixLetters, strName[i]) == nullptr || strName[i] == '\0')
            return false;
    return true;
}
} // namespace

void RemoveTemporaryFiles()
{
    for (STemporarySlot& slot : g_Temporaries)
        if (slot.nState.load() == kSlotInUse)
            NSystem::RemoveHeldFile(slot.nHeld.load(), slot.szPath);
}

void RemoveStaleTemporaries(const std::vector<std::string>& targets)
{
    std::vector<std::string> done;
    for (const std::string& strTarget : targets)
    {
        const std::string strFolder = FolderOf(strTarget);
        bool bSeen = false;
        for (const std::string& strDone : done)
            bSeen = bSeen || strDone == strFolder;
        if (bSeen)
            continue;
        done.push_back(strFolder);
        std::vector<std::string> prefixes;
        for (const std::string& strOther : targets)
            if (FolderOf(strOther) == strFolder)
                prefixes.push_back(TemporaryPrefix(strOther).substr(strFolder.size()));
        for (const std::string& strName : NSystem::FolderNames(strFolder))
            for (const std::string& strPrefix : prefixes)
                if (strName.compare(0, strPrefix.size(), strPrefix) == 0 && IsSuffix(strName, strPrefix.size()))
                {
                    NSystem::RemoveIfUnheld(strFolder + strName);
                    break;
                }
    }
}

CReplacingFile::CReplacingFile(const std::string& strPath, SReplaceOptions options)
    : m_strPath(strPath), m_Options(std::move(options))
{
}

CReplacingFile::~CReplacingFile()
{
    if (!m_bSettled && (m_bReplaced || m_bInPlace))
        Restore();
    Discard();
    int nError = 0;
    if (m_nKeptLock >= 0)
        NSystem::Close(m_nKeptLock, nError);
    GiveBackSlot(m_nSlot);
}

bool CReplacingFile::Fail(int nError)
{
    if (m_strReason.empty())
        m_nError = nError;
    return Fail(FileErrorReason(nError));
}

bool CReplacingFile::Fail(const std::string& strReason)
{
    if (m_strReason.empty())
    {
        m_strReason = strReason;
        if (m_nError == 0)
            m_nError = EIO;
    }
    return false;
}

bool CReplacingFile::Check()
{
    m_strReason.clear();
    m_nError = 0;
    int nError = 0;
    // A file of the program's own is never written through a link: the
    // link itself is replaced.
    if (m_Options.bPrivate)
        m_strTarget = m_strPath;
    else if (!NSystem::FollowLinks(m_strPath, m_strTarget, nError))
        return Fail(nError);
    NSystem::SLook look;
    if ((nError = NSystem::Look(m_strTarget, look)) != 0)
        return Fail(nError);
    m_bExists = look.bExists;
    if (!m_bExists)
    {
        if ((nError = NSystem::CheckFolder(m_strTarget)) != 0)
            return Fail(nError);
        return true;
    }
    if (look.bFolder)
        return Fail(EISDIR);
    // Writing would block (a FIFO), vanish (a device) or fail.
    if (!look.bRegular)
        return Fail(NotRegularFileReason(look.nMode));
    m_OldIdentity = look.identity;
    m_nOldMode = look.nMode;
    m_nOldOwner = look.nOwner;
    m_nOldGroup = look.nGroup;
    m_nOldLinks = look.nLinks;
    return true;
}

bool CReplacingFile::CheckMayWrite()
{
    // A file its owner made read-only is not replaced behind its back, and
    // a file another program holds is found here, before anything is touched.
    if (m_bExists)
        if (const int nError = NSystem::MayReplace(m_strTarget))
            return Fail(nError);
    return true;
}

bool CReplacingFile::SameFileAs(const CReplacingFile& other) const
{
    if (m_bExists != other.m_bExists)
        return false;
    if (m_bExists)
        return m_OldIdentity.SameFile(other.m_OldIdentity);
    return NSystem::SameNewFile(m_strTarget, other.m_strTarget);
}

bool CReplacingFile::Is(const std::string& strPath) const
{
    if (!m_bExists || strPath.empty())
        return false;
    const std::optional<SFileIdentity> identity = IdentityOf(strPath);
    return identity && identity->SameFile(m_OldIdentity);
}

bool CReplacingFile::Create()
{
    if (m_bExists && !m_Options.bPrivate)
    {
        NSystem::SLook old;
        old.bExists = true;
        old.nOwner = m_nOldOwner;
        old.nGroup = m_nOldGroup;
        // Another name of the file would keep the old text after a rename.
        if (m_nOldLinks > 1 || NSystem::FolderRefusesRename(m_strTarget, old))
            return OpenInPlace();
    }
    const std::string strPrefix = TemporaryPrefix(m_strTarget);
    int nError = 0;
    for (int nTry = 0; nTry < 100; ++nTry)
    {
        m_strTemporary = strPrefix + UniqueSuffix();
        // Known before it exists, so that a signal that comes while it is
        // made still finds it.
        m_nSlot = TakeSlot(m_strTemporary);
        m_nFile = NSystem::CreateNew(m_strTemporary, m_Options.bText, m_Options.bPrivate, nError);
        if (m_nFile >= 0)
        {
            m_bOpened = true;
            break;
        }
        GiveBackSlot(m_nSlot);
        m_strTemporary.clear();
        if (nError != EEXIST)
            break;
    }
    if (m_nFile < 0)
    {
        // No file can be made in the folder: an existing file that may be
        // written is written over in place.
        if (m_bExists && !m_Options.bPrivate && (nError == EACCES || nError == EPERM || nError == EROFS))
            return OpenInPlace();
        return Fail(nError);
    }
    m_nLock = NSystem::HoldLock(m_nFile);
    SetSlotHeld(m_nSlot, m_nLock);
    if (m_bExists && !m_Options.bPrivate)
    {
        NSystem::SLook old;
        old.bExists = true;
        old.nMode = m_nOldMode;
        old.nOwner = m_nOldOwner;
        old.nGroup = m_nOldGroup;
        // What a new file cannot carry, the old one keeps when written over.
        if (!NSystem::KeepAttributes(m_nFile, m_strTarget, old))
        {
            Discard();
            return OpenInPlace();
        }
    }
    return true;
}

bool CReplacingFile::OpenInPlace()
{
    int nError = 0;
    m_nFile = NSystem::OpenReadWrite(m_strTarget, nError);
    if (m_nFile < 0)
        return Fail(nError);
    m_bOpened = true;
    NSystem::SLook look;
    if ((nError = NSystem::LookOpen(m_nFile, look)) != 0 || !look.bRegular)
    {
        // Replaced by something else since it was looked at.
        CloseAll();
        return nError != 0 ? Fail(nError) : Fail(look.bFolder ? FileErrorReason(EISDIR) : NotRegularFileReason(look.nMode));
    }
    m_OldBytes.clear();
    m_OldBytes.reserve(static_cast<std::size_t>(look.identity.nSize));
    char buffer[1 << 16];
    for (;;)
    {
        const long long nRead = NSystem::ReadSomeAt(m_nFile, buffer, sizeof buffer, static_cast<long long>(m_OldBytes.size()));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
        {
            nError = errno;
            CloseAll();
            return Fail(nError);
        }
        if (nRead == 0)
            break;
        m_OldBytes.append(buffer, static_cast<std::size_t>(nRead));
    }
    if (m_Options.BackupPath && !MakeBackup())
    {
        CloseAll();
        return false;
    }
    NSystem::SetTextMode(m_nFile, m_Options.bText);
    if (!NSystem::Rewind(m_nFile, nError))
    {
        CloseAll();
        return Fail(nError);
    }
    m_bInPlace = true;
    m_nChanged = 0;
    return true;
}

// A copy of the old bytes where a kill cannot take it, on the disk (its
// name in the folder too) before the file is touched.
bool CReplacingFile::MakeBackup()
{
    std::string strResolved = m_strTarget;
    if (const std::optional<std::string> resolved = ResolvedPath(m_strTarget))
        strResolved = *resolved;
    int nError = 0;
    int fd = -1;
    for (int nTry = 0; fd < 0 && nTry < 100; ++nTry)
    {
        m_strBackup = m_Options.BackupPath(strResolved, nTry);
        if (m_strBackup.empty())
            return Fail(kNoBackupFolder);
        fd = NSystem::CreateNew(m_strBackup, false, true, nError);
        if (fd < 0 && nError != EEXIST)
            break;
    }
    bool bGood = fd >= 0;
    if (bGood)
    {
        bGood = NSystem::WriteAllAt(fd, m_OldBytes.data(), m_OldBytes.size(), 0, nError) && NSystem::Sync(fd, nError);
        // Its lock is held until the save is over, so that a window opening
        // the file meanwhile does not take it for the copy of a save cut short.
        if (bGood)
            m_nBackupLock = NSystem::HoldLock(fd);
        int nCloseError = 0;
        if (!NSystem::Close(fd, nCloseError) && bGood)
        {
            nError = nCloseError;
            bGood = false;
        }
        if (!bGood)
        {
            NSystem::RemoveHeldFile(m_nBackupLock, m_strBackup.c_str());
            if (m_nBackupLock >= 0)
                NSystem::Close(m_nBackupLock, nCloseError);
            m_nBackupLock = -1;
        }
    }
    if (!bGood)
    {
        const std::string strFolder = FolderOf(m_strBackup);
        m_strBackup.clear();
        return Fail(kNoBackup + strFolder + ": " + FileErrorReason(nError));
    }
    NSystem::SyncFolder(FolderOf(m_strBackup));
    return true;
}

bool CReplacingFile::Write(const char* pData, std::size_t nLength)
{
    if (m_nFile < 0 || Failed())
        return false;
    while (nLength > 0)
    {
        const long long nWritten = NSystem::WriteSome(m_nFile, pData, nLength);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return Fail(nWritten < 0 ? errno : ENOSPC);
        pData += nWritten;
        nLength -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

bool CReplacingFile::Finish()
{
    if (m_nFile < 0)
        return !Failed();
    int nError = 0;
    bool bGood = !Failed();
    if (m_bInPlace)
    {
        // The file still holds old bytes past the new ones.
        const long long nEnd = NSystem::Position(m_nFile);
        const long long nOld = static_cast<long long>(m_OldBytes.size());
        m_nChanged = nEnd < 0 ? nOld : (nEnd < nOld ? nEnd : nOld);
        bGood = bGood && nEnd >= 0 && NSystem::CutAt(m_nFile, nEnd, nError);
        if (bGood)
            m_nChanged = nOld;
    }
    bGood = bGood && (!m_Options.bSync || NSystem::Sync(m_nFile, nError));
    if (!bGood)
    {
        if (nError != 0)
            Fail(nError);
        if (m_bInPlace)
            PutBackInPlace();
        CloseAll();
        return false;
    }
    // A file system that keeps data back may only refuse it here.
    const int fd = m_nFile;
    m_nFile = -1;
    if (!NSystem::Close(fd, nError))
        return Fail(nError);
    return true;
}

// Rewrites the bytes a write in place changed and cuts the file to its old
// length: rewriting blocks the file already has needs no room on a full
// disk, and no byte at or past a size limit was ever changed.
bool CReplacingFile::PutBackInPlace()
{
    int nError = 0;
    bool bOpened = false;
    if (m_nFile < 0)
    {
        m_nFile = NSystem::OpenReadWrite(m_strTarget, nError);
        bOpened = m_nFile >= 0;
    }
    bool bGood = m_nFile >= 0;
    if (bGood)
        NSystem::SetTextMode(m_nFile, false);
    bGood = bGood && NSystem::WriteAllAt(m_nFile, m_OldBytes.data(), static_cast<std::size_t>(m_nChanged), 0, nError) &&
            NSystem::CutAt(m_nFile, static_cast<long long>(m_OldBytes.size()), nError) && NSystem::Sync(m_nFile, nError);
    if (bOpened)
    {
        int nCloseError = 0;
        NSystem::Close(m_nFile, nCloseError);
        m_nFile = -1;
    }
    m_nChanged = 0;
    if (bGood)
        return true;
    std::string strWhy = kNotPutBack + FileErrorReason(nError);
    if (!m_strBackup.empty())
    {
        strWhy += kKeptIn + m_strBackup;
        // The only whole copy now: it stays.
        m_strBackup.clear();
    }
    else
        strWhy += ")";
    if (m_strReason.empty())
        m_strReason = FileErrorReason(nError);
    m_strReason += strWhy;
    return false;
}

bool CReplacingFile::Replace()
{
    if (Failed())
        return false;
    if (!m_bInPlace)
    {
        if (m_strTemporary.empty())
            return Fail(EIO);
        // A slot names the old file from before it is kept, so that a stop
        // at any moment removes it.
        const std::string strKeptName = m_bExists ? NSystem::KeptName(m_strTemporary) : std::string();
        int nKeptSlot = !strKeptName.empty() && strKeptName != m_strTemporary ? TakeSlot(strKeptName) : -1;
        int nError = 0;
        if (!NSystem::ReplaceKeepingOld(m_strTemporary, m_nLock, m_strTarget, m_bExists, m_strKept, m_nKeptLock, nError))
        {
            GiveBackSlot(nKeptSlot);
            return Fail(nError != 0 ? nError : EIO);
        }
        // In the target's place it is no temporary to hold any more; on
        // Windows the holding open (with DELETE access) would keep other
        // programs from opening it, and the old file from being put back.
        SetSlotHeld(m_nSlot, -1);
        if (m_nLock >= 0)
            NSystem::Close(m_nLock, nError);
        m_nLock = -1;
        if (m_strKept.empty())
        {
            GiveBackSlot(m_nSlot);
            GiveBackSlot(nKeptSlot);
        }
        else if (m_strKept != m_strTemporary)
        {
            GiveBackSlot(m_nSlot);
            m_nSlot = nKeptSlot;
        }
        m_strTemporary.clear();
    }
    m_bReplaced = true;
    return true;
}

bool CReplacingFile::Restore()
{
    if (m_bSettled)
    {
        Discard();
        return true;
    }
    if (!m_bReplaced)
    {
        bool bGood = true;
        if (m_bInPlace && !m_bSettled)
        {
            // Still open: what was written so far; finished: all of it.
            if (m_nFile >= 0)
            {
                m_nChanged = NSystem::Position(m_nFile);
                if (m_nChanged < 0 || m_nChanged > static_cast<long long>(m_OldBytes.size()))
                    m_nChanged = static_cast<long long>(m_OldBytes.size());
            }
            bGood = PutBackInPlace();
        }
        m_bSettled = true;
        Discard();
        return bGood;
    }
    m_bReplaced = false;
    m_bSettled = true;
    int nError = 0;
    bool bGood = true;
    if (m_bInPlace)
    {
        m_nChanged = static_cast<long long>(m_OldBytes.size());
        bGood = PutBackInPlace();
    }
    else if (!m_strKept.empty())
        bGood = NSystem::PutBack(m_strKept, m_strTarget, nError) || Fail(nError);
    else if (!m_bExists)
        bGood = NSystem::RemoveFile(m_strTarget, nError) || Fail(nError);
    else
        bGood = Fail(kOldNotKept);
    if (bGood)
        m_strKept.clear();
    CloseAll();
    return bGood;
}

bool CReplacingFile::Settle()
{
    if (!m_bReplaced)
        return false;
    m_bSettled = true;
    bool bGood = true;
    if (!m_strKept.empty())
    {
        int nError = 0;
        // Once more after a failure: an interrupted or busy removal may pass.
        bGood = NSystem::RemoveFile(m_strKept, nError) || nError == ENOENT ||
                NSystem::RemoveFile(m_strKept, nError) || nError == ENOENT;
        if (!bGood)
            Fail(kOldNotRemoved + m_strKept + ": " + FileErrorReason(nError));
        m_strKept.clear();
    }
    if (!m_strBackup.empty())
        NSystem::RemoveHeldFile(m_nBackupLock, m_strBackup.c_str());
    m_strBackup.clear();
    m_OldBytes.clear();
    CloseAll();
    return bGood;
}

void CReplacingFile::Discard()
{
    CloseAll();
    if (!m_strTemporary.empty())
        NSystem::RemoveFile(m_strTemporary.c_str());
    m_strTemporary.clear();
    if (m_strKept.empty())
        GiveBackSlot(m_nSlot);
    if (!m_bReplaced && !m_strBackup.empty())
    {
        NSystem::RemoveFile(m_strBackup.c_str());
        m_strBackup.clear();
    }
}

void CReplacingFile::CloseAll()
{
    int nError = 0;
    if (m_nFile >= 0)
        NSystem::Close(m_nFile, nError);
    m_nFile = -1;
    SetSlotHeld(m_nSlot, -1);
    if (m_nLock >= 0)
        NSystem::Close(m_nLock, nError);
    m_nLock = -1;
    if (m_nBackupLock >= 0)
        NSystem::Close(m_nBackupLock, nError);
    m_nBackupLock = -1;
    if (m_strKept.empty())
    {
        if (m_nKeptLock >= 0)
            NSystem::Close(m_nKeptLock, nError);
        m_nKeptLock = -1;
        if (m_strTemporary.empty())
            GiveBackSlot(m_nSlot);
    }
}

bool ReplaceFileWhole(const std::string& strPath, const char* pData, std::size_t nLength,
                      const SReplaceOptions& options, std::string& strReason, bool& bOpened)
{
    CReplacingFile file(strPath, options);
    bOpened = false;
    if (file.Check() && file.CheckMayWrite())
        RemoveStaleTemporaries({file.Target()});
    if (file.Failed() || !file.Create())
    {
        strReason = file.Reason();
        bOpened = file.Opened();
        return false;
    }
    bOpened = true;
    if (!file.Write(pData, nLength) || !file.Finish() || !file.Replace())
    {
        strReason = file.Reason();
        file.Restore();
        return false;
    }
    if (!file.Settle())
    {
        strReason = file.Reason();
        return false;
    }
    return true;
}
