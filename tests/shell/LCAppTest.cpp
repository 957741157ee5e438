// Start-up from the command line, the menus, the save-changes prompt of New,
// Open and Exit, the Open command, and the accelerators from either pane.

#include "ShellFixture.h"
#include "platform/CommandIds.h"
#include "shell/Recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>

#include <cstdio>

// Runs the application from its command-line arguments on: tests start it with chosen arguments,
// execute commands by id, menu, key or closing the window, and compare the caption, the text, the
// recorded boxes and the files. Answers and file names for prompts are queued before the command
// that asks, and an empty queue acts as a cancelled dialog. The parser of the command line is also
// tested alone, without starting anything. Qt's meta-type system has to know the command ids
// before a test row can carry one.
Q_DECLARE_METATYPE(ECommandId)

namespace
{
// Has CR LF line ends where kOther has bare line feeds. Text and files are compared byte by byte,
// so a conversion of line ends on opening or saving would show.
const QByteArray kProgram = "        .ORIG x3000\r\n        HALT\r\n        .END\r\n";
const QByteArray kOther = "; another file\n        .ORIG x4000\n        .END\n";

// The three commands that give up the current document, shared by the tests of the save-changes
// prompt. A test with other expectations for each command fills its own rows.
void AddCommandRows()
{
    QTest::addColumn<ECommandId>("nID");
    QTest::newRow("New") << ID_FILE_NEW;
    QTest::newRow("Open") << ID_FILE_OPEN;
    QTest::newRow("Exit") << ID_APP_EXIT;
}
} // namespace

// The document keeps and shows paths in the system's own form (C:\work\prog.asm
// on Windows); the fixture writes them in Qt's (C:/work/prog.asm).
class LCAppTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CShellFixture> m_pShell;
    // Taken in init() and restored in cleanup(), because a test may move the process into its
    // temporary folder.
    QString m_strWorkingFolder;

    QString Caption() const { return m_pShell->Frame().GetWindowText(); }
    QByteArray Text() const { return m_pShell->Edit().GetTextBytes(); }
    QByteArray ProgramFile() const { return CShellFixture::Read(m_pShell->File(QStringLiteral("prog.asm"))); }

    // Starts with prog.asm open and "x" typed at its start.
    void StartModified()
    {
        // The file is written before Start(), which gets its path as the only argument. A failed
        // check here leaves only this helper, but Qt Test still counts the running test as failed.
        QVERIFY(m_pShell->Start({m_pShell->Write(QStringLiteral("prog.asm"), kProgram)}));
        m_pShell->Type(QStringLiteral("x"));
        QVERIFY(m_pShell->Doc().IsModified());
    }

    // Open is answered with other.asm.
    void Run(ECommandId nID)
    {
        // The file is written and its name queued just before the command runs, so callers need to
        // queue only the answer to a save-changes prompt. If that prompt is cancelled, the queued
        // name goes unused.
        if (nID == ID_FILE_OPEN)
            m_pShell->m_Prompts.m_FileNames.push_back(m_pShell->Write(QStringLiteral("other.asm"), kOther));
        QVERIFY(m_pShell->Router().Execute(nID));
    }

    // Gives each separator as "-", so that one list of strings describes the items, their order
    // and their grouping.
    static QStringList ItemTexts(const QMenu& menu)
    {
        QStringList texts;
        for (const QAction* pAction : menu.actions())
            texts << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
        return texts;
    }

    // The title is compared as written, with its ampersand: "&File", not "File". Returns null when
    // no menu has that title, which callers check before using it.
    const QMenu* FindMenu(const QString& strTitle) const
    {
        for (const QAction* pAction : m_pShell->Frame().menuBar()->actions())
            if (pAction->menu() != nullptr && pAction->text() == strTitle)
                return pAction->menu();
        return nullptr;
    }

