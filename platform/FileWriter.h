#pragma once
// Writes a file whole or not at all: the bytes go into a temporary file
// beside the target, which is flushed to the disk and renamed into place
// with the target's permissions. A failure at any step removes the
// temporary file and leaves the target as it was.
//
// Only regular files are written: a folder, device, FIFO or socket is
// refused before anything is read from it or written to it, and so is an
// existing file the process may not write (a rename would replace it
// whatever its permissions).
//
// Where the target cannot be replaced by a rename (a folder without write
// permission, a sticky folder and a file of another owner, a file mounted
// over) a writable target is written in place: over its old bytes, which
// are first copied into a backup file under StateFolder("in-place") and
// are put back if the write fails part way. The backup is removed once the
// file is whole again; only a kill that cannot be caught leaves it there.
//
// SIGTERM, SIGINT and SIGHUP wait until the write is over, so that they
// find the file wholly old or wholly new; a file-size limit (EFBIG, and
// its SIGXFSZ) is an ordinary write failure.

#include <QByteArray>
#include <QList>
#include <QString>

enum class EWriteFailure
{
    none,
    create,     // the file could not be created or opened, or is not one to write
    write,      // writing, flushing or renaming it failed
};

// The path is the system's bytes, used as they are. The system's reason
// for a failure goes into strReason.
EWriteFailure WriteFileWhole(const QByteArray& nativePath, const QByteArray& bytes, QString& strReason);

// The same for a path in Qt's form, encoded with QFile::encodeName.
EWriteFailure WriteFileWhole(const QString& strPath, const QByteArray& bytes, QString& strReason);

// Writes a file of the program's own that only this user may read (mode
// 0600): the parts one after another into a temporary file beside it (its
// name with ".XXXXXX" added), renamed over it once complete, so that the
// file is whole or absent. Nothing else of the above: it is not flushed to
// the disk and the signals do not wait, as such a file is written again
// soon and at an ending signal. False, with the system's error number in
// nError, when it could not be written.
bool WritePrivateFile(const QByteArray& nativePath, const QList<QByteArray>& parts, int& nError);
