#pragma once
// One file replaced whole or left untouched, for every writer of the
// program: the assembler's and the converter's outputs, the window's Save
// and Save As, its recovery copies.
//
// The bytes go into a temporary file beside the target (".NAME.XXXXXX",
// held locked while it exists), which takes the old file's owner, mode
// and extended attributes (ACLs and security labels among them), is
// flushed to the disk when asked, and then takes the old file's place. The
// old file is kept under the temporary's name until Settle, so that a set
// of files can be put back together (Restore) when one of them fails.
//
// Where a rename cannot replace the file (a folder the process may not
// write, a sticky folder and a file of another owner, a file mounted over),
// where the file has more than one name (a hard link would keep the old
// text), or where an attribute cannot be set on a new file, the file is
// written over in place: its old bytes are first kept in memory and, when
// a backup path is given, in a backup file on the disk, and they are put
// back when the write fails part way. Only a kill that cannot be caught
// leaves such a file torn, and then its backup stays.
//
// The steps are separate so that a set of outputs can be checked whole
// before any is touched, written, and put in place together; each returns
// false with Reason() set, and the file is then as it was.

#include "FileAccess.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct SReplaceOptions
{
    // Text: lines end with CR LF on Windows; the same bytes elsewhere.
    bool bText = false;
    // Flushed to the disk before it takes the old file's place.
    bool bSync = false;
    // Mode 0600 and nothing taken from an old file; never written in place
    // nor through a link (a link in its place is replaced).
    bool bPrivate = false;
    // For a write in place: the path of the backup of the old bytes, given
    // the file's resolved path and the try (0, then 1, 2, ... while the
    // name is taken); an empty path when there is no place for one.
    // Unset: the old bytes are kept in memory alone.
    std::function<std::string(const std::string& strTarget, int nTry)> BackupPath;
};

class CReplacingFile
{
public:
    explicit CReplacingFile(const std::string& strPath, SReplaceOptions options = SReplaceOptions());
    // A file not yet settled is put back as it was.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Follows links to the file to replace and checks that it is a regular
    // file, or none in a folder that exists. Nothing is touched.
    bool Check();
    // Whether the process may write and replace the existing file now.
    bool CheckMayWrite();
    // Whether this target and another one are one file (Check first).
    bool SameFileAs(const CReplacingFile& other) const;
    // Whether the target is the existing file strPath names.
    bool Is(const std::string& strPath) const;
    // Makes the temporary file, or opens the target to be written over.
    bool Create();
    // Every byte, across partial writes and interruptions.
    bool Write(const char* pData, std::size_t nLength);
    // Cuts a file written in place to length, flushes when asked, closes.
    // A write in place that fails is put back here.
    bool Finish();
    // Puts the new file in the target's place; the old one is kept.
    bool Replace();
    // Puts the old file back (after Replace, or after a write in place).
    bool Restore();
    // Lets the old file go: removes the kept copy and the backup.
    bool Settle();
    // Closes and removes the temporary file; the target is as it was.
    void Discard();

    const std::string& Path() const { return m_strPath; }
    const std::string& Target() const { return m_strTarget; }
    bool Exists() const { return m_bExists; }
    // Whether a file was opened: the temporary one, or the target itself.
    bool Opened() const { return m_bOpened; }
    bool Failed() const { return !m_strReason.empty(); }
    // Why the last step failed: the system's words or this layer's.
    const std::string& Reason() const { return m_strReason; }
    // The error number of the first failure (EIO for one of this layer's).
    int Error() const { return m_nError; }

private:
    bool Fail(int nError);
    bool Fail(const std::string& strReason);
    bool OpenInPlace();
    bool MakeBackup();
    bool PutBackInPlace();
    void CloseAll();

    const std::string m_strPath;
    const SReplaceOptions m_Options;
    std::string m_strTarget;
    bool m_bExists = false;
    bool m_bInPlace = false;
    // The old file as Check found it.
    SFileIdentity m_OldIdentity;
    unsigned m_nOldMode = 0;
    long long m_nOldOwner = -1;
    long long m_nOldGroup = -1;
    unsigned long m_nOldLinks = 1;
    std::string m_strTemporary;
    // Where the old file sits after Replace, until Settle or Restore.
    std::string m_strKept;
    std::string m_strBackup;
    std::string m_OldBytes;
    // How much of the old bytes a write in place has changed.
    long long m_nChanged = 0;
    long long m_nWritten = 0;
    int m_nFile = -1;
    // A second descriptor of the temporary file, that keeps its lock until
    // it has taken the target's place.
    int m_nLock = -1;
    // A second descriptor of the backup of a write in place, that keeps its
    // lock while the write runs.
    int m_nBackupLock = -1;
    // The slot that lets RemoveTemporaryFiles find the temporary file.
    int m_nSlot = -1;
    // Holds the kept old file until it is removed or put back.
    int m_nKeptLock = -1;
    bool m_bReplaced = false;
    bool m_bSettled = false;
    bool m_bOpened = false;
    std::string m_strReason;
    int m_nError = 0;
};

// Writes one file whole: every step above. False with strReason; bOpened
// tells whether the failure came once a file was opened (see Opened).
bool ReplaceFileWhole(const std::string& strPath, const char* pData, std::size_t nLength,
                      const SReplaceOptions& options, std::string& strReason, bool& bOpened);

// Removes every temporary file of this process that exists at this moment.
// Safe in a signal handler: a program stopped by a signal calls it before
// it ends. (A file already in place keeps its new bytes.)
void RemoveTemporaryFiles();

// Removes temporary files that runs stopped by a kill left beside the
// targets: only names of this layer's pattern for those targets, of this
// user, that no process holds.
void RemoveStaleTemporaries(const std::vector<std::string>& targets);
