// Files that are not what an editor expects: odd bytes, a huge line, a
// folder, a FIFO, files and folders without permissions, a file deleted
// while open, a disk that fills. Nothing hangs, the user is told what went
// wrong, and no byte is lost or left behind.

#include "FileSituations.h"
#include "ShellFixture.h"
#include "platform/CommandIds.h"
#include "platform/FileWriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <csignal>

namespace
{
// Drives the editor's shell from outside: the tests write a file into the fixture's folder, bring
// it into an awkward state, then open, assemble or save it through the document or the command
// router. What came of it is read from four places: the message boxes recorded by the scripted
// prompts, the document's title, path, text and modified flag, the bytes on disk, and the names
// left in the folder. Answers for dialogs and boxes are set before the command that asks for them.
// Permission changes come before the block that holds a CAsNobody, and most results are compared
// after it. main can also run as the writer child that a test kills.
const QByteArray kProgram = "        .ORIG x3000\n        HALT\n        .END\n";
// In the order Entries() gives them, which is QDir's default sorting by name, since the two lists
// are compared whole. A new output file has to be put in at its place in the alphabet.
const QStringList kSourceAndOutputs = {QStringLiteral("prog.asm"), QStringLiteral("prog.bin"), QStringLiteral("prog.hex"),
                                       QStringLiteral("prog.lst"), QStringLiteral("prog.obj"), QStringLiteral("prog.sym")};

// A literal's bytes, NULs included.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // The array's size counts the terminating NUL, so "a\0b" has N = 4 and gives three bytes.
    // Built from the pointer alone, the QByteArray would end at the first NUL.
    return QByteArray(text, N - 1);
}

QByteArray UpperHalf()
{
    QByteArray bytes;
    // Counted in an int, because a char cannot reach 256 and the loop would not end. The result is
    // the 128 bytes 80 to FF, in order.
    for (int n = 128; n < 256; ++n)
        bytes += char(n);
    return bytes;
}

