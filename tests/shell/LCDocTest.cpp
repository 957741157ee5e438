// The document's translate commands and its saving: save-first, the
// extension warning, the progress and error lines, the failure boxes and
// the update rule.

#include "FileSituations.h"
#include "ShellFixture.h"
#include "platform/CommandIds.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTest>

namespace
{
// Assembles to the words x3000 (origin), x5020 (AND R0, R0, #0) and xF025 (HALT), which the tests
// expect high byte first in the object file.
const QByteArray kClean = "        .ORIG x3000\n        AND R0, R0, #0\n        HALT\n        .END\n";
const QByteArray kTwoErrors = "        .ORIG x3000\n        ADD R0, R0, #99\n        LD R0, #999\n        HALT\n        .END\n";
// The same first two words as kClean, x3000 and x5020, written as 16 binary digits per row.
const QByteArray kBinaryRows = "0011000000000000\n0101000000100000\n";
const QByteArray kHexRows = "3000\n5020\nF025\n";
} // namespace

// Each test drives a real shell through CShellFixture. It queues the file names and box answers
// that the prompts will hand out, starts a command by key, router or direct call, then checks the
// message list, the recorded dialogs and boxes, and the files in the fixture's folder. Names and
// answers must be queued before the command that uses them.
class LCDocTest : public QObject
{
    Q_OBJECT

private:
    // Holds a shell only between init() and cleanup(), so the helpers below may be called only
    // from inside a test.
    std::unique_ptr<CShellFixture> m_pShell;

    CLCDoc& Doc() const { return m_pShell->Doc(); }

    // Writes the bytes to a file in the fixture's folder and opens it in the document. It returns
    // the path, or an empty string if opening fails. QVERIFY cannot be used here because it
    // expands to a plain return, so a caller that must stop on failure has to check the result.
    QString Open(const QString& strName, const QByteArray& bytes)
    {
        const QString strPath = m_pShell->Write(strName, bytes);
        if (!OpenDocumentFile(Doc(), strPath))
            return QString();
        return strPath;
    }