private slots:
    void init()
    {
        m_strWorkingFolder = QDir::currentPath();
        // Only made here, not started: the tests first write their files and then choose the
        // arguments for Start().
        m_pShell.reset(new CShellFixture);
    }
    void cleanup()
    {
        // Back first: Windows removes no folder that is a working folder.
        QDir::setCurrent(m_strWorkingFolder);
        m_pShell.reset();
    }

    void startsWithAnEmptyUntitledDocument()
    {
        QVERIFY(m_pShell->Start());
        QCOMPARE(Caption(), QStringLiteral("Quorvel - Untitled"));
        QCOMPARE(Text(), QByteArray());
        QVERIFY(!m_pShell->Doc().IsModified());
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void startsWithTheNamedFileOpen_data()
    {
        QTest::addColumn<bool>("bRelative");
        QTest::newRow("full path") << false;
        QTest::newRow("name in the working folder") << true;
    }
    void startsWithTheNamedFileOpen()
    {
        QFETCH(bool, bRelative);
        const QString strPath = m_pShell->Write(QStringLiteral("name.asm"), kProgram);
        // Done for both rows, so that they differ only in the argument. The bare name can then be
        // found only through the working folder.
        QDir::setCurrent(m_pShell->m_Folder.path());
        QVERIFY(m_pShell->Start({bRelative ? QStringLiteral("name.asm") : strPath}));
        QCOMPARE(Text(), kProgram);
        QCOMPARE(Caption(), QStringLiteral("Quorvel - name.asm"));
        // The relative name has been made a full path, so the document still knows its file if the
        // working folder changes later.
        QCOMPARE(m_pShell->Doc().GetPathName(), QDir::toNativeSeparators(QFileInfo(strPath).absoluteFilePath()));
        QVERIFY(!m_pShell->Doc().IsModified());
    }

    void fileThatCannotBeOpenedEndsStartUpUnshown_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::newRow("missing file") << QStringLiteral("missing.asm");
        // The empty name stands for the fixture's folder itself, whose path is not known yet when
        // the rows are made.
        QTest::newRow("folder") << QString();
    }
    void fileThatCannotBeOpenedEndsStartUpUnshown()
    {
        QFETCH(QString, strName);
        const QString strPath = strName.isEmpty() ? m_pShell->m_Folder.path() : m_pShell->File(strName);
        // Built by hand instead of by Start(), since InitInstance() is expected to return false
        // here and the frame is still examined afterwards.
        m_pShell->m_pApp.reset(new CLCApp(m_pShell->m_Prompts));
        QVERIFY(!m_pShell->m_pApp->InitInstance({strPath}, true));
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[0].strText, QStringLiteral("Failed to open document."));
        QVERIFY(!m_pShell->m_Prompts.m_Boxes[0].strDetail.isEmpty());
        QVERIFY(!m_pShell->Frame().isVisible());
    }

    void commandLineNameThatIsNotUtf8OpensThatFile_data()
    {
        QTest::addColumn<bool>("bDecoded");
        QTest::newRow("the argument's bytes") << false;
        // As QApplication::arguments() gives it, with U+FFFD in its place.
        QTest::newRow("the argument decoded") << true;
    }
    void commandLineNameThatIsNotUtf8OpensThatFile()
    {
        QFETCH(bool, bDecoded);
        // A lone byte E9 followed by a dot is not valid UTF-8. The path is therefore put together
        // as bytes and handed to fopen, without passing through a QString.
        const QByteArray path = QFile::encodeName(m_pShell->m_Folder.path()) + "/lat\xE9.asm";
        // Written by its bytes: a QString cannot hold the name.
        FILE* pFile = std::fopen(path.constData(), "wb");
        QVERIFY(pFile != nullptr);
        std::fwrite(kProgram.constData(), 1, size_t(kProgram.size()), pFile);
        std::fclose(pFile);
        // The two ways in must reach the same file. In the decoded form the byte E9 is already
        // lost, so the application has to find the real name from what is left.
        QVERIFY(bDecoded ? m_pShell->Start({QFile::decodeName(path)}) : m_pShell->StartNative({path}));
        // Compared as bytes, because the decoded path could not tell this name from another with a
        // different bad byte in the same place.
        QCOMPARE(m_pShell->Doc().GetNativePath(), path);
        QCOMPARE(Text(), kProgram);
        // In the title the byte that cannot be decoded is spelled by its hex value, so E9 shows as
        // [xE9].
        QCOMPARE(Caption(), QStringLiteral("Quorvel - lat[xE9].asm"));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    // A line break or another control character in a file's name is
    // spelled as its hex digits in the title and in every box, where it
    // would break the line or draw as a missing glyph.
    void controlCharacterOfANameIsSpelledInTheTitleAndTheBoxes()
    {
        // Two control characters, a line feed (0A) and 01, so that both a line break and an
        // unprintable character are covered.
        const QByteArray path = QFile::encodeName(m_pShell->m_Folder.path()) + "/two\nlines\x01.asm";
        FILE* pFile = std::fopen(path.constData(), "wb");
        if (pFile == nullptr)
            QSKIP("this system takes no control character in a file name");
        std::fwrite(kProgram.constData(), 1, size_t(kProgram.size()), pFile);
        std::fclose(pFile);
        QVERIFY(m_pShell->StartNative({path}));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - two[x0A]lines[x01].asm"));
        m_pShell->Type(QStringLiteral("x"));
        // Cancel is enough, because only the wording of the question matters here and nothing
        // needs to be saved under this name.
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Cancel);
        Run(ID_FILE_NEW);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[0].strText, QStringLiteral("Save changes to two[x0A]lines[x01].asm?"));
    }

    void commandLineKeepsTheArgumentsBytes_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QString>("strPrinterName");
        QTest::newRow("open") << QList<QByteArray>({"lat\xE9.asm"}) << QByteArray("lat\xE9.asm") << QString();
        QTest::newRow("print") << QList<QByteArray>({"-p", "d\xE9r/prog.asm"}) << QByteArray("d\xE9r/prog.asm")
                               << QString();
        // The file name stays bytes while the printer name becomes a QString; only the first has
        // to match a name on disk exactly.
        QTest::newRow("print to") << QList<QByteArray>({"-pt", "lat\xE9.asm", "Office"}) << QByteArray("lat\xE9.asm")
                                  << QStringLiteral("Office");
    }
    void commandLineKeepsTheArgumentsBytes()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, fileName);
        QFETCH(QString, strPrinterName);
        const SCommandLineInfo info = ParseCommandLine(arguments);
        QCOMPARE(info.fileName, fileName);
        QCOMPARE(info.strPrinterName, strPrinterName);
    }

    // Windows' switches: "/" or "-", either case, and "/pt" with the driver
    // and port Windows adds; elsewhere "/p" is a file's path.
    void commandLineSwitchesAsEachSystemWritesThem_data()
    {
        QTest::addColumn<bool>("bSlashSwitches");
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<int>("eCommand");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QString>("strPrinterName");
        QTest::addColumn<bool>("bUsageError");
        // Carried as int, so that this enum needs no meta-type declaration as ECommandId does; the
        // test casts the parsed value to match.
        const int open = SCommandLineInfo::fileOpen, print = SCommandLineInfo::filePrint,
                  printTo = SCommandLineInfo::filePrintTo;
        QTest::newRow("/p") << true << QList<QByteArray>({"/p", "C:\\work\\prog.asm"}) << print
                            << QByteArray("C:\\work\\prog.asm") << QString() << false;
        QTest::newRow("/P") << true << QList<QByteArray>({"/P", "prog.asm"}) << print << QByteArray("prog.asm")
                            << QString() << false;
        QTest::newRow("-p on Windows") << true << QList<QByteArray>({"-p", "prog.asm"}) << print
                                       << QByteArray("prog.asm") << QString() << false;
        // The first two arguments after the switch are the file and the printer. The last two are
        // accepted and dropped without a usage error.
        QTest::newRow("/pt with driver and port")
            << true << QList<QByteArray>({"/pt", "prog.asm", "Office", "winspool", "Ne00:"}) << printTo
            << QByteArray("prog.asm") << QStringLiteral("Office") << false;
        // The usage error does not stop the parsing: the command and the file name are still
        // filled in. A caller has to look at strUsageError before acting on the rest.
        QTest::newRow("/pt without printer") << true << QList<QByteArray>({"/pt", "prog.asm"}) << printTo
                                             << QByteArray("prog.asm") << QString() << true;
        QTest::newRow("/p without file") << true << QList<QByteArray>({"/p"}) << print << QByteArray() << QString()
                                         << true;
        // A switch that is not known is passed over, and the name after it is opened as if it
        // stood alone.
        QTest::newRow("unknown slash switch") << true << QList<QByteArray>({"/x", "prog.asm"}) << open
                                              << QByteArray("prog.asm") << QString() << false;
        QTest::newRow("/p is a path on POSIX") << false << QList<QByteArray>({"/p"}) << open << QByteArray("/p")
                                               << QString() << false;
        QTest::newRow("-P is no switch on POSIX") << false << QList<QByteArray>({"-P", "prog.asm"}) << open
                                                  << QByteArray("prog.asm") << QString() << false;
        // After "--" nothing is taken for a switch, so a name may start with a dash. The rows
        // below show the same after -p, and for "/p" where slashes introduce switches.
        QTest::newRow("-- before a name that starts with -")
            << false << QList<QByteArray>({"--", "-x.asm"}) << open << QByteArray("-x.asm") << QString() << false;
        QTest::newRow("-p, --, a name that starts with -")
            << false << QList<QByteArray>({"-p", "--", "-x.asm"}) << print << QByteArray("-x.asm") << QString() << false;
        QTest::newRow("-- before /p on Windows")
            << true << QList<QByteArray>({"--", "/p"}) << open << QByteArray("/p") << QString() << false;
    }
    void commandLineSwitchesAsEachSystemWritesThem()
    {
        QFETCH(bool, bSlashSwitches);
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(int, eCommand);
        QFETCH(QByteArray, fileName);
        QFETCH(QString, strPrinterName);
        QFETCH(bool, bUsageError);
        // The flag is passed explicitly, so the rules of both systems are checked on whichever
        // system runs the tests.
        const SCommandLineInfo info = ParseCommandLine(arguments, bSlashSwitches);
        QCOMPARE(int(info.eShellCommand), eCommand);
        QCOMPARE(info.fileName, fileName);
        QCOMPARE(info.strPrinterName, strPrinterName);
        QCOMPARE(!info.strUsageError.isEmpty(), bUsageError);
    }

    // Started with standard input, output and error closed, the program
    // fills their numbers with /dev/null before it opens anything: else the
    // display's connection or a file being saved takes number 2, and the
    // toolkit's warnings are written into it (a print without a printer
    // then hangs the program).
    void closedStandardDescriptorsAreFilledBeforeAnythingIsOpened()
    {
#ifndef QUORVEL_PROGRAM
        QSKIP("runs the program only where it is built for this system");
#else
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd/2")))
            QSKIP("needs /proc to see the program's descriptors");
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps whatever state the started program writes inside the fixture's folder, away from
        // that of the user running the tests.
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_pShell->m_Folder.path());
        program.setProcessEnvironment(environment);
        // The shell closes descriptors 0, 1 and 2 and then replaces itself by the program, so
        // processId() below is the program's own. The path arrives as $0 in quotes, so blanks in
        // it do no harm.
        program.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" <&- >&- 2>&-"),
                                             QStringLiteral(QUORVEL_PROGRAM)});
        QVERIFY(program.waitForStarted());
        const QString strFolder = QStringLiteral("/proc/%1/fd/").arg(program.processId());
        // Until the program's event loop runs: its window's toolkit has
        // opened its own descriptors by then.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(strFolder).entryList(QDir::System).size() > 6, 10000);
        // A little longer than the count needs, so that the descriptors have settled before they
        // are read.
        QTest::qWait(300);
        QStringList targets;
        // The links are read while the program still runs, since its /proc folder goes away with
        // it. They are compared only after it has been ended, so a mismatch leaves no program
        // behind.
        for (int fd = 0; fd <= 2; ++fd)
            targets << QFileInfo(strFolder + QString::number(fd)).symLinkTarget();
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(targets, QStringList({"/dev/null", "/dev/null", "/dev/null"}));
#endif
    }

    void deviceOnTheCommandLineEndsStartUpAtOnce()
    {
        // Reading /dev/zero never comes to an end, so the device must be refused by its kind
        // before any attempt to load it.
        QVERIFY(!m_pShell->StartNative({"/dev/zero"}));
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[0].strText, QStringLiteral("Failed to open document."));
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[0].strDetail, QStringLiteral("/dev/zero: not a regular file (a character device)"));
        QVERIFY(!m_pShell->Frame().isVisible());
    }

    void menuBarHoldsTheFourMenus()
    {
        QVERIFY(m_pShell->Start());
        QStringList titles;
        for (const QAction* pAction : m_pShell->Frame().menuBar()->actions())
            titles << pAction->text();
        // Compared as a whole list, so the order counts too, and the ampersands fix the access
        // keys.
        QCOMPARE(titles, QStringList({"&File", "&Edit", "&Translate", "&Help"}));
    }

    void menuHoldsItsItems_data()
    {
        QTest::addColumn<QString>("strTitle");
        QTest::addColumn<QStringList>("items");
        // In a QAction's text the part after the tab is what the menu shows as the key, so these
        // lists also pin down the key names shown to the user.
        QTest::newRow("File") << "&File"
                              << QStringList({"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...",
                                              "-", "&Print...\tCtrl+P", "P&rint Setup...", "-", "E&xit"});
        QTest::newRow("Edit") << "&Edit"
                              << QStringList({"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                                              "&Paste\tCtrl+V", "-", "&Find...\tCtrl+F", "Find &Next\tF3",
                                              "R&eplace...\tCtrl+H"});
        // No key names, although F5, F6 and F7 run them.
        QTest::newRow("Translate") << "&Translate"
                                   << QStringList({"Convert Base &2", "Convert Base 1&6", "&Assemble"});
        QTest::newRow("Help") << "&Help" << QStringList({"Contents...\tF1", "-", "&About Quorvel..."});
    }
    void menuHoldsItsItems()
    {
        QFETCH(QString, strTitle);
        QFETCH(QStringList, items);
        QVERIFY(m_pShell->Start());
        const QMenu* pMenu = FindMenu(strTitle);
        QVERIFY(pMenu != nullptr);
        QCOMPARE(ItemTexts(*pMenu), items);
    }

    void saveChangesPromptNamesTheDocument_data()
    {
        QTest::addColumn<bool>("bNamed");
        QTest::addColumn<QString>("strText");
        QTest::newRow("untitled") << false << QStringLiteral("Save changes to Untitled?");
        QTest::newRow("named") << true << QStringLiteral("Save changes to prog.asm?");
    }
    void saveChangesPromptNamesTheDocument()
    {
        QFETCH(bool, bNamed);
        QFETCH(QString, strText);
        // The named row begins with a file that was opened and then edited, the other with text
        // that has never had a file.
        if (bNamed)
        {
            StartModified();
        }
        else
        {
            QVERIFY(m_pShell->Start());
            m_pShell->Type(QStringLiteral("x"));
        }
        Run(ID_FILE_NEW);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        const SMessageBox& box = m_pShell->m_Prompts.m_Boxes[0];
        QCOMPARE(box.strText, strText);
        QCOMPARE(box.strCaption, QStringLiteral("Quorvel"));
        QCOMPARE(box.eButtons, EPromptButtons::YesNoCancel);
    }

    void unmodifiedDocumentIsNotAskedAbout_data() { AddCommandRows(); }
    void unmodifiedDocumentIsNotAskedAbout()
    {
        QFETCH(ECommandId, nID);
        StartModified();
        // StartModified() leaves an edit, and saving it makes the document unmodified again. The
        // test so covers a document that was changed once, not only one fresh from disk.
        Run(ID_FILE_SAVE);
        Run(nID);
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void cancelAtTheSaveChangesPromptKeepsTheChanges_data() { AddCommandRows(); }
    void cancelAtTheSaveChangesPromptKeepsTheChanges()
    {
        QFETCH(ECommandId, nID);
        StartModified();
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Cancel);
        Run(nID);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        // For the Open row a file name is queued as well. The old text still being there shows
        // that the cancelled prompt stopped the command before the other file was loaded.
        QCOMPARE(Text(), "x" + kProgram);
        QVERIFY(m_pShell->Doc().IsModified());
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
        // The disk is checked apart from the editor: Cancel must neither save nor discard.
        QCOMPARE(ProgramFile(), kProgram);
        QVERIFY(m_pShell->Frame().isVisible());
    }

    // Once another program has deleted the file (or put a folder in its
    // place), the editor holds the only copy of the text: leaving it asks.
    void textOfAFileGoneFromDiskIsAskedAbout_data()
    {
        QTest::addColumn<ECommandId>("nID");
        QTest::addColumn<QString>("strInItsPlace");
        QTest::newRow("New, deleted") << ID_FILE_NEW << QString();
        QTest::newRow("Open, deleted") << ID_FILE_OPEN << QString();
        QTest::newRow("Exit, deleted") << ID_APP_EXIT << QString();
        QTest::newRow("Exit, a folder now") << ID_APP_EXIT << QStringLiteral("folder");
        QTest::newRow("Exit, a FIFO now") << ID_APP_EXIT << QStringLiteral("FIFO");
    }
    void textOfAFileGoneFromDiskIsAskedAbout()
    {
        QFETCH(ECommandId, nID);
        QFETCH(QString, strInItsPlace);
        const bool bFolder = strInItsPlace == QStringLiteral("folder");
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), kProgram);
        QVERIFY(m_pShell->Start({strPath}));
        QVERIFY(QFile::remove(strPath));
        if (bFolder)
            QVERIFY(QDir().mkdir(strPath));
        // QProcess::execute() gives a non-zero value both when mkfifo fails and when it cannot be
        // started, so a system without it skips this row.
        if (strInItsPlace == QStringLiteral("FIFO") && QProcess::execute(QStringLiteral("mkfifo"), {strPath}) != 0)
            QSKIP("mkfifo cannot make a FIFO here");
        // Called directly, so the test does not depend on when the application would look at the
        // file by itself. It shows the first box.
        m_pShell->Doc().CheckFileChangedOnDisk();
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        // The star appears although nothing was typed: with its file gone, the text counts as
        // unsaved.
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
        // Kept for a crash or a logout as well, unedited as it is.
        CRecoveryKeeper& recovery = *m_pShell->m_pApp->Recovery();
        // The recovery copy is written some time later, so this waits for it, up to the macro's
        // default time limit, instead of checking once.
        QTRY_VERIFY(!recovery.KeptFile().isEmpty());
        QCOMPARE(CRecoveryKeeper::ReadRecoveryFile(recovery.KeptFile(), m_pShell->Doc().GetNativePath()), kProgram);
        // Queued only now, after the first box, so that it answers the save-changes question that
        // nID brings up.
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Cancel);
        Run(nID);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 2);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[1].strText, QStringLiteral("Save changes to prog.asm?"));
        QCOMPARE(Text(), kProgram);
        QVERIFY(m_pShell->Frame().isVisible());
        if (bFolder)
            QVERIFY(QDir().rmdir(strPath));
    }

    // Exit has no row, because there is no following text to compare; closing the window with No
    // has a test of its own further down.
    void noAtTheSaveChangesPromptDiscardsTheChanges_data()
    {
        QTest::addColumn<ECommandId>("nID");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("New") << ID_FILE_NEW << QByteArray();
        QTest::newRow("Open") << ID_FILE_OPEN << kOther;
    }
    void noAtTheSaveChangesPromptDiscardsTheChanges()
    {
        QFETCH(ECommandId, nID);
        QFETCH(QByteArray, text);
        StartModified();
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::No);
        Run(nID);
        QCOMPARE(Text(), text);
        QVERIFY(!m_pShell->Doc().IsModified());
        QCOMPARE(ProgramFile(), kProgram);
    }

    void yesAtTheSaveChangesPromptSavesFirst_data() { AddCommandRows(); }
    void yesAtTheSaveChangesPromptSavesFirst()
    {
        QFETCH(ECommandId, nID);
        StartModified();
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Yes);
        Run(nID);
        // The file holds the edit, so it was saved before the command went on. With New and Open
        // the old text is gone from the editor by now, and the file is its only copy.
        QCOMPARE(ProgramFile(), "x" + kProgram);
        QVERIFY(!m_pShell->Doc().IsModified());
    }

    void yesForAnUntitledDocumentSavesUnderTheChosenName()
    {
        QVERIFY(m_pShell->Start());
        m_pShell->Type(QStringLiteral("x"));
        // The order of prompts is the box first, then the file dialog. They draw on separate
        // queues, so both answers can be set beforehand.
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Yes);
        m_pShell->m_Prompts.m_FileNames.push_back(m_pShell->File(QStringLiteral("new.asm")));
        Run(ID_FILE_NEW);
        QCOMPARE(CShellFixture::Read(m_pShell->File(QStringLiteral("new.asm"))), QByteArray("x"));
        // After saving, New goes on as asked: the text is empty and the new document does not
        // inherit the name new.asm.
        QCOMPARE(Text(), QByteArray());
        QCOMPARE(Caption(), QStringLiteral("Quorvel - Untitled"));
    }

    void yesWithTheSaveDialogCancelledKeepsTheChanges()
    {
        QVERIFY(m_pShell->Start());
        m_pShell->Type(QStringLiteral("x"));
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Yes);
        // No file name is queued, so the dialog for saving is cancelled. This has to stop New as
        // well, or the Yes would lose the text.
        Run(ID_FILE_NEW);
        QCOMPARE(m_pShell->m_Prompts.m_Dialogs.size(), 1);
        QCOMPARE(Text(), QByteArray("x"));
        QVERIFY(m_pShell->Doc().IsModified());
    }

    void closingAnsweredCancelKeepsTheWindowOpen()
    {
        StartModified();
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Cancel);
        // close() returns false when the window refuses the close event, the same route as the
        // window's own close button.
        QVERIFY(!m_pShell->Frame().close());
        QVERIFY(m_pShell->Frame().isVisible());
    }

    void closingAnsweredNoClosesWithoutSaving()
    {
        StartModified();
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::No);
        QVERIFY(m_pShell->Frame().close());
        QVERIFY(!m_pShell->Frame().isVisible());
        QCOMPARE(ProgramFile(), kProgram);
    }

    void messageListIsEmptiedOnlyByASuccessfulOpen_data()
    {
        QTest::addColumn<ECommandId>("nID");
        QTest::addColumn<QString>("strChosen");
        QTest::addColumn<QStringList>("messages");
        // New leaves the old messages standing; only an open that succeeds clears them.
        QTest::newRow("New") << ID_FILE_NEW << QString() << QStringList({"x"});
        QTest::newRow("Open") << ID_FILE_OPEN << QStringLiteral("other.asm") << QStringList();
        // A file gone since it was chosen.
        QTest::newRow("Open of a missing file") << ID_FILE_OPEN << QStringLiteral("missing.asm") << QStringList({"x"});
    }
    void messageListIsEmptiedOnlyByASuccessfulOpen()
    {
        QFETCH(ECommandId, nID);
        QFETCH(QString, strChosen);
        QFETCH(QStringList, messages);
        m_pShell->Write(QStringLiteral("other.asm"), kOther);
        QVERIFY(m_pShell->Start());
        m_pShell->Errors().AddMessage(0, "x");
        // Messages are collected first and appear in the list with the flush, so without this call
        // the list could be empty from the start.
        m_pShell->Errors().FlushMessages();
        if (!strChosen.isEmpty())
            m_pShell->m_Prompts.m_FileNames.push_back(m_pShell->File(strChosen));
        QVERIFY(m_pShell->Router().Execute(nID));
        QCOMPARE(m_pShell->Messages(), messages);
    }

    void openCommandOpensTheChosenFullPath()
    {
        QVERIFY(QDir(m_pShell->m_Folder.path()).mkdir(QStringLiteral("sub")));
        const QString strPath = m_pShell->Write(QStringLiteral("sub/other.asm"), kOther);
        QVERIFY(m_pShell->Start());
        m_pShell->m_Prompts.m_FileNames.push_back(strPath);
        QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        QCOMPARE(Text(), kOther);
        // Opened from a subfolder, the document keeps the whole path, while the caption below
        // shows only the file's name.
        QCOMPARE(m_pShell->Doc().GetPathName(), QDir::toNativeSeparators(strPath));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - other.asm"));
        QVERIFY(!m_pShell->Doc().IsModified());
    }

    void openDialogIsTitledOpenAndListsSourceFilesFirst()
    {
        QVERIFY(m_pShell->Start());
        // With no name queued the dialog is cancelled, yet its title and filters are recorded,
        // which is all this test needs.
        QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        QCOMPARE(m_pShell->m_Prompts.m_Dialogs.size(), 1);
        const SFileDialog& dialog = m_pShell->m_Prompts.m_Dialogs[0];
        QVERIFY(!dialog.bSave);
        QCOMPARE(dialog.strTitle, QStringLiteral("Open"));
        QCOMPARE(dialog.filters.size(), 2);
        QCOMPARE(dialog.filters[0].strText, QStringLiteral("LC3 Source Code (*.asm, *.bin, *.hex)"));
        QCOMPARE(dialog.filters[0].patterns, QStringList({"*.asm", "*.bin", "*.hex"}));
        QCOMPARE(dialog.filters[1].strText, QStringLiteral("All Files (*.*)"));
        // Every name, also one without a dot.
        QCOMPARE(dialog.filters[1].patterns, QStringList({"*"}));
    }

    void openDialogStartsWhereTheLastOneEnded()
    {
        QVERIFY(QDir(m_pShell->m_Folder.path()).mkdir(QStringLiteral("sub")));
        const QString strPath = m_pShell->Write(QStringLiteral("sub/other.asm"), kOther);
        QVERIFY(m_pShell->Start());
        // One answer for each of the three dialogs: a file in "sub", then two cancelled. The
        // second dialog shows what the successful open left behind, and the third what the
        // cancelled one did.
        m_pShell->m_Prompts.m_FileNames = {strPath, QString(), QString()};
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        const QList<SFileDialog>& dialogs = m_pShell->m_Prompts.m_Dialogs;
        QCOMPARE(dialogs.size(), 3);
        // The first in the current folder; a cancelled one changes nothing.
        QCOMPARE(dialogs[0].strFolder, QString());
        QCOMPARE(dialogs[1].strFolder, m_pShell->File(QStringLiteral("sub")));
        QCOMPARE(dialogs[2].strFolder, m_pShell->File(QStringLiteral("sub")));
    }

    void cancelledOpenDialogChangesNothing()
    {
        StartModified();
        m_pShell->Errors().AddMessage(0, "x");
        m_pShell->Errors().FlushMessages();
        // The document is modified, and still no box appears: the dialog comes before the
        // save-changes question, so cancelling it leaves nothing to ask.
        QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        QCOMPARE(Text(), "x" + kProgram);
        QVERIFY(m_pShell->Doc().IsModified());
        QCOMPARE(m_pShell->Doc().GetPathName(), QDir::toNativeSeparators(m_pShell->File(QStringLiteral("prog.asm"))));
        QCOMPARE(m_pShell->Messages(), QStringList({"x"}));
    }

    void f7AssemblesWhicheverPaneHasTheKeys_data()
    {
        QTest::addColumn<bool>("bMessagePane");
        QTest::newRow("editor") << false;
        QTest::newRow("message list") << true;
    }
    void f7AssemblesWhicheverPaneHasTheKeys()
    {
        QFETCH(bool, bMessagePane);
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), kProgram);
        QVERIFY(m_pShell->Start({strPath}));
        // The cast gives both branches the common type QWidget*, which the conditional expression
        // needs for two unrelated view classes.
        QWidget* pPane = bMessagePane ? static_cast<QWidget*>(&m_pShell->Errors()) : &m_pShell->Edit();
        m_pShell->Frame().SetActiveView(pPane);
        // Either the pane itself or a child of it has the focus. The message pane passes it on to
        // the list inside it, while the editor takes it itself.
        QVERIFY(pPane->isAncestorOf(QApplication::focusWidget()) || pPane == QApplication::focusWidget());
        // Sent to the widget that has the focus, as a real key press would be, so a pane that
        // swallows F7 fails the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
        QVERIFY(!m_pShell->Messages().isEmpty());
        QCOMPARE(m_pShell->Messages().first(), "Assembling " + QDir::toNativeSeparators(strPath) + "...");
        // The output file proves that the assembler ran to its end, not just that the first
        // message was shown.
        QVERIFY(QFileInfo::exists(m_pShell->File(QStringLiteral("prog.obj"))));
    }

    void ctrlTabSwitchesTheActiveViewBackAndForth()
    {
        QVERIFY(m_pShell->Start());
        QCOMPARE(m_pShell->Frame().GetActiveView(), &m_pShell->Edit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_pShell->Frame().GetActiveView(), &m_pShell->Errors());
        // The active view is the message pane, but the keys go to the list inside it, so the two
        // are checked separately.
        QCOMPARE(QApplication::focusWidget(), &m_pShell->Errors().MessageList());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_pShell->Frame().GetActiveView(), &m_pShell->Edit());
        QCOMPARE(QApplication::focusWidget(), &m_pShell->Edit());
    }
};

// Supplies main() with the QApplication that the windows need. This file starts no child of its
// own test program, so it needs no main() written by hand.
QTEST_MAIN(LCAppTest)
#include "LCAppTest.moc"
