#pragma once
// The program's own folder for state the user may need back after a crash
// (backups of files being rewritten, recovery copies of documents), and the
// files in it.
//
// The folder is the user's alone: quorvel/ and quorvel/SUB/ must belong to
// the user and be closed to others. One of the user's own that others may
// write is closed again (mode 0700); one that belongs to someone else, or is
// a link, is refused, and the next place is tried. The base folder holding
// quorvel/ must belong to the user or to root and, when others may write it,
// be sticky (as /tmp is), so that no one else can swap quorvel/ for theirs.
// A file in it is used only when it is a regular file of the user's with a
// single link and closed to others' writing, opened without following a link.
//
// Each window holds its files locked (CHeldStateFile) for as long as they
// are its own: a file that is locked belongs to a window that still runs,
// and is neither offered nor removed by another.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The places for the state of one kind, best first: $XDG_STATE_HOME, then
// ~/.local/state, then $XDG_RUNTIME_DIR (gone at the next boot, but there
// after a crash), each followed by quorvel/SUB/. Only absolute bases, each
// once.
QList<QByteArray> StateFolderPlaces(const char* pszSub);

// Makes a place of StateFolderPlaces (and the folders above it) when
// missing and checks that it is the user's own; the path with a trailing
// slash, or empty with the reason.
QByteArray MakeStateFolder(const QByteArray& place, QString& strReason);

// The first place that can be made; empty when none can.
QByteArray StateFolder(const char* pszSub);
// The places that are there and the user's own, found without making or
// changing anything: looking must leave nothing on disk.
QList<QByteArray> ExistingStateFolders(const char* pszSub);
// The first of them; empty when there is none.
QByteArray ExistingStateFolder(const char* pszSub);

// What decides whether a folder or a file in the state folder may be
// trusted, as the system reports it.
struct SStateEntryFacts
{
    unsigned nOwner = 0;        // the owner's user id
    unsigned nMode = 0;         // the system's type and permission bits
    quint64 nLinks = 1;
    bool bFolder = false;
    bool bRegular = false;
    bool bSticky = false;
};

enum class EStateTrust
{
    own,            // the user's own, closed to others
    repairable,     // the user's own folder, but others may write it
    foreign,        // someone else's, a link, or of the wrong kind
};

// Whether the user nUser may trust the entry as a folder of the program's
// (bFolder) or as a file in one: a pure rule over what the system reports.
EStateTrust StateEntryTrust(const SStateEntryFacts& facts, unsigned nUser, bool bFolder);
// Whether the folder that holds quorvel/ keeps others from swapping it: it
// belongs to the user or to root, and others may not write it unless it is
// sticky.
bool IsSafeStateBase(const SStateEntryFacts& facts, unsigned nUser);

// A file of the state folder this window holds locked; the lock ends when
// the object goes or the file is let go, and with the process.
class CHeldStateFile
{
public:
    CHeldStateFile() = default;
    ~CHeldStateFile();
    CHeldStateFile(CHeldStateFile&& other) noexcept;
    CHeldStateFile& operator=(CHeldStateFile&& other) noexcept;
    CHeldStateFile(const CHeldStateFile&) = delete;
    CHeldStateFile& operator=(const CHeldStateFile&) = delete;

    bool IsHeld() const { return m_fd >= 0; }
    const QByteArray& Path() const { return m_Path; }
    // When the held file was last written, in nanoseconds since 1970.
    qint64 ModifiedTime() const;

    // Writes the parts, one after another, into a new file of mode 0600
    // locked from the start, and renames it to the path: the file there is
    // whole, and held by this window from the moment it is there. The file
    // held before is let go. False, with the system's error number, when
    // anything failed; what was held stays held then.
    bool Write(const QByteArray& path, const QList<QByteArray>& parts, int& nError);

    // Opens and locks a file another window left, when it is the user's own
    // (see above), no running window holds it, and it is still the file at
    // the path once locked. Its first nLargest bytes, or nothing.
    std::optional<QByteArray> Take(const QByteArray& path, qint64 nLargest);
    // All the held file's bytes, when it is no longer than nLargest.
    std::optional<QByteArray> ReadAll(qint64 nLargest) const;

    // Removes the held file and lets it go.
    void Remove();
    // Lets the file go and leaves it on disk.
    void Release();

private:
    int m_fd = -1;
    QByteArray m_Path;
};

// Removes the temporaries ("NAME.XXXXXX", ended by six characters after
// the last dot) that a window killed while writing left in the folder: only
// the user's own that no window holds.
void RemoveStaleTemporaries(const QByteArray& folder, const QByteArray& suffix);

// Locks an open file of the state folder for as long as it stays open, as
// CHeldStateFile does (for the writer's in-place backups, which hold their
// descriptor themselves); false when another process holds it.
bool LockOpenStateFile(int fd);

// The path with its links and "." and ".." resolved, as the writer names
// an in-place backup after it; the path itself when it cannot be resolved.
QByteArray RealPathOf(const QByteArray& path);
