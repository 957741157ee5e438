// WriteFileWhole against what a save meets outside the editor: a file-size
// limit, a signal in the middle of a write, devices and FIFOs, read-only
// files, sticky folders, long and non-UTF-8 names, links. Each write runs
// in a child process, as another user where permissions must count, with an
// alarm that ends a write that would hang.

#include "FileSituations.h"
#include "files/FileAccess.h"
#include "files/ReplacingFile.h"
#include "platform/FileWriter.h"
#include "platform/StateFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>

namespace
{
constexpr unsigned kNobody = 65534;
constexpr unsigned kSomeoneElse = 65533;

const QByteArray kOld = "        .ORIG x3000\n        HALT\n        .END\n";

// The old bytes in a file of the mode given.
bool Write(const QByteArray& path, const QByteArray& bytes, unsigned nMode = 0666)
{
    return WriteNative(path, bytes) && ChangeMode(path, nMode);
}

extern "C" void EndBySignal(int nSignal)
{
    std::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
}

// The failure and the reason of one write, as text to compare.
QByteArray Outcome(const QByteArray& path, const QByteArray& bytes)
{
    QString strReason;
    const EWriteFailure eFailure = WriteFileWhole(path, bytes, strReason);
    const char* pszFailure = eFailure == EWriteFailure::none     ? "none"
                             : eFailure == EWriteFailure::create ? "create"
                                                                 : "write";
    return QByteArray(pszFailure) + ": " + strReason.toUtf8();
}

QByteArray Expected(const char* pszFailure, const QString& strReason = QString())
{
    return QByteArray(pszFailure) + ": " + strReason.toUtf8();
}
} // namespace

class FileWriterTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_pFolder;
    std::unique_ptr<QTemporaryDir> m_pState;

    QByteArray Folder() const { return QFile::encodeName(m_pFolder->path()) + '/'; }
    QByteArray BackupFolder() const { return StateFolderPlaces("in-place").value(0); }

    // A folder whose files can be written but where no file can be made:
    // saves into it are written in place.
    QByteArray LockedFolder()
    {
        const QByteArray folder = Folder() + "locked/";
        if (!MakeFolder(folder) || !ChangeMode(folder, 0555))
            return QByteArray();
        return folder;
    }

    // Writes the old bytes into a file of the folder, opened for the time.
    static QByteArray OldFile(const QByteArray& folder, const QByteArray& name, const QByteArray& old = kOld)
    {
        const unsigned nMode = ModeOf(folder);
        if (!ChangeMode(folder, 0777))
            return QByteArray();
        const QByteArray path = folder + name;
        const bool bWritten = Write(path, old);
        ChangeMode(folder, nMode);
        return bWritten ? path : QByteArray();
    }

