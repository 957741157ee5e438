#pragma once
// The window's writes, in Qt's forms, over the file layer's replacing file
// (files/ReplacingFile.h, which says how a file is replaced whole or left
// untouched: links followed, owner, mode and extended attributes kept, a
// file with more than one name or in a folder that refuses a rename written
// in place). Save and Save As are flushed to the disk, a write in place
// keeps a backup of the old bytes under StateFolder("in-place") until the
// file is whole again, and SIGTERM, SIGINT and SIGHUP wait until the write
// is over, so that they find the file wholly old or wholly new; a
// file-size limit (EFBIG, and its SIGXFSZ) is an ordinary write failure.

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

// The same for a path in Qt's form, encoded with NativePathBytes (NativeFile.h).
EWriteFailure WriteFileWhole(const QString& strPath, const QByteArray& bytes, QString& strReason);

// Writes a file of the program's own that only this user may read (mode
// 0600): the parts one after another into a temporary file beside it,
// renamed over it once complete, so that the file is whole or absent. It
// is not flushed to the disk and the signals do not wait, as such a file
// is written again soon and at an ending signal. False, with the system's error number in
// nError, when it could not be written.
bool WritePrivateFile(const QByteArray& nativePath, const QList<QByteArray>& parts, int& nError);