// Every entry of the folder, hidden ones included.
QStringList Entries(const QString& strFolder)
{
    // System adds what is neither a file nor a folder, such as a FIFO, and Hidden adds dot files,
    // so a leftover temporary file shows up under either kind of name. A folder that does not
    // exist gives an empty list, just as an empty one does.
    return QDir(strFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, and init() and cleanup() run around every row, so no row sees the files or the
// document of another.
class HostileFileTest : public QObject
{
    Q_OBJECT

private:
    // Owns the folder the tests write to as well as the shell. cleanup() destroys it after each
    // row, while the state folder below stays until the next init() replaces it.
    std::unique_ptr<CShellFixture> m_pShell;
    // Where saves in place keep their backups.
    std::unique_ptr<QTemporaryDir> m_pState;

    CLCDoc& Doc() const { return m_pShell->Doc(); }
    CScriptedPrompts& Prompts() const { return m_pShell->m_Prompts; }
    QString Folder() const { return m_pShell->m_Folder.path(); }

    // True means that the command was carried out, not that the file was written: the full-disk
    // tests expect true together with a failure box. Callers therefore also look at the boxes, the
    // bytes on disk and the modified flag.
    bool Save() const { return m_pShell->Router().Execute(ID_FILE_SAVE); }

    // Texts in the order the boxes were shown. Comparing the whole list catches a box too many as
    // well as a missing or a wrong one.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const SMessageBox& box : Prompts().m_Boxes)
            texts << box.strText;
        return texts;
    }

    // What the user has of the document.
    QStringList DocumentState() const
    {
        // One list, so that a single comparison before and after covers all four. The text is
        // decoded for this, and bytes that are not UTF-8 would come out alike; the tests using it
        // hold plain ASCII.
        return {Doc().GetTitle(), Doc().GetPathName(), QString::fromUtf8(m_pShell->Edit().GetTextBytes()),
                Doc().IsModified() ? QStringLiteral("modified") : QStringLiteral("unmodified")};
    }

    // A file that cannot be opened shows one box with the reason and leaves
    // the open document as it was.
    void VerifyOpenIsRefused(const QString& strPath, int nError)
    {
        // A document with text and a path is opened first, so that a refused open has something it
        // could damage. A failed check in this helper returns only from the helper, which is why
        // the tests call it as their last statement.
        QVERIFY(OpenDocumentFile(Doc(), m_pShell->Write(QStringLiteral("before.asm"), kProgram)));
        const QStringList before = DocumentState();
        bool bOpened;
        {
            // Only the open itself runs in this block. The result is carried out of it in bOpened,
            // so that the comparisons run after the object is gone.
            CAsNobody nobody;
            QVERIFY(nobody.PermissionsCount());
            bOpened = OpenDocumentFile(Doc(), strPath);
        }
        QVERIFY(!bOpened);
        // Compared before m_Boxes[0] is read: a mismatch returns here, so the index is used only
        // when there is exactly one box.
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Failed to open document.")}));
        // FILE: REASON, as the command line has it.
        QCOMPARE(Prompts().m_Boxes[0].strDetail, strPath + QStringLiteral(": ") + ReasonFor(nError));
        QCOMPARE(DocumentState(), before);
    }

private slots:
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
        // The user nobody must reach the files.
        QVERIFY(ChangeMode(Folder(), 0777));
        m_pState.reset(new QTemporaryDir);
        // Sticky, as a shared folder must be for the state folder in it.
        QVERIFY(ChangeMode(m_pState->path(), 01777));
        // Saves in place then keep their backups below this folder, where the tests look for
        // leftovers in quorvel/in-place.
        SetStateHome(m_pState->path());
    }
    // Runs after a failed test too, so a test may lock a folder and leave at any check without
    // unlocking it itself.
    void cleanup()
    {
        // Folders a test locked are opened again, so that they can be removed.
        for (const QString& strName : QDir(Folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            ChangeMode(m_pShell->File(strName), 0700);
        m_pShell.reset();
    }

    void oddBytesSurviveOpenAssembleAndSave_data()
    {
        // The rows hold no paths, because Qt Test calls a _data slot before init() has made the
        // fixture for a row. The first report line, which names the file, is added in the test.
        QTest::addColumn<QByteArray>("bytes");
        // After "Assembling ..."; none when the command is not enabled.
        QTest::addColumn<QStringList>("report");
        QTest::addColumn<QStringList>("files");
        // What remains when there is nothing to assemble or pass 1 finds errors: the source alone,
        // with no output files.
        const QStringList source = {QStringLiteral("prog.asm")};
        const QStringList assembled = {QStringLiteral("Starting Pass 1..."), QStringLiteral("Pass 1 - 0 error(s)"),
                                       QStringLiteral("Starting Pass 2..."), QStringLiteral("Pass 2 - 0 error(s)")};
        QTest::newRow("empty file: nothing to assemble") << QByteArray() << QStringList() << source;
        QTest::newRow("NUL bytes in a comment")
            << Bytes("        .ORIG x3000\n        HALT ; \0\0\0\n; \0\n        .END\n")
            << assembled
            << kSourceAndOutputs;
        // The assembler counts lines by line feeds: the three CRs are line 1,
        // and one word.
        QTest::newRow("only CRs")
            << QByteArray("\r\r\r")
            << QStringList({QStringLiteral("Starting Pass 1..."),
                            QStringLiteral("Line 1: Expected .ORIG, but found '\r\r\r' instead"),
                            QStringLiteral("Line 1: Invalid label '\r\r\r'"),
                            QStringLiteral("Line 1: Unrecognized opcode or syntax error at or before ''"),
                            QStringLiteral("Pass 1 - 3 error(s)")})
            << source;
        // The text is 13 bytes long, so 20971520 / 13 gives 1613193 repeats, or 20971509 bytes. At
        // one word each, the instructions run far past the 65536 addresses there are, which
        // explains the error about xFFFF.
        QTest::newRow("20 MB single line")
            << QByteArray("ADD R0,R0,#1 ").repeated(20 * 1024 * 1024 / 13)
            << QStringList({QStringLiteral("Starting Pass 1..."),
                            QStringLiteral("Line 1: Expected .ORIG, but found 'ADD' instead"),
                            QStringLiteral("Line 1: Instruction uses memory beyond memory location xFFFF"),
                            QStringLiteral("Line 1: Expected .END at end of file"),
                            QStringLiteral("Pass 1 - 3 error(s)")})
            << source;
        // Each group is malformed in its own way: a lead byte without its continuation, an
        // overlong form, a lone continuation byte, a sequence cut short, a surrogate, a five-byte
        // form, and a byte that UTF-8 does not use. They stand in a comment, so the program still
        // assembles.
        QTest::newRow("invalid UTF-8 in a comment")
            << QByteArray("        .ORIG x3000\n; \xC3\x28 \xC0\xAF \x80 \xE2\x82 \xED\xA0\x80 \xF8\x88\x80\x80\x80 \xFF\n"
                          "        HALT\n        .END\n")
            << assembled
            << kSourceAndOutputs;
        // One word with no blank in it; the list shows it as it decodes.
        const QByteArray upper = UpperHalf().repeated(64);
        // The 128 bytes repeated 64 times make a word of 8192 bytes. The expected messages decode
        // it with the same fromUtf8 call, so they hold whatever replacement characters that
        // yields.
        QTest::newRow("bytes 128 to 255 throughout")
            << upper
            << QStringList({QStringLiteral("Starting Pass 1..."),
                            QStringLiteral("Line 1: Expected .ORIG, but found '%1' instead").arg(QString::fromUtf8(upper)),
                            QStringLiteral("Line 1: Invalid label '%1'").arg(QString::fromUtf8(upper)),
                            QStringLiteral("Line 1: Unrecognized opcode or syntax error at or before ''"),
                            QStringLiteral("Pass 1 - 3 error(s)")})
            << source;
    }
    void oddBytesSurviveOpenAssembleAndSave()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, report);
        QFETCH(QStringList, files);
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), bytes);
        QVERIFY(OpenDocumentFile(Doc(), strPath));
        // An empty report stands for a command that is refused, so Execute() must return false for
        // the empty file and true for every other row.
        QCOMPARE(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE), !report.isEmpty());
        if (!report.isEmpty())
            report.prepend(QStringLiteral("Assembling %1...").arg(QDir::toNativeSeparators(strPath)));
        QCOMPARE(m_pShell->Messages(), report);
        // Saved without an edit in between, so any difference in the bytes comes from opening,
        // assembling or saving.
        QVERIFY(Save());
        QCOMPARE(BoxTexts(), QStringList());
        // Compared whole but reported briefly: a failure must not print 20 MB.
        const QByteArray saved = CShellFixture::Read(strPath);
        QVERIFY2(saved == bytes, qPrintable(QStringLiteral("%1 bytes saved of %2").arg(saved.size()).arg(bytes.size())));
        QVERIFY(!Doc().IsModified());
        // Checks both that the expected outputs are there and that the save left no temporary file
        // beside them.
        QCOMPARE(Entries(Folder()), files);
    }

    void folderIsRefusedAndChangesNothing()
    {
        const QString strPath = m_pShell->File(QStringLiteral("folder.asm"));
        QVERIFY(QDir(Folder()).mkdir(QStringLiteral("folder.asm")));
        VerifyOpenIsRefused(strPath, EISDIR);
    }

    void unreadableFileIsRefusedAndChangesNothing()
    {
        // The kWithout... constants are null where the system has the feature and non-null where
        // it lacks it, as the direct tests of them further down rely on.
        SKIP_WITHOUT(kWithoutOtherUsers);
        const QString strPath = m_pShell->Write(QStringLiteral("secret.asm"), kProgram);
        // Taken away only after the file is written, and from the owner as well as from everybody
        // else.
        QVERIFY(ChangeMode(strPath, 0));
        VerifyOpenIsRefused(strPath, EACCES);
    }

    // What Windows has instead of a file nobody may read: one another
    // program holds open sharing nothing.
    void fileHeldWithoutSharingIsRefusedAndChangesNothing()
    {
        SKIP_WITHOUT(kWithoutHeldFiles);
        const QString strPath = m_pShell->Write(QStringLiteral("held.asm"), kProgram);
        // Lives until the end of the test, so the file is still held while VerifyOpenIsRefused()
        // tries to open it.
        CHeldFile held(QFile::encodeName(strPath));
        QVERIFY(held.IsHeld());
        VerifyOpenIsRefused(strPath, kOpenElsewhere);
    }

    void saveOfAFileHeldByAnotherProgramSaysSoAndKeepsTheText_data()
    {
        QTest::addColumn<bool>("bShareDelete");
        QTest::newRow("held sharing nothing") << false;
        QTest::newRow("held sharing deletion") << true;
    }
    void saveOfAFileHeldByAnotherProgramSaysSoAndKeepsTheText()
    {
        QFETCH(bool, bShareDelete);
        SKIP_WITHOUT(kWithoutHeldFiles);
        const QString strPath = m_pShell->Write(QStringLiteral("held.asm"), kProgram);
        QVERIFY(OpenDocumentFile(Doc(), strPath));
        m_pShell->Type(QStringLiteral("x"));
        {
            // The block ends the hold before the checks below, which read the file themselves and
            // save it a second time.
            CHeldFile held(QFile::encodeName(strPath), bShareDelete);
            QVERIFY(held.IsHeld());
            QVERIFY(Save());
        }
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Invalid filename.")}));
        QCOMPARE(Prompts().m_Boxes[0].strDetail, QDir::toNativeSeparators(strPath) + QStringLiteral(": ") + ReasonFor(kOpenElsewhere));
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
        QVERIFY(Doc().IsModified());
        QCOMPARE(Entries(Folder()), QStringList({QStringLiteral("held.asm")}));
        // Let go, the same save goes through.
        QVERIFY(Save());
        // Type() put the "x" at the start of the text. The refused save has lost neither that edit
        // nor the document's path, so the second save needs no dialog.
        QCOMPARE(CShellFixture::Read(strPath), "x" + kProgram);
    }

    void fifoIsRefusedAtOnceAndTheDocumentStays()
    {
        SKIP_WITHOUT(kWithoutFifos);
        QVERIFY(OpenDocumentFile(Doc(), m_pShell->Write(QStringLiteral("before.asm"), kProgram)));
        const QStringList before = DocumentState();
        const QString strPath = m_pShell->File(QStringLiteral("pipe.asm"));
        QVERIFY(MakeFifo(QFile::encodeName(strPath)));
        bool bOpened;
        {
            // Opening a FIFO for reading normally waits for a writer, and a plain call could hang
            // the whole run. Rescued() is asked while the object lives; false means that the open
            // came back by itself.
            CFifoRescue rescue(strPath);
            bOpened = OpenDocumentFile(Doc(), strPath);
            QVERIFY2(!rescue.Rescued(), "Open waited for a writer");
        }
        QVERIFY(!bOpened);
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Failed to open document.")}));
        QCOMPARE(Prompts().m_Boxes[0].strDetail, strPath + QStringLiteral(": not a regular file (a FIFO)"));
        QCOMPARE(DocumentState(), before);
    }

    void saveOfADeletedFileAsksForANameAndWritesItAgain()
    {
        const QString strPath = m_pShell->Write(QStringLiteral("gone.asm"), kProgram);
        QVERIFY(OpenDocumentFile(Doc(), strPath));
        QVERIFY(QFile::remove(strPath));
        // The answer for the dialog that the save is expected to show. The same path is given
        // again, so the file reappears under its old name.
        Prompts().m_FileNames = {strPath};
        QVERIFY(Save());
        QCOMPARE(Prompts().m_Dialogs.size(), 1);
        QCOMPARE(Prompts().m_Dialogs[0].strTitle, QStringLiteral("Save Source Code As"));
        QCOMPARE(BoxTexts(), QStringList());
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
        QVERIFY(!Doc().IsModified());
        QCOMPARE(Entries(Folder()), QStringList({QStringLiteral("gone.asm")}));
    }

    void saveOfAReadOnlyFileAsksForANameAndCancelledLeavesIt()
    {
        const QString strPath = m_pShell->Write(QStringLiteral("locked.asm"), kProgram);
        QVERIFY(MakeReadOnly(strPath));
        QVERIFY(OpenDocumentFile(Doc(), strPath));
        // No file name is scripted in this test, so the dialog that Save shows counts as
        // cancelled. The edit must then survive as modified, without a box.
        m_pShell->Type(QStringLiteral("x"));
        {
            CAsNobody nobody;
            QVERIFY(nobody.PermissionsCount());
            QVERIFY(Save());
        }
        QCOMPARE(Prompts().m_Dialogs.size(), 1);
        QCOMPARE(Prompts().m_Dialogs[0].strTitle, QStringLiteral("Save Source Code As"));
        QCOMPARE(BoxTexts(), QStringList());
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
        QVERIFY(Doc().IsModified());
        QCOMPARE(Entries(Folder()), QStringList({QStringLiteral("locked.asm")}));
    }

    void saveInPlaceKilledHalfWayIsOfferedAtTheNextOpen()
    {
        // Written in place: in a folder that refuses new files, or, where
        // there is none, as a file with a second name.
        const bool bSecondName = kWithoutFolderRefusingNewFiles != nullptr;
        QVERIFY(QDir(Folder()).mkdir(QStringLiteral("locked")));
        // 8388608 bytes, enough for the writer to be stopped part way. The old text is all 'o' and
        // the new all 'n', so the first byte tells whether the overwriting has begun.
        const QByteArray old(8 << 20, 'o');
        const QString strPath = m_pShell->Write(QStringLiteral("locked/big.asm"), old);
        const QByteArray path = QFile::encodeName(strPath);
        QStringList names = {QStringLiteral("big.asm")};
        if (bSecondName)
        {
            // Has to come before the folder's mode is changed below, since a folder with mode 0555
            // takes no new name. A second name rules out replacing the file by a renamed copy,
            // which would part the two names.
            QVERIFY(MakeHardLink(path, QFile::encodeName(m_pShell->File(QStringLiteral("locked/second.asm")))));
            names << QStringLiteral("second.asm");
        }
        QVERIFY(ChangeMode(strPath, 0666));
        // Mode 0555 lets others list and enter the folder but not create anything in it, while
        // 0666 on the file still lets them write to it. Together they leave writing in place as
        // the only way.
        QVERIFY(ChangeMode(m_pShell->File(QStringLiteral("locked")), 0555));
        {
            CAsNobody nobody;
            QVERIFY(nobody.PermissionsCount());
            // A save killed once its first new byte is in the file.
            QString strWhat;
            QVERIFY2(KillWriterPartWay(path, QByteArray(8 << 20, 'n'), 'o', strWhat), qPrintable(strWhat));
            QVERIFY(CShellFixture::Read(strPath).startsWith('n'));
            Prompts().m_FileNames = {strPath};
            Prompts().m_Answers = {EPromptAnswer::Yes};
            QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        }
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("A save of big.asm was cut short, and the file may be incomplete. "
                                                         "Restore it as it was before that save?")}));
        // The text from before the save comes back into the editor only. The file on disk is still
        // the half-written one, so the document has to count as modified until it is saved.
        QVERIFY(m_pShell->Edit().GetTextBytes() == old);
        QVERIFY(Doc().IsModified());
        // Once the offer has been answered, the backup is gone, so it is not offered again.
        QCOMPARE(Entries(m_pState->filePath(QStringLiteral("quorvel/in-place"))), QStringList());
        QCOMPARE(Entries(m_pShell->File(QStringLiteral("locked"))), names);
    }

    void writableFileInAReadOnlyFolderIsWrittenInPlace()
    {
        SKIP_WITHOUT(kWithoutFolderRefusingNewFiles);
        QVERIFY(QDir(Folder()).mkdir(QStringLiteral("locked")));
        const QString strPath = m_pShell->Write(QStringLiteral("locked/prog.asm"), kProgram);
        QVERIFY(ChangeMode(strPath, 0666));
        QVERIFY(ChangeMode(m_pShell->File(QStringLiteral("locked")), 0555));
        QVERIFY(OpenDocumentFile(Doc(), strPath));
        // Shorter than the file: what was there must not remain after it.
        m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_SELECTALL);
        // Typed over the selection, this leaves one byte of text against the 46 bytes of kProgram
        // on disk. Without shortening the file, 45 old bytes would follow the "x".
        m_pShell->Type(QStringLiteral("x"));
        {
            CAsNobody nobody;
            QVERIFY(nobody.PermissionsCount());
            QVERIFY(Save());
        }
        QCOMPARE(BoxTexts(), QStringList());
        QVERIFY(Prompts().m_Dialogs.isEmpty());
        QCOMPARE(CShellFixture::Read(strPath), m_pShell->Edit().GetTextBytes());
        QVERIFY(!Doc().IsModified());
        QCOMPARE(Entries(m_pShell->File(QStringLiteral("locked"))), QStringList({QStringLiteral("prog.asm")}));
        // A save in place that succeeds removes its own backup; one left here would look like a
        // save cut short.
        QCOMPARE(Entries(m_pState->filePath(QStringLiteral("quorvel/in-place"))), QStringList());
    }

    void saveAsOntoWhatCannotBeWrittenShowsTheBoxAndKeepsTheDocument_data()
    {
        QTest::addColumn<QString>("strTarget");
        QTest::addColumn<QString>("strDetail");
        if (!kWithoutDevicePaths)
            QTest::newRow("a device") << QStringLiteral("/dev/zero") << QStringLiteral("not a regular file (a character device)");
        QTest::newRow("a read-only file") << QStringLiteral("locked.asm") << ReadOnlyReason();
    }
    void saveAsOntoWhatCannotBeWrittenShowsTheBoxAndKeepsTheDocument()
    {
        QFETCH(QString, strTarget);
        QFETCH(QString, strDetail);
        const QString strLocked = m_pShell->Write(QStringLiteral("locked.asm"), kProgram);
        QVERIFY(MakeReadOnly(strLocked));
        m_pShell->Type(QStringLiteral("x"));
        const QStringList before = DocumentState();
        // A target that starts with a slash is a full path, as for the device. Any other is a name
        // in the fixture's folder, whose path the rows cannot know.
        Prompts().m_FileNames = {strTarget.startsWith(QLatin1Char('/')) ? strTarget : m_pShell->File(strTarget)};
        // Ready in case the command asks before replacing an existing file. For the same reason
        // the checks below look at the last box, not at the number of boxes.
        Prompts().m_Answers = {EPromptAnswer::Yes};
        {
            CAsNobody nobody;
            QVERIFY(nobody.PermissionsCount());
            QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE_AS));
        }
        QVERIFY(!Prompts().m_Boxes.isEmpty());
        QCOMPARE(Prompts().m_Boxes.last().strText, QStringLiteral("Invalid filename."));
        const QString strFull = strTarget.startsWith(QLatin1Char('/')) ? strTarget : m_pShell->File(strTarget);
        QCOMPARE(Prompts().m_Boxes.last().strDetail, strFull + QStringLiteral(": ") + strDetail);
        QCOMPARE(DocumentState(), before);
        QCOMPARE(CShellFixture::Read(strLocked), kProgram);
        QCOMPARE(Entries(Folder()), QStringList({QStringLiteral("locked.asm")}));
    }

    void untitledSaveIntoAFolderNobodyMayWriteIsAnInvalidFilename()
    {
        SKIP_WITHOUT(kWithoutFolderRefusingNewFiles);
        QVERIFY(QDir(Folder()).mkdir(QStringLiteral("locked")));
        QVERIFY(ChangeMode(m_pShell->File(QStringLiteral("locked")), 0555));
        m_pShell->Type(QStringLiteral("x"));
        Prompts().m_FileNames = {m_pShell->File(QStringLiteral("locked/new.asm"))};
        {
            CAsNobody nobody;
            QVERIFY(nobody.PermissionsCount());
            QVERIFY(Save());
        }
        // Exactly one dialog: after the refusal the user is not asked for another name, and the
        // document stays untitled.
        QCOMPARE(Prompts().m_Dialogs.size(), 1);
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Invalid filename.")}));
        QCOMPARE(Prompts().m_Boxes[0].strDetail, m_pShell->File(QStringLiteral("locked/new.asm")) + QStringLiteral(": ") + ReasonFor(EACCES));
        QVERIFY(Doc().IsModified());
        QCOMPARE(Doc().GetTitle(), QStringLiteral("Untitled"));
        QCOMPARE(Entries(m_pShell->File(QStringLiteral("locked"))), QStringList());
    }

    void diskThatFillsDuringAnInPlaceSaveKeepsTheOldFile()
    {
        SKIP_WITHOUT(kWithoutFileSizeLimit);
        SKIP_WITHOUT(kWithoutFolderRefusingNewFiles);
        // No temporary file can be made beside it: the file is written over.
        QVERIFY(QDir(Folder()).mkdir(QStringLiteral("locked")));
        const QString strPath = m_pShell->Write(QStringLiteral("locked/prog.asm"), kProgram);
        QVERIFY(ChangeMode(strPath, 0666));
        QVERIFY(ChangeMode(m_pShell->File(QStringLiteral("locked")), 0555));
        QVERIFY(OpenDocumentFile(Doc(), strPath));
        const QByteArray more(5000, 'x');
        m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(more.size()),
                                       more.constData());
        {
            CAsNobody nobody;
            QVERIFY(nobody.PermissionsCount());
            // The text is now 46 + 5000 = 5046 bytes, so writing stops at the limit of 1000 with
            // the file already overwritten. The old 46 bytes fit below the limit and can be put
            // back. Declared after nobody, disk is destroyed first.
            CFullDisk disk(1000);
            QVERIFY(disk.IsFull());
            QVERIFY(Save());
        }
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Failed to save document.")}));
        QVERIFY(Doc().IsModified());
    }

    void diskThatFillsDuringTheSaveKeepsTheOldFile()
    {
        SKIP_WITHOUT(kWithoutFileSizeLimit);
        // 46 bytes 50 times are 2300, already more than the limit of 1000 that follows. The old
        // file can therefore survive only if the save does not touch it before the new text is
        // written completely.
        const QByteArray old = kProgram.repeated(50);
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), old);
        QVERIFY(OpenDocumentFile(Doc(), strPath));
        m_pShell->Type(QStringLiteral("x"));
        {
            CFullDisk disk(1000);
            QVERIFY(disk.IsFull());
            QVERIFY(Save());
        }
        QCOMPARE(CShellFixture::Read(strPath), old);
        // The folder takes new files here, so a temporary file may have been started; none may
        // remain after the failure.
        QCOMPARE(Entries(Folder()), QStringList({QStringLiteral("prog.asm")}));
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Failed to save document.")}));
        // EFBIG is the error for a write beyond the file size limit, which plays the part of the
        // full disk here.
        QCOMPARE(Prompts().m_Boxes[0].strDetail, QDir::toNativeSeparators(strPath) + QStringLiteral(": ") + ReasonFor(EFBIG));
        QVERIFY(Doc().IsModified());
    }
};

int main(int argc, char** argv)
{
    // Must come first: when this process was started as the writer to be killed, it does that work
    // and ends without a QApplication or any tests. A negative result means an ordinary test run.
    const int nWriter = RunWriterChild(argc, argv);
    if (nWriter >= 0)
        return nWriter;
    // As QTEST_MAIN sets it up.
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    HostileFileTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "HostileFileTest.moc"