private slots:
    void init()
    {
        m_pFolder.reset(new QTemporaryDir);
        m_pState.reset(new QTemporaryDir);
        QVERIFY(m_pFolder->isValid() && m_pState->isValid());
        // The other users the children run as must reach both.
        QVERIFY(ChangeMode(m_pFolder->path(), 0777));
        // Sticky, as a shared folder must be for the state folder in it.
        QVERIFY(ChangeMode(m_pState->path(), 01777));
        SetStateHome(m_pState->path());
    }
    void cleanup()
    {
        // Removed here: QTemporaryDir cannot name files that are not UTF-8,
        // nor empty the folders a test locked.
        RemoveEverythingIn(Folder());
        m_pFolder.reset();
        m_pState.reset();
    }

    void sizeLimitFailsTheWriteAndKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("bInPlace");
        QTest::addColumn<bool>("bSignalIgnored");
        QTest::addColumn<int>("nOldSize");
        QTest::newRow("temporary file, SIGXFSZ ignored") << false << true << 40;
        QTest::newRow("temporary file, SIGXFSZ at its default") << false << false << 40;
        QTest::newRow("in place, SIGXFSZ ignored") << true << true << 40;
        QTest::newRow("in place, SIGXFSZ at its default") << true << false << 40;
        QTest::newRow("in place, old file past the limit") << true << true << 3000;
    }
    void sizeLimitFailsTheWriteAndKeepsTheOldFile()
    {
        QFETCH(bool, bInPlace);
        QFETCH(bool, bSignalIgnored);
        QFETCH(int, nOldSize);
        SKIP_WITHOUT(kWithoutFileSizeLimit);
        const QByteArray folder = bInPlace ? LockedFolder() : Folder();
        QVERIFY(!folder.isEmpty());
        const QByteArray old = kOld.repeated(nOldSize / kOld.size() + 1).left(nOldSize);
        const QByteArray path = OldFile(folder, "prog.asm", old);
        QVERIFY(!path.isEmpty());
        const QByteArray bytes(5000, 'n');
        const SChild child = RunChild(kNobody, [&] {
            CFullDisk disk(1000, bSignalIgnored);
            if (!disk.IsFull())
                return QByteArray("no limit");
            return Outcome(path, bytes);
        });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        // Past the limit already, the old file has no room for a backup either.
        if (nOldSize > 1000)
            QVERIFY2(child.output.startsWith("write: No backup") && child.output.endsWith(ReasonFor(EFBIG).toUtf8()),
                     child.output.constData());
        else
            QCOMPARE(child.output, Expected("write", ReasonFor(EFBIG)));
        QCOMPARE(ReadNative(path), old);
        QCOMPARE(EntriesOf(folder), QList<QByteArray>({"prog.asm"}));
        QCOMPARE(EntriesOf(BackupFolder()), QList<QByteArray>());
    }

    // The signal comes from another thread of the writing process once the
    // file's first byte has changed, that is in the middle of the write.
    void signalDuringAnInPlaceWrite_data()
    {
        SKIP_WITHOUT(kWithoutSignals);
#ifndef _WIN32
        QTest::addColumn<int>("nSignal");
        QTest::addColumn<bool>("bHandled");
        QTest::newRow("SIGTERM waits for the file to be whole") << SIGTERM << false;
        QTest::newRow("SIGTERM's handler waits for the file to be whole") << SIGTERM << true;
        QTest::newRow("SIGINT waits for the file to be whole") << SIGINT << false;
        QTest::newRow("SIGHUP waits for the file to be whole") << SIGHUP << false;
        QTest::newRow("SIGKILL leaves the old bytes in the backup") << SIGKILL << false;
#endif
    }
    void signalDuringAnInPlaceWrite()
    {
#ifndef _WIN32
        QFETCH(int, nSignal);
        QFETCH(bool, bHandled);
        const QByteArray folder = LockedFolder();
        QVERIFY(!folder.isEmpty());
        const QByteArray old(16 << 20, 'o');
        const QByteArray bytes(16 << 20, 'n');
        const QByteArray path = OldFile(folder, "big.asm", old);
        QVERIFY(!path.isEmpty());
        const SChild child = RunChild(kNobody, [&] {
            // A handler that ends the program as programs do, in whichever
            // thread it runs; or the default action.
            if (nSignal != SIGKILL)
                std::signal(nSignal, bHandled ? EndBySignal : SIG_DFL);
            QByteArray outcome;
            {
                CSignalWhenWritten signal(path, 'o', nSignal);
                outcome = Outcome(path, bytes);
            }
            // Reached only when the signal was lost.
            return "the signal did not end the process; " + outcome;
        });
        QVERIFY2(child.EndedBy(nSignal), qPrintable(child.Describe()));
        const QList<QByteArray> backups = EntriesOf(BackupFolder());
        if (nSignal == SIGKILL)
        {
            QCOMPARE(backups.size(), 1);
            QVERIFY2(backups[0].startsWith("big.asm."), backups[0].constData());
            QVERIFY(ReadNative(BackupFolder() + backups[0]) == old);
        }
        else
        {
            QVERIFY2(ReadNative(path) == bytes, "the file is not wholly new");
            QCOMPARE(backups, QList<QByteArray>());
        }
        QCOMPARE(EntriesOf(folder), QList<QByteArray>({"big.asm"}));
#endif
    }

    void inPlaceWriteRemovesItsBackup()
    {
        // Where no folder refuses new files, a second name makes the write
        // one in place.
        const bool bSecondName = kWithoutFolderRefusingNewFiles != nullptr;
        const QByteArray folder = bSecondName ? Folder() : LockedFolder();
        QVERIFY(!folder.isEmpty());
        const QByteArray path = OldFile(folder, "prog.asm");
        QList<QByteArray> names = {"prog.asm"};
        if (bSecondName)
        {
            QVERIFY(MakeHardLink(path, folder + "second.asm"));
            names << "second.asm";
        }
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, "x"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        QCOMPARE(ReadNative(path), QByteArray("x"));
        QCOMPARE(EntriesOf(BackupFolder()), QList<QByteArray>());
        QCOMPARE(EntriesOf(folder), names);
    }

    // A save must reach every name of the file: a rename would leave the
    // other name with the old text.
    void fileWithASecondNameIsWrittenInPlace()
    {
        const QByteArray path = Folder() + "/p.asm";
        const QByteArray other = Folder() + "/hard.asm";
        QVERIFY(Write(path, "old\n"));
        QVERIFY(MakeHardLink(path, other));
        const std::optional<SFileIdentity> before = IdentityOf(path.toStdString());
        QVERIFY(before);
        QCOMPARE(Outcome(path, "new text\n"), Expected("none"));
        const std::optional<SFileIdentity> after = IdentityOf(path.toStdString());
        QVERIFY(after && after->SameFile(*before));
        QCOMPARE(ReadNative(other), QByteArray("new text\n"));
        QCOMPARE(EntriesOf(BackupFolder()), QList<QByteArray>());
        QCOMPARE(EntriesOf(Folder()), QList<QByteArray>({"hard.asm", "p.asm"}));
    }

    void targetThatIsNotAFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("strReason");
        if (!kWithoutDevicePaths)
            QTest::newRow("character device") << QByteArray("/dev/zero")
                                              << QStringLiteral("not a regular file (a character device)");
        if (!kWithoutDevicePaths && !kWithoutSymbolicLinks)
            QTest::newRow("link to a character device") << QByteArray("zero.asm")
                                                        << QStringLiteral("not a regular file (a character device)");
        if (!kWithoutFifos)
            QTest::newRow("FIFO") << QByteArray("pipe.asm") << QStringLiteral("not a regular file (a FIFO)");
        if (!kWithoutSockets)
            QTest::newRow("socket") << QByteArray("socket.asm") << QStringLiteral("not a regular file (a socket)");
        QTest::newRow("folder") << QByteArray("folder.asm") << ReasonFor(EISDIR);
    }
    void targetThatIsNotAFileIsRefusedAtOnce()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, strReason);
        // Every kind the system has, side by side.
        QVERIFY(kWithoutFifos || MakeFifo(Folder() + "pipe.asm"));
        QVERIFY(kWithoutSymbolicLinks || kWithoutDevicePaths || MakeSymbolicLink("/dev/zero", Folder() + "zero.asm"));
        QVERIFY(MakeFolder(Folder() + "folder.asm"));
        std::unique_ptr<CBoundSocket> pSocket;
        if (!kWithoutSockets)
        {
            pSocket.reset(new CBoundSocket(Folder() + "socket.asm"));
            QVERIFY(pSocket->IsBound());
        }
        const QList<QByteArray> before = EntriesOf(Folder());
        const QByteArray path = name.startsWith('/') ? name : Folder() + name;
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, kOld); });
        pSocket.reset();
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("create", strReason));
        QCOMPARE(EntriesOf(Folder()), before);
    }

    void existingFileTheUserMayNotWriteIsRefused()
    {
        const QByteArray path = OldFile(Folder(), "locked.asm");
        QVERIFY(MakeReadOnly(QFile::decodeName(path)));
        if (RunsAsRoot())
            QVERIFY(GiveToUser(path, kNobody));
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("create", ReadOnlyReason()));
        QCOMPARE(ReadNative(path), kOld);
        QCOMPARE(EntriesOf(Folder()), QList<QByteArray>({"locked.asm"}));
    }

    void fileOfAnotherOwnerInAStickyFolderIsWrittenInPlace()
    {
        SKIP_WITHOUT(kWithoutOtherUsers);
        if (!RunsAsRoot())
            QSKIP("needs root to give the file to another user");
        const QByteArray folder = Folder() + "sticky/";
        QVERIFY(MakeFolder(folder) && ChangeMode(folder, 01777));
        const QByteArray path = folder + "shared.asm";
        QVERIFY(Write(path, kOld, 0666));
        QVERIFY(GiveToUser(path, kNobody));
        const SChild child = RunChild(kSomeoneElse, [&] { return Outcome(path, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        QCOMPARE(ReadNative(path), QByteArray("new"));
        QCOMPARE(OwnerOf(path), kNobody);
        QCOMPARE(EntriesOf(folder), QList<QByteArray>({"shared.asm"}));
        QCOMPARE(EntriesOf(BackupFolder()), QList<QByteArray>());
    }

    void namesAreWrittenAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("bInPlace");
        QTest::newRow("250 bytes") << QByteArray(246, 'a') + ".asm" << false;
        QTest::newRow("255 bytes") << QByteArray(251, 'a') + ".asm" << false;
        QTest::newRow("255 bytes of two-byte characters") << QByteArray("\xc3\xa9").repeated(125) + ".asm" << false;
        if (!kWithoutFolderRefusingNewFiles)
            QTest::newRow("255 bytes in place") << QByteArray(251, 'a') + ".asm" << true;
        if (!kWithoutNamesNotUtf8)
        {
            QTest::newRow("not UTF-8") << QByteArray("lat\xe9.asm") << false;
            if (!kWithoutFolderRefusingNewFiles)
                QTest::newRow("not UTF-8 in place") << QByteArray("lat\xe9.asm") << true;
        }
    }
    void namesAreWrittenAsTheyAre()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, bInPlace);
        const QByteArray folder = bInPlace ? LockedFolder() : Folder();
        QVERIFY(!folder.isEmpty());
        const QByteArray path = OldFile(folder, name);
        QVERIFY(!path.isEmpty());
        const SChild child = RunChild(kNobody, [&] { return Outcome(path, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        QCOMPARE(EntriesOf(folder), QList<QByteArray>({name}));
        QCOMPARE(ReadNative(path), QByteArray("new"));
    }

    void newFileWithANameThatIsNotUtf8IsMadeUnderThatName()
    {
        SKIP_WITHOUT(kWithoutNamesNotUtf8);
        const QByteArray path = Folder() + "lat\xe9.asm";
        QCOMPARE(Outcome(path, kOld), Expected("none"));
        QCOMPARE(EntriesOf(Folder()), QList<QByteArray>({"lat\xe9.asm"}));
        QCOMPARE(ReadNative(path), kOld);
    }

    // A write killed part way leaves its temporary file beside the target;
    // the next write of that target removes it, but only what is surely
    // one: this pattern, for this target, the user's own, and no longer
    // held by the writer that made it.
    void leftOverTemporariesOfTheTargetAreRemoved()
    {
        const QByteArray path = OldFile(Folder(), "prog.asm");
        const QList<QByteArray> leftOvers = {".prog.asm.abc123", ".prog.asm.ZZZZZZ"};
        QList<QByteArray> kept = {"prog.asm", ".prog.asm.abc12", ".prog.asm.abc1234", "prog.asm.abc123",
                                  ".other.asm.abc123", ".prog.asm.abc-12", ".prog.asm.writer"};
        for (const QByteArray& name : leftOvers + kept)
            QVERIFY(name == "prog.asm" || WriteNative(Folder() + name, "left\n"));
        if (RunsAsRoot())
        {
            QVERIFY(WriteNative(Folder() + ".prog.asm.nobody", "theirs\n"));
            QVERIFY(GiveToUser(Folder() + ".prog.asm.nobody", kNobody));
            kept << ".prog.asm.nobody";
        }
        QVERIFY(MakeFolder(Folder() + ".prog.asm.folder"));
        kept << ".prog.asm.folder";
        {
            CHeldLikeAWriter writer(Folder() + ".prog.asm.writer");
            QVERIFY(writer.IsHeld());
            QCOMPARE(Outcome(path, "new"), Expected("none"));
        }
        QCOMPARE(ReadNative(path), QByteArray("new"));
        QCOMPARE(ReadNative(Folder() + ".prog.asm.writer"), QByteArray("left\n"));
        std::sort(kept.begin(), kept.end());
        QCOMPARE(EntriesOf(Folder()), kept);
    }

    // The writer's own temporary file is held while it exists: a second
    // writer of the same target, in this process or another, leaves it.
    void temporaryOfALiveWriterIsNotTakenForALeftOver()
    {
        const QByteArray path = OldFile(Folder(), "prog.asm");
        CReplacingFile first(path.toStdString());
        QVERIFY(first.Check() && first.CheckMayWrite() && first.Create());
        QVERIFY(first.Write("first", 5) && first.Finish());
        QCOMPARE(EntriesOf(Folder()).size(), 2);
        QCOMPARE(Outcome(path, "second"), Expected("none"));
        QCOMPARE(EntriesOf(Folder()).size(), 2);
        // Its file still takes the target's place.
        QVERIFY2(first.Replace() && first.Settle(), first.Reason().c_str());
        QCOMPARE(ReadNative(path), QByteArray("first"));
        QCOMPARE(EntriesOf(Folder()), QList<QByteArray>({"prog.asm"}));
    }

    // A set of outputs is put back together when one of them fails: a file
    // already in place is replaced by its old self again, and nothing of
    // the write is left (on Windows the writer's own open must let go of
    // the new file first).
    void replacedFileIsPutBackWhenTheSetFails_data()
    {
        QTest::addColumn<bool>("bExists");
        QTest::newRow("an old file") << true;
        QTest::newRow("no file before") << false;
    }
    void replacedFileIsPutBackWhenTheSetFails()
    {
        QFETCH(bool, bExists);
        const QByteArray path = bExists ? OldFile(Folder(), "prog.obj") : Folder() + "prog.obj";
        CReplacingFile file(path.toStdString());
        QVERIFY(file.Check() && file.CheckMayWrite() && file.Create());
        QVERIFY(file.Write("new", 3) && file.Finish() && file.Replace());
        QCOMPARE(ReadNative(path), QByteArray("new"));
        QVERIFY2(file.Restore(), file.Reason().c_str());
        QCOMPARE(ReadNative(path), bExists ? kOld : QByteArray("(missing)"));
        QCOMPARE(EntriesOf(Folder()), bExists ? QList<QByteArray>({"prog.obj"}) : QList<QByteArray>());
    }

    void linkIsWrittenThroughAndStaysALink()
    {
        SKIP_WITHOUT(kWithoutSymbolicLinks);
        const QByteArray target = OldFile(Folder(), "real.asm");
        const QByteArray link = Folder() + "link.asm";
        QVERIFY(MakeSymbolicLink("real.asm", link));
        const SChild child = RunChild(kNobody, [&] { return Outcome(link, "new"); });
        QVERIFY2(child.Exited(), qPrintable(child.Describe()));
        QCOMPARE(child.output, Expected("none"));
        QVERIFY(IsSymbolicLink(link));
        QCOMPARE(ReadNative(target), QByteArray("new"));
        QCOMPARE(EntriesOf(Folder()), QList<QByteArray>({"link.asm", "real.asm"}));
    }
};

QTEST_GUILESS_MAIN(FileWriterTest)
#include "FileWriterTest.moc"
