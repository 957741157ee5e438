#pragma once
// Writes a file whole or not at all: the bytes go into a temporary file
// beside the target, which is flushed to the disk and renamed into place
// with the target's permissions. A failure at any step removes the
// temporary file and leaves the target as it was.
//
// Only where no file can be made beside the target (a folder without write
// permission) is a writable target written in place: over its old bytes,
// which are put back if the write fails part way.

#include <QByteArray>
#include <QString>

enum class EWriteFailure
{
    none,
    create,     // the file could not be created or opened
    write,      // writing, flushing or renaming it failed
};

// The system's reason for a failure goes into strReason.
EWriteFailure WriteFileWhole(const QString& strPath, const QByteArray& bytes, QString& strReason);