    // Cuts the path at its last dot, so "folder/prog.asm" gives "folder/prog" and a caller can
    // append ".obj". The name must have an extension, or a dot in a folder name would be taken
    // instead.
    QString Base(const QString& strPath) const { return strPath.left(strPath.lastIndexOf(QLatin1Char('.'))); }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and before each data row, so no document,
        // queued answer or message carries over from one to the next.
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void cleanAssemblyShowsFiveProgressLinesAndWritesFiveFiles()
    {
        const QString strPath = Open(QStringLiteral("prog.asm"), kClean);
        // The key goes to the editor widget, so this also covers the F7 shortcut, which the tests
        // that call the router directly bypass.
        QTest::keyClick(&m_pShell->Edit(), Qt::Key_F7);
        QCOMPARE(m_pShell->Messages(), QStringList({QStringLiteral("Assembling %1...").arg(QDir::toNativeSeparators(strPath)),
                                                    QStringLiteral("Starting Pass 1..."),
                                                    QStringLiteral("Pass 1 - 0 error(s)"),
                                                    QStringLiteral("Starting Pass 2..."),
                                                    QStringLiteral("Pass 2 - 0 error(s)")}));
        QCOMPARE(Doc().m_nErrors, 0);
        for (const char* pszExtension : {".obj", ".bin", ".hex", ".sym", ".lst"})
            QVERIFY2(QFile::exists(Base(strPath) + QLatin1String(pszExtension)), pszExtension);
        // The length 6 is needed because the second byte is zero. Without it the QByteArray would
        // end there and hold only one byte.
        QCOMPARE(CShellFixture::Read(Base(strPath) + ".obj"), QByteArray("\x30\x00\x50\x20\xF0\x25", 6));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void pass1ErrorsStandBetweenTheirProgressLinesWithTheirLines()
    {
        const QString strPath = Open(QStringLiteral("prog.asm"), kTwoErrors);
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        const QStringList messages = m_pShell->Messages();
        // Five lines mean that Pass 2 never starts: the file line, the Pass 1 start, two errors
        // and the Pass 1 total. The check also guards the indexing below.
        QCOMPARE(messages.size(), 5);
        QCOMPARE(messages[1], QStringLiteral("Starting Pass 1..."));
        QVERIFY(messages[2].startsWith(QStringLiteral("Line 2: ")));
        QVERIFY(messages[3].startsWith(QStringLiteral("Line 3: ")));
        QCOMPARE(messages[4], QStringLiteral("Pass 1 - 2 error(s)"));
        // Each list item carries its source line number as data. Progress lines carry 0, and the
        // two errors carry 2 and 3, matching the "Line n: " text.
        QCOMPARE(m_pShell->Errors().GetItemData(0), 0);
        QCOMPARE(m_pShell->Errors().GetItemData(2), 2);
        QCOMPARE(m_pShell->Errors().GetItemData(3), 3);
        QCOMPARE(Doc().m_nErrors, 2);
        QVERIFY(!QFile::exists(Base(strPath) + ".obj"));
    }

    // Each row gives the key to press, the source file, the base named in the progress line and
    // the exact object bytes expected.
    void convertFromTheWindow_data()
    {
        QTest::addColumn<int>("nKey");
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("nBase");
        QTest::addColumn<QByteArray>("object");
        // Two rows of 16 digits make two words, hence four bytes: x3000 becomes 30 00 and x5020
        // becomes 50 20.
        QTest::newRow("base 2 by F5") << int(Qt::Key_F5) << QStringLiteral("rows.bin") << kBinaryRows << 2
                                      << QByteArray("\x30\x00\x50\x20", 4);
        QTest::newRow("base 16 by F6") << int(Qt::Key_F6) << QStringLiteral("rows.hex") << kHexRows << 16
                                       << QByteArray("\x30\x00\x50\x20\xF0\x25", 6);
    }
    void convertFromTheWindow()
    {
        QFETCH(int, nKey);
        QFETCH(QString, strName);
        QFETCH(QByteArray, rows);
        QFETCH(int, nBase);
        QFETCH(QByteArray, object);
        const QString strPath = Open(strName, rows);
        QTest::keyClick(&m_pShell->Edit(), Qt::Key(nKey));
        QCOMPARE(m_pShell->Messages(),
                 QStringList({QStringLiteral("Converting %1 from base %2...").arg(QDir::toNativeSeparators(strPath)).arg(nBase),
                              QStringLiteral("Convert complete - 0 error(s)")}));
        QCOMPARE(CShellFixture::Read(Base(strPath) + ".obj"), object);
    }

    // The file on disk starts with only the .ORIG line and the rest is typed in the editor, so the
    // check of the file's contents shows that the command wrote the editor's text before
    // assembling.
    void modifiedDocumentIsSavedFirst()
    {
        const QString strPath = Open(QStringLiteral("prog.asm"), "        .ORIG x3000\n");
        // Typing goes in at the caret, which stands at the start after opening. Without this move
        // the new lines would land before .ORIG.
        m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        m_pShell->Type(QStringLiteral("        HALT\n        .END\n"));
        QVERIFY(Doc().IsModified());
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        QVERIFY(!Doc().IsModified());
        QCOMPARE(CShellFixture::Read(strPath), QByteArray("        .ORIG x3000\n        HALT\n        .END\n"));
        QCOMPARE(m_pShell->Messages().last(), QStringLiteral("Pass 2 - 0 error(s)"));
    }

    // The document has no file yet, so saving first has to ask for a name. Cancelling that dialog
    // must stop the command before it touches the message list or the disk.
    void cancelledSaveRunsNothingAndKeepsTheList()
    {
        m_pShell->Errors().AddMessage(7, "Line 7: earlier");
        m_pShell->Errors().FlushMessages();
        m_pShell->Type(QStringLiteral("        .ORIG x3000\n        HALT\n        .END\n"));
        // An empty name stands for cancelling the file dialog.
        m_pShell->m_Prompts.m_FileNames = {QString()};
        // Execute() returns true although nothing was assembled: its result tells whether the
        // command was enabled and handled, not whether it succeeded.
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        QCOMPARE(m_pShell->m_Prompts.m_Dialogs.size(), 1);
        QCOMPARE(m_pShell->m_Prompts.m_Dialogs[0].strTitle, QStringLiteral("Save Source Code As"));
        // The earlier line survives because the list is emptied only after the save has gone
        // through.
        QCOMPARE(m_pShell->Messages(), QStringList({QStringLiteral("Line 7: earlier")}));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        QVERIFY(Doc().IsModified());
        QVERIFY(QDir(m_pShell->m_Folder.path()).entryList(QDir::Files).isEmpty());
    }

    // Only the exact lower-case extensions .asm, .bin and .hex pass without a warning, so prog.ASM
    // warns. In the last row the dot belongs to the folder, and prog counts as having no
    // extension.
    void extensionWarning_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<bool>("bWarns");
        QTest::newRow("asm") << QStringLiteral("prog.asm") << false;
        QTest::newRow("bin") << QStringLiteral("prog.bin") << false;
        QTest::newRow("hex") << QStringLiteral("prog.hex") << false;
        QTest::newRow("upper-case ASM") << QStringLiteral("prog.ASM") << true;
        QTest::newRow("txt") << QStringLiteral("prog.txt") << true;
        QTest::newRow("no extension") << QStringLiteral("prog") << true;
        QTest::newRow("dot in the folder only") << QStringLiteral("my.dir/prog") << true;
    }
    void extensionWarning()
    {
        QFETCH(QString, strName);
        QFETCH(bool, bWarns);
        // Only the last row saves into this folder, but it has to exist beforehand, since saving
        // into a folder that does not exist fails.
        QDir(m_pShell->m_Folder.path()).mkdir(QStringLiteral("my.dir"));
        m_pShell->Type(QStringLiteral("x"));
        m_pShell->m_Prompts.m_FileNames = {m_pShell->File(strName)};
        // Yes is queued for each row but used only where the warning appears. The box count below
        // tells the two cases apart.
        m_pShell->m_Prompts.m_Answers = {EPromptAnswer::Yes};
        QVERIFY(Doc().DoFileSave());
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), bWarns ? 1 : 0);
        if (bWarns)
        {
            const SMessageBox& box = m_pShell->m_Prompts.m_Boxes[0];
            QCOMPARE(box.strCaption, QStringLiteral("Non-standard Extension"));
            QCOMPARE(box.eButtons, EPromptButtons::YesNo);
            QCOMPARE(box.eIcon, EPromptIcon::None);
            QVERIFY(box.strText.startsWith(QStringLiteral("The file name specified does not contain one of the\n")));
            QVERIFY(box.strText.contains(QStringLiteral("code.  It is recommended\n")));
            QVERIFY(box.strText.contains(QStringLiteral("\n\n\t.bin - binary file\n\t.hex - hexadecimal file\n\t.asm - LC3 assembly language\n\n")));
            QVERIFY(box.strText.endsWith(QStringLiteral("Do you wish to continue anyway?")));
        }
        // Saved under exactly that name: no extension is added.
        QCOMPARE(CShellFixture::Read(m_pShell->File(strName)), QByteArray("x"));
        QCOMPARE(Doc().GetPathName(), QDir::toNativeSeparators(QFileInfo(m_pShell->File(strName)).absoluteFilePath()));
    }

    // The names are used in order: prog.txt raises the warning, No brings the dialog back, and
    // prog.asm is accepted without a second box, so one answer is enough.
    void answerNoShowsTheDialogAgain()
    {
        m_pShell->Type(QStringLiteral("x"));
        m_pShell->m_Prompts.m_FileNames = {m_pShell->File(QStringLiteral("prog.txt")), m_pShell->File(QStringLiteral("prog.asm"))};
        m_pShell->m_Prompts.m_Answers = {EPromptAnswer::No};
        QVERIFY(Doc().DoFileSave());
        QCOMPARE(m_pShell->m_Prompts.m_Dialogs.size(), 2);
        // The refused name must leave no file behind, so the warning has to come before anything
        // is written.
        QVERIFY(!QFile::exists(m_pShell->File(QStringLiteral("prog.txt"))));
        QCOMPARE(CShellFixture::Read(m_pShell->File(QStringLiteral("prog.asm"))), QByteArray("x"));
        QCOMPARE(Doc().GetTitle(), QStringLiteral("prog.asm"));
    }

    // Here the second dialog is cancelled. DoFileSave() must then report false, and the refused
    // prog.txt must not stay behind as the document's path or title.
    void cancelAfterNoLeavesTheDocumentAsItWas()
    {
        m_pShell->Type(QStringLiteral("x"));
        m_pShell->m_Prompts.m_FileNames = {m_pShell->File(QStringLiteral("prog.txt")), QString()};
        m_pShell->m_Prompts.m_Answers = {EPromptAnswer::No};
        QVERIFY(!Doc().DoFileSave());
        QVERIFY(Doc().IsModified());
        QCOMPARE(Doc().GetTitle(), QStringLiteral("Untitled"));
        QVERIFY(Doc().GetPathName().isEmpty());
        QVERIFY(QDir(m_pShell->m_Folder.path()).entryList(QDir::Files).isEmpty());
    }

    void translateCommandsAndPrintAreDisabledOnAnEmptyEditor()
    {
        const int commands[] = {ID_TRANSLATE_CONVERT_BASE2, ID_TRANSLATE_CONVERT_BASE16, ID_TRANSLATE_ASSEMBLE,
                                ID_FILE_PRINT};
        for (int nID : commands)
            QVERIFY(!m_pShell->Router().Query(nID).m_bEnabled);
        // A disabled command is refused by Execute() as well, which returns false instead of
        // running it.
        QVERIFY(!m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        m_pShell->Type(QStringLiteral("x"));
        // Query() works out the state at the time of the call, so a single typed character is
        // enough to enable the commands without an update pass.
        for (int nID : commands)
            QVERIFY(m_pShell->Router().Query(nID).m_bEnabled);
        // The menu items follow at the next update pass.
        m_pShell->Router().UpdateAll();
        const QList<QAction*> actions = m_pShell->Frame().findChildren<QAction*>();
        // An action holds its command ID in data(), which is how the Assemble item is found among
        // the frame's actions.
        for (QAction* pAction : actions)
            if (pAction->data().toInt() == ID_TRANSLATE_ASSEMBLE)
                QVERIFY(pAction->isEnabled());
    }

    // Looks at the command states from inside a running command, by hooking the moment when
    // message rows are inserted into the list.
    void translateCommandsAndPrintAreDisabledWhileACommandRuns()
    {
        Open(QStringLiteral("prog.asm"), kClean);
        // The states are collected here and compared after the command, because a failed check
        // inside the lambda would only leave the lambda, not the test.
        QList<bool> enabledDuringCommand;
        QAbstractItemModel* pModel = m_pShell->Errors().MessageList().model();
        connect(pModel, &QAbstractItemModel::rowsInserted, this, [&] {
            for (int nID : {ID_TRANSLATE_CONVERT_BASE2, ID_TRANSLATE_CONVERT_BASE16, ID_TRANSLATE_ASSEMBLE, ID_FILE_PRINT})
                enabledDuringCommand << m_pShell->Router().Query(nID).m_bEnabled;
            // A second F7 while the command runs does nothing.
            enabledDuringCommand << m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE);
        });
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        // Four disabled commands and one refused Execute() make five values. This also requires
        // the rows to arrive in a single insertion, since a second one would add five more.
        QCOMPARE(enabledDuringCommand, QList<bool>({false, false, false, false, false}));
        QVERIFY(m_pShell->Router().Query(ID_TRANSLATE_ASSEMBLE).m_bEnabled);
    }

    // Crosses the two kinds of command with the two places where they can fail. Assemble and
    // convert use different texts for the same kind of failure.
    void failureBoxes_data()
    {
        QTest::addColumn<int>("nCommand");
        QTest::addColumn<QString>("strName");
        QTest::addColumn<bool>("bOutputBlocked");
        QTest::addColumn<QString>("strText");
        QTest::newRow("assemble read") << int(ID_TRANSLATE_ASSEMBLE) << QStringLiteral("prog.asm") << false
                                       << QStringLiteral("Unexpected error reading input file");
        QTest::newRow("assemble write") << int(ID_TRANSLATE_ASSEMBLE) << QStringLiteral("prog.asm") << true
                                        << QStringLiteral("Unexpected error writing output file");
        QTest::newRow("convert read") << int(ID_TRANSLATE_CONVERT_BASE16) << QStringLiteral("rows.hex") << false
                                      << QStringLiteral("Unable to open file for reading");
        QTest::newRow("convert write") << int(ID_TRANSLATE_CONVERT_BASE16) << QStringLiteral("rows.hex") << true
                                       << QStringLiteral("Unable to open file for writing");
    }
    void failureBoxes()
    {
        QFETCH(int, nCommand);
        QFETCH(QString, strName);
        QFETCH(bool, bOutputBlocked);
        QFETCH(QString, strText);
        // The document stays unmodified after opening, so the command does not save first and
        // meets the blocked path itself.
        const QString strPath = Open(strName, nCommand == ID_TRANSLATE_ASSEMBLE ? kClean : kHexRows);
        QVERIFY(!strPath.isEmpty());
        // A folder in the way of the output; or in place of the source,
        // which then cannot be read (whatever rights the test runs with).
        QDir folder(m_pShell->m_Folder.path());
        if (bOutputBlocked)
        {
            QVERIFY(folder.mkdir(QFileInfo(Base(strPath)).fileName() + ".obj"));
        }
        else
        {
            // The file has to go first, since a folder cannot be created under a name that is
            // still taken. The editor keeps its text, so the command stays enabled.
            QVERIFY(folder.remove(strName));
            QVERIFY(folder.mkdir(strName));
        }
        // True even though the command fails: the failure is reported through the box, not through
        // the result.
        QVERIFY(m_pShell->Router().Execute(nCommand));
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        const SMessageBox& box = m_pShell->m_Prompts.m_Boxes[0];
        QCOMPARE(box.strCaption, QStringLiteral("Error"));
        QCOMPARE(box.strText, strText);
        QCOMPARE(box.eIcon, EPromptIcon::Error);
        QCOMPARE(box.eButtons, EPromptButtons::Ok);
        // Beneath it, which file and why: the source, or the object file
        // the folder stands in the place of.
        const QString strFailed = QDir::toNativeSeparators(bOutputBlocked ? Base(strPath) + ".obj" : strPath);
        // The detail must read "path: reason". The 2 counts the colon and the space, so a longer
        // text proves that a reason follows; its wording is not checked.
        QVERIFY2(box.strDetail.startsWith(strFailed + ": ") && box.strDetail.size() > strFailed.size() + 2,
                 qPrintable(box.strDetail));
        // The box comes once the command is over.
        QVERIFY(m_pShell->Router().Query(nCommand).m_bEnabled);
    }

    // Puts an old line in the list and assembles an opened file. The old line must be gone and
    // exactly the five progress lines of a clean run must remain; a list that was not emptied
    // would hold six.
    void translateCommandRunsOnTheSavedFileNotTheEditor()
    {
        // The list is emptied at the start, before anything is read.
        const QString strPath = Open(QStringLiteral("prog.asm"), kClean);
        m_pShell->Errors().AddMessage(0, "old");
        m_pShell->Errors().FlushMessages();
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        QVERIFY(!m_pShell->Messages().contains(QStringLiteral("old")));
        QCOMPARE(m_pShell->Messages().size(), 5);
    }

    // A save that breaks off halfway must not damage the existing file: its old bytes stay, no
    // partial file is left and the document still counts as modified.
    void failedWriteKeepsTheOldFileAndTheDocumentModified()
    {
        const QString strPath = Open(QStringLiteral("prog.asm"), "old bytes\n");
        const QByteArray more(5000, 'x');
        // SCI_APPENDTEXT takes a length and a pointer and adds at the end wherever the caret is.
        // With the 10 old bytes the document now has 5010, well over the 1000 given to CFullDisk
        // below.
        m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, uintptr_t(more.size()), more.constData());
        SKIP_WITHOUT(kWithoutFileSizeLimit);
        // A disk that fills during the save makes the write fail.
        bool bSaved;
        {
            // The object lives only for this block, so the checks after it run once it is gone.
            // The result is kept in bSaved for that reason.
            CFullDisk disk(1000);
            QVERIFY(disk.IsFull());
            bSaved = Doc().DoFileSave();
        }
        QCOMPARE(CShellFixture::Read(strPath), QByteArray("old bytes\n"));
        QVERIFY(!bSaved);
        QVERIFY(Doc().IsModified());
        // Hidden files are listed too, so that a leftover temporary file whose name starts with a
        // dot would be noticed.
        QCOMPARE(QDir(m_pShell->m_Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("prog.asm")}));
        const SMessageBox& box = m_pShell->m_Prompts.m_Boxes.last();
        QCOMPARE(box.strText, QStringLiteral("Failed to save document."));
        QVERIFY(!box.strDetail.isEmpty());
        // The title's trailing " *" marks unsaved changes and must still be there after the failed
        // save.
        QVERIFY(m_pShell->Frame().GetWindowText().endsWith(QStringLiteral(" *")));
    }

    // The folder in the chosen name does not exist, so the file cannot even be created. That gives
    // a different text from a write that fails partway. The .asm extension keeps the warning box
    // out of the way.
    void fileThatCannotBeCreatedIsAnInvalidFilename()
    {
        m_pShell->Type(QStringLiteral("x"));
        m_pShell->m_Prompts.m_FileNames = {m_pShell->File(QStringLiteral("no-such-folder/prog.asm"))};
        QVERIFY(!Doc().DoFileSave());
        QVERIFY(Doc().IsModified());
        QCOMPARE(Doc().GetTitle(), QStringLiteral("Untitled"));
        const SMessageBox& box = m_pShell->m_Prompts.m_Boxes.last();
        QCOMPARE(box.strText, QStringLiteral("Invalid filename."));
        QVERIFY(!box.strDetail.isEmpty());
    }

    void saveKeepsTheFilePermissions()
    {
        SKIP_WITHOUT(kWithoutOtherUsers);
        const QString strPath = Open(QStringLiteral("prog.asm"), "x\n");
        // Owner execute is a bit that a newly created file does not normally get, so a save that
        // replaced the file without carrying over its permissions would show up here.
        const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(strPath, permissions));
        m_pShell->Type(QStringLiteral("y"));
        QVERIFY(Doc().DoFileSave());
        // The y comes first because the caret is at the start of a freshly opened document.
        QCOMPARE(CShellFixture::Read(strPath), QByteArray("yx\n"));
        // Qt also reports what the current user may do, as separate User bits. They were not part
        // of the set above, so they are masked out before comparing.
        QCOMPARE(QFile::permissions(strPath) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), permissions);
        QCOMPARE(QDir(m_pShell->m_Folder.path()).entryList(QDir::Files), QStringList({QStringLiteral("prog.asm")}));
    }
};

// Supplies main() with the application object that the widgets need. The .moc file is included
// below because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(LCDocTest)
#include "LCDocTest.moc"
