// The window's writes over the file layer (files/ReplacingFile.h): the
// paths and texts in Qt's forms, the ending signals held while a file is
// replaced, and the backups of files written in place kept in the state
// folder.

#include "FileWriter.h"
#include "NativeFile.h"

#include "Prompts.h"
#include "Signals.h"
#include "StateFolder.h"
#include "files/FilePath.h"
#include "files/ReplacingFile.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace
{
// The longest file name the usual file systems take.
constexpr qsizetype kNameMax = 255;

// The first nMax bytes of a name, not cutting a UTF-8 character in two.
QByteArray Shortened(const QByteArray& name, qsizetype nMax)
{
    if (name.size() <= nMax)
        return name;
    qsizetype nCut = std::max<qsizetype>(nMax, 0);
    for (int nBackOff = 0; nBackOff < 3 && nCut > 0 && (static_cast<unsigned char>(name[nCut]) & 0xc0) == 0x80;
         ++nBackOff)
        --nCut;
    return name.left(nCut);
}

// Where a file written in place keeps its old bytes: NAME.HASH.TIME in the
// state folder, the hash that of the file's full path, so that copies of
// files with the same name stay apart.
std::string BackupPath(const std::string& strTarget, int nTry, const QByteArray& time)
{
    const QByteArray folder = StateFolder("in-place");
    if (folder.isEmpty())
        return std::string();
    const QByteArray target = QByteArray::fromStdString(strTarget);
    const QByteArray hash = QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(12);
    QByteArray unique = '.' + hash + '.' + time;
    if (nTry > 0)
        unique += '-' + QByteArray::number(nTry);
    const QByteArray baseName = QByteArray::fromStdString(FileNameOf(strTarget));
    return (folder + Shortened(baseName, kNameMax - unique.size()) + unique).toStdString();
}
} // namespace

EWriteFailure WriteFileWhole(const QByteArray& nativePath, const QByteArray& bytes, QString& strReason)
{
    const CHeldEndSignals held;
    SReplaceOptions options;
    options.bSync = true;
    const QByteArray time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    options.BackupPath = [&time](const std::string& strTarget, int nTry) { return BackupPath(strTarget, nTry, time); };
    std::string strWhy;
    bool bOpened = false;
    if (ReplaceFileWhole(nativePath.toStdString(), bytes.constData(), static_cast<std::size_t>(bytes.size()), options,
                         strWhy, bOpened))
        return EWriteFailure::none;
    // The reason may name a folder or a backup copy: spelt as every box spells a path.
    strReason = PlainText(QByteArray::fromStdString(strWhy));
    return bOpened ? EWriteFailure::write : EWriteFailure::create;
}

EWriteFailure WriteFileWhole(const QString& strPath, const QByteArray& bytes, QString& strReason)
{
    return WriteFileWhole(NativePathBytes(strPath), bytes, strReason);
}

bool WritePrivateFile(const QByteArray& nativePath, const QList<QByteArray>& parts, int& nError)
{
    QByteArray bytes;
    for (const QByteArray& part : parts)
        bytes += part;
    SReplaceOptions options;
    options.bPrivate = true;
    CReplacingFile file(nativePath.toStdString(), options);
    if (file.Check() && file.Create() && file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) &&
        file.Finish() && file.Replace() && file.Settle())
        return true;
    nError = file.Error();
    return false;
}
