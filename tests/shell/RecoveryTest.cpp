// The recovery file: unsaved text kept after a pause and at the signals that
// end the program, removed once saved or given up, offered back at the next
// open; and the program's ending on SIGTERM, SIGHUP and SIGINT, tried on
// real processes.

#include "FileSituations.h"
#include "ShellFixture.h"
#include "platform/CommandIds.h"
#include "platform/NativeFile.h"
#include "platform/StateFolder.h"
#include "shell/Recovery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStatusBar>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// Lets the enums travel in a QVariant, which the data columns and QFETCH below need. The macro has
// to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(ECommandId)
Q_DECLARE_METATYPE(EPromptAnswer)
Q_DECLARE_METATYPE(EStateTrust)

namespace
{
// 49 bytes with CR LF line ends. The copies are compared byte for byte, so a line end changed on
// the way would show.
const QByteArray kProgram = "        .ORIG x3000\r\n        HALT\r\n        .END\r\n";
// Tells main() to be the child process. The path and the text to type follow it.
const char kChildSwitch[] = "--type-and-run";

// The child process: the whole program with the arguments, the text typed
// once the window is up. It says "typed" then, and how many boxes it was
// shown when it ends.
int RunChild(int argc, char** argv)
{
    // The child builds its own QApplication; main() comes here before making one, as a process can
    // have just one.
    QApplication application(argc, argv);
    // The application is given the prompts on the next line, so they are declared first and
    // destroyed after it.
    CScriptedPrompts prompts;
    CLCApp app(prompts);
    const QString strPath = QString::fromLocal8Bit(argv[2]);
    const QString strText = QString::fromLocal8Bit(argv[3]);
    // Fires once the event loop runs, which happens inside RunApplication() below. If the window
    // never shows, nothing is typed or printed and the parent's wait runs out.
    QTimer::singleShot(0, &app, [&app, strText] {
        if (!QTest::qWaitForWindowExposed(&app.MainFrame()))
            return;
        app.MainFrame().EditView().setFocus();
        QTest::keyClicks(app.MainFrame().EditView().viewport(), strText);
        std::printf("typed\n");
        // The output is a pipe and therefore buffered; without the flush the parent would not see
        // "typed" while the child runs.
        std::fflush(stdout);
    });
    // Opens the file and returns when the program ends. A child that is killed never gets to the
    // count of boxes below, so that line also proves an orderly end.
    const int nStatus = RunApplication(app, [&app, strPath] { return app.InitInstance(QStringList{strPath}); });
    std::printf("boxes %d\n", static_cast<int>(prompts.m_Boxes.size()));
    return nStatus;
}

} // namespace

// Crashes are tried in two ways. Inside this process the fixture is destroyed without an exit
// command, which leaves the kept copy behind; where a living or signalled process matters, this
// same executable is started as a child, or the program itself. The work folder holds the state
// folder too, and it is new for each test, so copies from one test are never offered in another.
class RecoveryTest : public QObject
{
    Q_OBJECT

private:
    // Files and the state folder outlive a run of the program, as on disk.
    std::unique_ptr<QTemporaryDir> m_pWork;
    // Destroying it stands for a crash, since no command to close or save has run. Restart() puts
    // a new one in its place.
    std::unique_ptr<CShellFixture> m_pShell;
    // This and the next two hold the environment as it was before init(), for cleanup() to put
    // back.
    QByteArray m_StateHome;
    QByteArray m_Home;
    QByteArray m_Runtime;

    // There must be a started shell: both pointers are followed unchecked.
    CRecoveryKeeper& Keeper() const { return *m_pShell->m_pApp->Recovery(); }
    QByteArray Text() const { return m_pShell->Edit().GetTextBytes(); }
    QString WorkFile(const QString& strName) const { return m_pWork->filePath(strName); }
    // A path as the program has it: in the system's form.
    static QByteArray Native(const QString& strPath) { return SystemForm(NativePathBytes(strPath)); }
    // A path as the program shows it.
    static QString Shown(const QString& strPath) { return QDir::toNativeSeparators(strPath); }
    // Replaces the whole file with exactly these bytes. The QFile closes as it goes out of scope,
    // so the content is on disk for whoever opens the path next.
    QString Write(const QString& strName, const QByteArray& bytes) const
    {
        QFile file(WorkFile(strName));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        return file.fileName();
    }
    // The copy there is for the path (a window's or one left by a window
    // that ended); where there is none, the name an ended window's copy has.
    static QByteArray RecoveryFile(const QString& strPath)
    {
        // An empty path stands for Untitled and stays empty, without the conversion to the
        // system's form.
        const QByteArray path = strPath.isEmpty() ? QByteArray() : Native(strPath);
        const QList<QByteArray> files = CRecoveryKeeper::RecoveryFilesFor(path);
        return files.isEmpty() ? CRecoveryKeeper::RecoveryFileFor(path, true) : files.first();
    }
    static std::optional<QByteArray> Recovered(const QString& strPath)
    {
        // The path is passed along with the file because a copy written for another path does not
        // count; no value comes back then.
        return CRecoveryKeeper::ReadRecoveryFile(RecoveryFile(strPath), Native(strPath));
    }
    static bool Exists(const QByteArray& file) { return PathExists(file); }
    QStringList BoxTexts() const
    {
        // Lists the boxes in the order they were shown. Comparing the list with a single text thus
        // checks both the wording and that there was no second box.
        QStringList texts;
        for (const SMessageBox& box : m_pShell->m_Prompts.m_Boxes)
            texts << box.strText;
        return texts;
    }

    // A new run of the program, the last one gone as a crash leaves it.
    bool Restart(const QStringList& arguments, std::deque<EPromptAnswer> answers = {})
    {
        // The new fixture is constructed before reset() destroys the old one, so both exist for a
        // moment, but the old one is gone by the time Start() runs.
        m_pShell.reset(new CShellFixture);
        // The answers have to be there before Start(), as the offer to restore is made while it
        // runs.
        m_pShell->m_Prompts.m_Answers = std::move(answers);
        const bool bStarted = m_pShell->Start(arguments);
        // What stopped it, for the log.
        if (!bStarted)
            for (const SMessageBox& box : m_pShell->m_Prompts.m_Boxes)
                qWarning("%s %s", qPrintable(box.strText), qPrintable(box.strDetail));
        return bStarted;
    }

    // A run of the program on the file (Untitled when empty) that types the
    // text, keeps it, and ends as a crash would.
    void TypeKeepAndCrash(const QString& strPath, const QString& strTyped)
    {
        // A QVERIFY that fails in here leaves this helper alone; the calling test goes on, with
        // the failure already recorded.
        QVERIFY(Restart(strPath.isEmpty() ? QStringList() : QStringList{strPath}));
        m_pShell->Type(strTyped);
        // KeepNow() writes the copy at once instead of after the pause.
        QVERIFY(Keeper().KeepNow());
        QVERIFY(Exists(RecoveryFile(strPath)));
        // No exit command runs, so there is no question about saving and the copy stays for the
        // next run.
        m_pShell.reset();
    }

private slots:
    void init()
    {
        m_pWork.reset(new QTemporaryDir);
        QVERIFY(m_pWork->isValid());
        // Read before the next line changes it, so that cleanup() can restore the real value.
        m_StateHome = qgetenv(kStateHomeVariable);
        SetStateHome(WorkFile(QStringLiteral("state")));
        // The places tried after it stay in the test's folder too.
        m_Home = qgetenv("HOME");
        m_Runtime = qgetenv("XDG_RUNTIME_DIR");
        // The home folder is merely named here, not made: the program has to make the folders it
        // needs below it.
        qputenv("HOME", NativePathBytes(WorkFile(QStringLiteral("home"))));
        qputenv("XDG_RUNTIME_DIR", NativePathBytes(WorkFile(QStringLiteral("runtime"))));
        // The runtime folder must exist and belong to the user alone, as the XDG rules ask, so it
        // gets mode 0700.
        QVERIFY(QDir().mkdir(WorkFile(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Not started yet: the tests choose the arguments, and some change the environment first.
        m_pShell.reset(new CShellFixture);
    }
    void cleanup()
    {
        // The shell goes before the folder its files are in, and the environment is put back last,
        // when nothing of the program is left to use it.
        m_pShell.reset();
        // Planted files of another owner go with the folder.
        if (RunsAsRoot())
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("0:0"), m_pWork->path()});
        m_pWork.reset();
        // An empty saved value counts as not set, so the variable is removed instead of being left
        // empty.
        if (m_StateHome.isEmpty())
            qunsetenv(kStateHomeVariable);
        else
            qputenv(kStateHomeVariable, m_StateHome);
        qputenv("HOME", m_Home);
        qputenv("XDG_RUNTIME_DIR", m_Runtime);
    }

    void textIsKeptAfterAPauseInTyping()
    {
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        QVERIFY(m_pShell->Start({strPath}));
        m_pShell->Type(QStringLiteral("; note\n"));
        // Nothing may be written at the keystroke itself; the copy comes with the pause that the
        // next line waits for.
        QVERIFY(!Exists(RecoveryFile(strPath)));
        QTRY_VERIFY_WITH_TIMEOUT(Exists(RecoveryFile(strPath)), 10000);
        QCOMPARE(Recovered(strPath).value_or("(none)"), QByteArray(Text()));
        // The typed line end has taken the form of the file's own, CR LF.
        QVERIFY(Text().startsWith("; note\r\n"));
        // Only the user may read it, in a folder only the user may enter
        // (on Windows, the profile's folders are the user's alone).
        if (!kWithoutOtherUsers)
        {
            QCOMPARE(ModeOf(RecoveryFile(strPath)), 0600u);
            QCOMPARE(ModeOf(NativePathBytes(WorkFile(QStringLiteral("state/quorvel/recovery")))), 0700u);
        }
        // The file on disk is not touched.
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
    }

    void headerHoldsThePathBytesAndTheLength()
    {
        // A line break and a letter outside ASCII in the name show whether the header takes the
        // path as plain bytes. Where names cannot hold a line break, a blank takes its place.
        const QString strName = kWithoutLineBreaksInNames ? QStringLiteral("my prog lines \xc3\xa9.asm")
                                                          : QStringLiteral("my prog\nlines \xc3\xa9.asm");
        const QString strPath = Write(strName, kProgram);
        TypeKeepAndCrash(strPath, QStringLiteral("x"));
        const QByteArray path = Native(strPath);
        const QByteArray text = "x" + kProgram;
        // The file must be the header and the text with nothing between or after. The x and the 49
        // bytes of kProgram make the length in the header 50.
        QCOMPARE(CShellFixture::Read(PathFromNative(RecoveryFile(strPath))),
                 CRecoveryKeeper::RecoveryHeader(path, text.size()) + text);
        // The name shows which file it is for.
        QVERIFY(QFileInfo(PathFromNative(RecoveryFile(strPath))).fileName().startsWith(QStringLiteral("my prog")));
    }

    void nameThatIsNotUtf8IsKeptAndOffered()
    {
        SKIP_WITHOUT(kWithoutNamesNotUtf8);
        // The byte E9 followed by a full stop is not valid UTF-8, so this name exists as bytes and
        // not as proper text.
        const QByteArray path = NativePathBytes(m_pWork->path()) + "/lat\xe9.asm";
        // fopen() takes the bytes as they are, while a QFile would first have to encode a QString.
        std::FILE* pFile = std::fopen(path.constData(), "wb");
        QVERIFY(pFile != nullptr);
        std::fputs("; latin\n", pFile);
        std::fclose(pFile);
        // The name comes decoded, as from a dialog; the program finds its bytes.
        const QStringList arguments{PathFromNative(path)};
        QVERIFY(Restart(arguments));
        // The argument was a decoded string, and the document must have found its way back to the
        // exact bytes.
        QCOMPARE(m_pShell->Doc().GetNativePath(), path);
        m_pShell->Type(QStringLiteral("x"));
        QVERIFY(Keeper().KeepNow());
        // The keeper is asked for its own file, and the copy is read with the byte path, so the
        // check does not depend on turning the name into a QString and back.
        const QByteArray file = Keeper().KeptFile();
        QCOMPARE(CRecoveryKeeper::ReadRecoveryFile(file, path).value_or("(none)"), QByteArray("x; latin\n"));
        m_pShell.reset();
        QVERIFY(Restart(arguments, {EPromptAnswer::Yes}));
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        QCOMPARE(Text(), QByteArray("x; latin\n"));
    }

    void nothingIsWrittenWithoutUnsavedEdits()
    {
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        QVERIFY(m_pShell->Start({strPath}));
        // Having nothing to keep counts as success, so KeepNow() gives true without writing.
        QVERIFY(Keeper().KeepNow());
        // The answer to the file dialog that the Open command shows.
        m_pShell->m_Prompts.m_FileNames = {strPath};
        QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        QVERIFY(m_pShell->Router().Execute(ID_FILE_NEW));
        // Not even the folder: looking for a recovery file makes nothing.
        QVERIFY(!QFileInfo::exists(WorkFile(QStringLiteral("state"))));
    }

    void recoveryFileGoesWhenTheEditsAreSavedOrUndone_data()
    {
        QTest::addColumn<QString>("strHow");
        QTest::newRow("Save") << QStringLiteral("save");
        QTest::newRow("Save As another name") << QStringLiteral("save as");
        QTest::newRow("undo back to the saved text") << QStringLiteral("undo");
    }
    void recoveryFileGoesWhenTheEditsAreSavedOrUndone()
    {
        QFETCH(QString, strHow);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        const QString strOther = WorkFile(QStringLiteral("other.asm"));
        QVERIFY(m_pShell->Start({strPath}));
        m_pShell->Type(QStringLiteral("xy"));
        QVERIFY(Keeper().KeepNow());
        QVERIFY(Exists(RecoveryFile(strPath)));
        if (strHow == QLatin1String("save"))
            QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        else if (strHow == QLatin1String("save as"))
        {
            // With Save As the document changes its name while a copy exists under the old one.
            // That copy must go, and none may appear for the new name.
            m_pShell->m_Prompts.m_FileNames = {strOther};
            QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE_AS));
            QCOMPARE(m_pShell->Doc().GetTitle(), QStringLiteral("other.asm"));
        }
        else
        {
            // Typed letters may undo together or one by one. Two calls are enough for both, since
            // an undo with nothing left does nothing.
            m_pShell->Edit().undo();
            m_pShell->Edit().undo();
            QCOMPARE(Text(), kProgram);
        }
        QVERIFY(!Exists(RecoveryFile(strPath)));
        QVERIFY(!Exists(RecoveryFile(strOther)));
        // And stays gone after the pause.
        QVERIFY(Keeper().KeepNow());
        // Looks at the whole folder, so a copy under some unexpected name would show as well.
        QVERIFY(QDir(WorkFile(QStringLiteral("state/quorvel/recovery"))).isEmpty());
    }

    void discardingTheEditsForAnotherDocumentRemovesTheFile_data()
    {
        QTest::addColumn<ECommandId>("nID");
        QTest::addColumn<EPromptAnswer>("eAnswer");
        // Whether the copy must still be there afterwards: a Cancel leaves the edits in the
        // window, so their copy stays, while No gives both up.
        QTest::addColumn<bool>("bKept");
        QTest::newRow("New, changes not saved") << ID_FILE_NEW << EPromptAnswer::No << false;
        QTest::newRow("Open, changes not saved") << ID_FILE_OPEN << EPromptAnswer::No << false;
        QTest::newRow("New cancelled") << ID_FILE_NEW << EPromptAnswer::Cancel << true;
        QTest::newRow("Open cancelled") << ID_FILE_OPEN << EPromptAnswer::Cancel << true;
        QTest::newRow("Exit, changes not saved") << ID_APP_EXIT << EPromptAnswer::No << false;
        QTest::newRow("Exit cancelled") << ID_APP_EXIT << EPromptAnswer::Cancel << true;
    }
    void discardingTheEditsForAnotherDocumentRemovesTheFile()
    {
        QFETCH(ECommandId, nID);
        QFETCH(EPromptAnswer, eAnswer);
        QFETCH(bool, bKept);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        QVERIFY(m_pShell->Start({strPath}));
        m_pShell->Type(QStringLiteral("x"));
        QVERIFY(Keeper().KeepNow());
        m_pShell->m_Prompts.m_Answers = {eAnswer};
        // The file for the Open rows; New and Exit ask for no name.
        m_pShell->m_Prompts.m_FileNames = {Write(QStringLiteral("other.asm"), "; other\n")};
        // The result is not checked, because some rows cancel the command; the box and the copy
        // tell what happened.
        m_pShell->Router().Execute(nID);
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Save changes to prog.asm?")});
        QCOMPARE(Exists(RecoveryFile(strPath)), bKept);
    }

    void recoveredTextIsOfferedWhenTheFileIsOpenedAgain_data()
    {
        QTest::addColumn<bool>("bByOpenCommand");
        QTest::addColumn<EPromptAnswer>("eAnswer");
        QTest::newRow("command line, Yes") << false << EPromptAnswer::Yes;
        QTest::newRow("command line, No") << false << EPromptAnswer::No;
        QTest::newRow("Open command, Yes") << true << EPromptAnswer::Yes;
        QTest::newRow("Open command, No") << true << EPromptAnswer::No;
    }
    void recoveredTextIsOfferedWhenTheFileIsOpenedAgain()
    {
        QFETCH(bool, bByOpenCommand);
        QFETCH(EPromptAnswer, eAnswer);
        const QString strPath = Write(QStringLiteral("my prog \xc3\xa9.asm"), kProgram);
        TypeKeepAndCrash(strPath, QStringLiteral("x"));
        if (bByOpenCommand)
        {
            // A start without a file finds nothing to offer, as the copy belongs to a file that is
            // still there. The offer must come from the Open command below.
            QVERIFY(Restart({}));
            m_pShell->m_Prompts.m_FileNames = {strPath};
            m_pShell->m_Prompts.m_Answers = {eAnswer};
            QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        }
        else
        {
            // Here the offer comes during the start, so the answer goes in with it.
            QVERIFY(Restart({strPath}, {eAnswer}));
        }
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Unsaved changes to my prog \xc3\xa9.asm were recovered. Restore them?")});
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[0].eButtons, EPromptButtons::YesNo);
        // Whatever the answer, the file itself has not been written: restoring changes the text in
        // the window alone.
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
        if (eAnswer == EPromptAnswer::Yes)
        {
            QCOMPARE(Text(), "x" + kProgram);
            // The restored text counts as an unsaved edit, which also shows in the title.
            QVERIFY(m_pShell->Doc().IsModified());
            QVERIFY(m_pShell->Frame().GetWindowText().endsWith(QLatin1String(" *")));
            // Still kept until saved; then the file holds the text.
            QVERIFY(Exists(RecoveryFile(strPath)));
            QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
            QCOMPARE(CShellFixture::Read(strPath), "x" + kProgram);
        }
        else
        {
            // No leaves the text of the file, unmodified.
            QCOMPARE(Text(), kProgram);
            QVERIFY(!m_pShell->Doc().IsModified());
        }
        // After Yes it was the save that removed the copy, after No the answer itself.
        QVERIFY(!Exists(RecoveryFile(strPath)));
    }

    void undoAfterRestoringGivesTheFileOnDiskBack()
    {
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        TypeKeepAndCrash(strPath, QStringLiteral("abc"));
        QVERIFY(Restart({strPath}, {EPromptAnswer::Yes}));
        QCOMPARE(Text(), "abc" + kProgram);
        // Restoring is a single undo step: one undo takes back all three letters. The text then
        // equals the file again, so the copy goes too.
        m_pShell->Edit().undo();
        QCOMPARE(Text(), kProgram);
        QVERIFY(!Exists(RecoveryFile(strPath)));
    }

    void untitledTextIsOfferedAtAStartWithoutAFile()
    {
        // The empty path makes this a run on Untitled.
        TypeKeepAndCrash(QString(), QStringLiteral("lost\nlines"));
        QVERIFY(Restart({}, {EPromptAnswer::Yes}));
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Unsaved changes to Untitled were recovered. Restore them?")});
        // A new document has plain LF line ends, unlike the CR LF files of the other tests.
        QCOMPARE(Text(), QByteArray("lost\nlines"));
        QVERIFY(m_pShell->Doc().IsModified());
        QCOMPARE(m_pShell->Doc().GetTitle(), QStringLiteral("Untitled"));
    }

    void untitledTextWaitsThroughAStartWithAFileUntilNew()
    {
        TypeKeepAndCrash(QString(), QStringLiteral("lost"));
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        QVERIFY(Restart({strPath}));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        // The start with a file neither offers the Untitled copy nor removes it.
        QVERIFY(Exists(RecoveryFile(QString())));
        m_pShell->m_Prompts.m_Answers = {EPromptAnswer::Yes};
        // New makes the window Untitled, and so the copy is offered now.
        QVERIFY(m_pShell->Router().Execute(ID_FILE_NEW));
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Unsaved changes to Untitled were recovered. Restore them?")});
        QCOMPARE(Text(), QByteArray("lost"));
    }

    void recoveryEqualToTheFileIsRemovedSilently()
    {
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        TypeKeepAndCrash(strPath, QStringLiteral("x"));
        // Saved by other means after the crash.
        Write(QStringLiteral("prog.asm"), "x" + kProgram);
        // The copy and the file now hold the same text, so there is nothing to ask; a box would
        // show up in the list below.
        QVERIFY(Restart({strPath}));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        QVERIFY(!Exists(RecoveryFile(strPath)));
        QVERIFY(!m_pShell->Doc().IsModified());
    }

    void damagedRecoveryFileIsPassedOver_data()
    {
        QTest::addColumn<QString>("strDamage");
        QTest::newRow("cut short by a byte") << QStringLiteral("short");
        QTest::newRow("cut short in the header") << QStringLiteral("header");
        QTest::newRow("a byte too many") << QStringLiteral("long");
        QTest::newRow("written for another path") << QStringLiteral("path");
        QTest::newRow("another format") << QStringLiteral("format");
        QTest::newRow("lengths not numbers") << QStringLiteral("numbers");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("none: the text is offered") << QString();
    }
    void damagedRecoveryFileIsPassedOver()
    {
        QFETCH(QString, strDamage);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        const QByteArray path = Native(strPath);
        const QByteArray text = "; recovered\n";
        // A complete copy to start from; each row then spoils one thing. The text is 12 bytes
        // long, so "short" leaves 11 and "long" makes 13 where the header says 12, and "numbers"
        // turns that 12 into 1x.
        QByteArray contents = CRecoveryKeeper::RecoveryHeader(path, text.size()) + text;
        if (strDamage == QLatin1String("short"))
            contents.chop(1);
        else if (strDamage == QLatin1String("header"))
            contents.truncate(24);
        else if (strDamage == QLatin1String("long"))
            contents += '!';
        else if (strDamage == QLatin1String("path"))
            contents = CRecoveryKeeper::RecoveryHeader(path + "x", text.size()) + text;
        else if (strDamage == QLatin1String("format"))
            contents.replace("recovery 1", "recovery 2");
        else if (strDamage == QLatin1String("numbers"))
            contents.replace(" 12\n", " 1x\n");
        else if (strDamage == QLatin1String("empty"))
            contents.clear();
        // There is no copy yet, so this is the name an ended window's copy would have, and the
        // next start looks there.
        QFile file(PathFromNative(RecoveryFile(strPath)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Closed here so that all bytes are on disk before the program reads them.
        file.close();
        // Yes is ready in all rows, so a damaged copy that was offered after all would end up in
        // the text and be noticed.
        QVERIFY(Restart({strPath}, {EPromptAnswer::Yes}));
        // The undamaged row proves that the planted file is found and offered. Without it the
        // other rows would also pass if its name were wrong.
        if (strDamage.isEmpty())
        {
            QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
            QCOMPARE(Text(), text);
            return;
        }
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        // The file opens as usual, with its own text.
        QCOMPARE(Text(), kProgram);
        QVERIFY(!m_pShell->Doc().IsModified());
    }

    void eachWindowKeepsItsOwnCopyAndEndedWindowsCopiesAreOffered()
    {
        // Window A, a real process, types and keeps its copy.
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        const QByteArray path = Native(strPath);
        QProcess windowA;
        // Another process is needed here because the copy must belong to a window that is really
        // running, and later really killed.
        windowA.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildSwitch), strPath, QStringLiteral("AAA ")});
        QVERIFY(windowA.waitForStarted());
        // The child writes its copy after the pause in its typing; its appearance shows that A is
        // up and has kept "AAA ".
        QTRY_VERIFY_WITH_TIMEOUT(CRecoveryKeeper::RecoveryFilesFor(path).size() == 1, 30000);
        // Window B on the same file: A's copy is neither offered nor removed.
        QVERIFY(Restart({strPath}, {EPromptAnswer::No}));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        QCOMPARE(CRecoveryKeeper::RecoveryFilesFor(path).size(), 1);
        m_pShell->Type(QStringLiteral("BBB "));
        QVERIFY(Keeper().KeepNow());
        QCOMPARE(CRecoveryKeeper::RecoveryFilesFor(path).size(), 2);
        // B read the file from disk, so its copy holds its own typing and nothing of A's.
        QCOMPARE(CRecoveryKeeper::ReadRecoveryFile(Keeper().KeptFile(), path).value_or("(none)"), "BBB " + kProgram);
        // Both end as a crash ends them, A first.
        windowA.kill();
        QVERIFY(windowA.waitForFinished(30000));
        // Puts time between the two copies, as the order of the offers goes by their age. B writes
        // again after it, which makes B's copy the newer one.
        QTest::qWait(20);
        m_pShell->Type(QStringLiteral("bbb "));
        QVERIFY(Keeper().KeepNow());
        m_pShell.reset();
        // Each copy is offered, the newest first; No removes only that one.
        QVERIFY(Restart({strPath}, {EPromptAnswer::No, EPromptAnswer::Yes}));
        const QString strPrompt = QStringLiteral("Unsaved changes to prog.asm were recovered. Restore them?");
        QCOMPARE(BoxTexts(), QStringList({strPrompt, strPrompt}));
        // The first box, for B's newer copy, says that another one waits. The second is for the
        // last copy, so its detail is a single line.
        QVERIFY(m_pShell->m_Prompts.m_Boxes[0].strDetail.endsWith(
            QStringLiteral("\nThere are other recovered copies of it: No offers the next one, "
                           "Yes keeps them for the next time it is opened.")));
        QVERIFY(!m_pShell->m_Prompts.m_Boxes[1].strDetail.contains(QLatin1Char('\n')));
        QCOMPARE(Text(), "AAA " + kProgram);
        // A's text was restored into this window, so the one copy left is the window's own.
        QCOMPARE(CRecoveryKeeper::RecoveryFilesFor(path), QList<QByteArray>{Keeper().KeptFile()});
    }

    void copyLeftForTheNextWindowAfterYes()
    {
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        const QByteArray path = Native(strPath);
        {
            // Two windows at once, each with its copy, then both gone.
            CShellFixture one;
            // Both windows are in one process, and still each must have its own copy.
            CShellFixture two;
            QVERIFY(one.Start({strPath}) && two.Start({strPath}));
            one.Type(QStringLiteral("one "));
            QVERIFY(one.m_pApp->Recovery()->KeepNow());
            // Makes the copy of "two" the newer one, so it will be offered first.
            QTest::qWait(20);
            two.Type(QStringLiteral("two "));
            QVERIFY(two.m_pApp->Recovery()->KeepNow());
        }
        QVERIFY(Restart({strPath}, {EPromptAnswer::Yes}));
        QCOMPARE(Text(), "two " + kProgram);
        // The other one waits for the next window on the file.
        QCOMPARE(CRecoveryKeeper::RecoveryFilesFor(path).size(), 2);
        // Opened while m_pShell still runs. The copy that m_pShell uses must not be offered, so
        // there is one box, for "one ".
        CShellFixture next;
        next.m_Prompts.m_Answers = {EPromptAnswer::Yes};
        QVERIFY(next.Start({strPath}));
        QCOMPARE(next.m_Prompts.m_Boxes.size(), 1);
        QCOMPARE(next.Edit().GetTextBytes(), "one " + kProgram);
    }

    void copiesOfFilesThatAreGoneOpenAsUntitled_data()
    {
        QTest::addColumn<bool>("bRenamed");
        QTest::addColumn<EPromptAnswer>("eAnswer");
        QTest::newRow("renamed, Yes") << true << EPromptAnswer::Yes;
        QTest::newRow("deleted, Yes") << false << EPromptAnswer::Yes;
        QTest::newRow("deleted, No") << false << EPromptAnswer::No;
    }
    void copiesOfFilesThatAreGoneOpenAsUntitled()
    {
        QFETCH(bool, bRenamed);
        QFETCH(EPromptAnswer, eAnswer);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        TypeKeepAndCrash(strPath, QStringLiteral("x"));
        // Renamed or deleted, the file is no longer at the path its copy was written for.
        if (bRenamed)
            QVERIFY(QFile::rename(strPath, WorkFile(QStringLiteral("renamed.asm"))));
        else
            QVERIFY(QFile::remove(strPath));
        // Not offered to a window on another file.
        QVERIFY(Restart({Write(QStringLiteral("other.asm"), kProgram)}));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        // A start without a file is where copies of vanished files are offered.
        QVERIFY(Restart({}, {eAnswer}));
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Unsaved changes to %1 were recovered, but the file is no longer there. "
                                                        "Restore them as Untitled?").arg(Shown(strPath))});
        QCOMPARE(m_pShell->Doc().GetTitle(), QStringLiteral("Untitled"));
        // Nothing stays under the old path: after Yes the text is kept as Untitled's, after No it
        // is given up.
        QVERIFY(CRecoveryKeeper::RecoveryFilesFor(Native(strPath)).isEmpty());
        if (eAnswer == EPromptAnswer::Yes)
        {
            QCOMPARE(Text(), "x" + kProgram);
            QVERIFY(m_pShell->Doc().IsModified());
            // Kept again, as Untitled's.
            QCOMPARE(CRecoveryKeeper::ReadRecoveryFile(Keeper().KeptFile(), QByteArray()).value_or("(none)"), "x" + kProgram);
        }
        else
        {
            QCOMPARE(Text(), QByteArray());
            // The keeper either has no file name at all or one with no file behind it.
            QVERIFY(!Exists(Keeper().KeptFile()) || Keeper().KeptFile().isEmpty());
        }
    }

    void saveInPlaceCutShortIsOffered_data()
    {
        QTest::addColumn<EPromptAnswer>("eAnswer");
        QTest::newRow("Yes") << EPromptAnswer::Yes;
        QTest::newRow("No") << EPromptAnswer::No;
    }
    void saveInPlaceCutShortIsOffered()
    {
        QFETCH(EPromptAnswer, eAnswer);
        // What is on disk after a save that stopped halfway: the beginning of the new text.
        const QByteArray torn = "; new text, cut sh";
        const QString strPath = Write(QStringLiteral("prog.asm"), torn);
        // Named as the writer names the copy of the old file it keeps while
        // it writes over a file in place.
        const QByteArray hash =
            QCryptographicHash::hash(Native(strPath), QCryptographicHash::Sha256).toHex().left(12);
        // The first twelve hexadecimal digits of the path's SHA-256 follow the file name in the
        // copy's name. They tell apart files of the same name in different folders.
        QVERIFY(QDir().mkpath(WorkFile(QStringLiteral("state/quorvel/in-place"))));
        const QString strBackup = Write("state/quorvel/in-place/prog.asm." + QString::fromLatin1(hash) + ".20261220-140100", kProgram);
        // Not while the save that made it still runs.
        {
            CHeldStateFile saving;
            // While this holds the copy it counts as in use, as during a running save. It is let
            // go at the end of the block, before the next start.
            QVERIFY(saving.Take(Native(strBackup), 0));
            QVERIFY(Restart({strPath}));
            QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        }
        QVERIFY(Restart({strPath}, {eAnswer}));
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("A save of prog.asm was cut short, and the file may be incomplete. "
                                                        "Restore it as it was before that save?")});
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[0].strDetail, QStringLiteral("Recovered from ") + Shown(strBackup));
        // The copy of the old file is used up by either answer.
        QVERIFY(!QFile::exists(strBackup));
        // Restoring does not write the file: it stays torn until the user saves.
        QCOMPARE(CShellFixture::Read(strPath), torn);
        if (eAnswer == EPromptAnswer::Yes)
        {
            QCOMPARE(Text(), kProgram);
            QVERIFY(m_pShell->Doc().IsModified());
            // A crash now still finds the old text, as a recovery copy.
            QCOMPARE(Recovered(strPath).value_or("(none)"), kProgram);
        }
        else
        {
            QCOMPARE(Text(), torn);
            QVERIFY(!m_pShell->Doc().IsModified());
        }
    }

    void stateEntriesAreTrustedWhenTheUsersOwn_data()
    {
        QTest::addColumn<unsigned>("nOwner");
        QTest::addColumn<unsigned>("nMode");
        QTest::addColumn<int>("nLinks");
        QTest::addColumn<bool>("bFolder");
        QTest::addColumn<EStateTrust>("eTrust");
        // The type bits of a mode; or-ing the permissions to them gives the value that stat()
        // would report.
        const unsigned kDir = S_IFDIR;
        const unsigned kFile = S_IFREG;
        QTest::newRow("own folder 0700") << 1000u << (kDir | 0700) << 2 << true << EStateTrust::own;
        // The user's own folder can simply be closed again, hence repairable. An own file that
        // others may write, further down, is foreign, because its content may already be someone
        // else's.
        QTest::newRow("own folder 0777") << 1000u << (kDir | 0777) << 2 << true << EStateTrust::repairable;
        QTest::newRow("own folder 0770") << 1000u << (kDir | 0770) << 2 << true << EStateTrust::repairable;
        QTest::newRow("another's folder 0700") << 1001u << (kDir | 0700) << 2 << true << EStateTrust::foreign;
        // Root gets no exception for the state folder itself: just an entry of the user asking,
        // here 1000, counts as own.
        QTest::newRow("root's folder, for a user") << 0u << (kDir | 0700) << 2 << true << EStateTrust::foreign;
        QTest::newRow("a file where a folder should be") << 1000u << (kFile | 0700) << 1 << true << EStateTrust::foreign;
        QTest::newRow("own file 0600") << 1000u << (kFile | 0600) << 1 << false << EStateTrust::own;
        // Others may read this file but not change it, which is enough for it to count as own.
        QTest::newRow("own file 0644") << 1000u << (kFile | 0644) << 1 << false << EStateTrust::own;
        QTest::newRow("own file others may write") << 1000u << (kFile | 0602) << 1 << false << EStateTrust::foreign;
        // A second link means that the same file is also reachable under a name somewhere else.
        QTest::newRow("own file with a second link") << 1000u << (kFile | 0600) << 2 << false << EStateTrust::foreign;
        QTest::newRow("another's file") << 1001u << (kFile | 0600) << 1 << false << EStateTrust::foreign;
        QTest::newRow("a FIFO") << 1000u << (unsigned(S_IFIFO) | 0600) << 1 << false << EStateTrust::foreign;
    }
    void stateEntriesAreTrustedWhenTheUsersOwn()
    {
        SKIP_WITHOUT(kWithoutOtherUsers);
        QFETCH(unsigned, nOwner);
        QFETCH(unsigned, nMode);
        QFETCH(int, nLinks);
        QFETCH(bool, bFolder);
        QFETCH(EStateTrust, eTrust);
        // The facts are filled in by hand, so the rule is tried without needing files of other
        // users.
        SStateEntryFacts facts;
        facts.nOwner = nOwner;
        facts.nMode = nMode;
        facts.nLinks = static_cast<quint64>(nLinks);
        // Both flags come from the mode, as for a real entry, while bFolder says what the caller
        // expects to find. The row with a file in a folder's place has them disagree.
        facts.bFolder = S_ISDIR(nMode);
        facts.bRegular = S_ISREG(nMode);
        QCOMPARE(StateEntryTrust(facts, 1000, bFolder), eTrust);
    }

    void stateBaseKeepsOthersFromSwappingTheFolder()
    {
        SKIP_WITHOUT(kWithoutOtherUsers);
        // Judges a folder with this owner and mode as the parent of the state folder, for user
        // 1000.
        const auto base = [](unsigned nOwner, unsigned nMode) {
            SStateEntryFacts facts;
            facts.nOwner = nOwner;
            facts.nMode = S_IFDIR | nMode;
            facts.bFolder = true;
            facts.bSticky = (nMode & 01000) != 0;     // S_ISVTX
            return IsSafeStateBase(facts, 1000);
        };
        // A base of the user's own or of root's will do, as long as others cannot write in it.
        QVERIFY(base(1000, 0755));
        QVERIFY(base(0, 0755));
        // This is how /tmp is set up: all may write, but the sticky bit lets just the owners
        // rename or delete their entries. Without the bit, on the next line, anyone could replace
        // the folder.
        QVERIFY(base(0, 01777));
        QVERIFY(!base(0, 0777));
        QVERIFY(!base(1000, 0777));
        // The owner of a folder can replace what is in it whatever its mode, so another user's
        // folder is refused even at 0755.
        QVERIFY(!base(1001, 0755));
    }

    void plantedFolderAndCopiesAreNotTrusted_data()
    {
        QTest::addColumn<bool>("bForeignFolder");
        QTest::newRow("another user's folder, open to all") << true;
        QTest::newRow("own folder open to all, another user's copy") << false;
    }
    void plantedFolderAndCopiesAreNotTrusted()
    {
        QFETCH(bool, bForeignFolder);
        SKIP_WITHOUT(kWithoutOtherUsers);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        const QByteArray path = Native(strPath);
        const QString strFolder = WorkFile(QStringLiteral("state/quorvel/recovery"));
        QVERIFY(QDir().mkpath(strFolder));
        const QByteArray folder = NativePathBytes(strFolder);
        // The copy is complete, with the right path and the right length of 10 bytes, so just its
        // owner, or its being a link, can be the reason to pass it over.
        const QByteArray copy = CRecoveryKeeper::RecoveryHeader(path, 10) + "; planted\n";
        // Named as an ended window's copy of prog.asm, owned by another user.
        const QByteArray plantedName = folder + '/' + QFileInfo(PathFromNative(RecoveryFile(strPath))).fileName().toUtf8();
        QVERIFY(ChangeMode(folder, 0777));
        QFile plantedFile(PathFromNative(plantedName));
        QVERIFY(plantedFile.open(QIODevice::WriteOnly));
        plantedFile.write(copy);
        plantedFile.close();
        // Giving a file away takes root's rights on POSIX, so this step fails for an ordinary
        // user.
        QVERIFY(GiveToUser(plantedName, 65534));
        // And a link to a copy of root's own, elsewhere.
        const QString strElsewhere = Write(QStringLiteral("elsewhere.recovery"), copy);
        // Puts "~link" in front of the ending, which gives a second name that still ends like a
        // copy's.
        QByteArray linkName = plantedName;
        linkName.insert(linkName.lastIndexOf(".recovery"), "~link");
        QVERIFY(QFile::link(strElsewhere, PathFromNative(linkName)));
        if (bForeignFolder)
            QVERIFY(GiveToUser(folder, 65534));

        // Yes is ready, so a planted copy that was offered would show in the text.
        QVERIFY(Restart({strPath}, {EPromptAnswer::Yes}));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        QCOMPARE(Text(), kProgram);
        // Passed over, but not deleted.
        QVERIFY(Exists(plantedName));
        // The user's own folder is closed again; another's is left alone.
        QCOMPARE(ModeOf(folder), bForeignFolder ? 0777u : 0700u);
        // The copy goes where it is safe.
        m_pShell->Type(QStringLiteral("x"));
        QVERIFY(Keeper().KeepNow());
        // The new copy goes into the first folder exactly when that folder is the user's own.
        // Otherwise it goes to the next place, below the home folder.
        QCOMPARE(Keeper().KeptFile().startsWith(folder), !bForeignFolder);
        if (bForeignFolder)
            QVERIFY(Keeper().KeptFile().startsWith(NativePathBytes(WorkFile(QStringLiteral("home/.local/state/quorvel/recovery/")))));
        // Using the next place is no failure, so there is no box about it.
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void copyThatCannotBeKeptIsToldOnceWithTheTrueReason_data()
    {
        QTest::addColumn<bool>("bHomeToo");
        QTest::newRow("state folder a file: kept in the next place") << false;
        QTest::newRow("no place can take it") << true;
    }
    void copyThatCannotBeKeptIsToldOnceWithTheTrueReason()
    {
        QFETCH(bool, bHomeToo);
        if (!bHomeToo)
            SKIP_WITHOUT(kWithoutFallbackStatePlaces);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        // A plain file where a folder is needed: no folder can be made below it, whatever the
        // user's rights.
        const QString strBlock = Write(QStringLiteral("a file"), "x");
        SetStateHome(strBlock);
        if (bHomeToo)
        {
            // The other places are put below the same file, so all of them fail for the same
            // reason.
            qputenv("HOME", NativePathBytes(strBlock + QStringLiteral("/home")));
            qputenv("XDG_RUNTIME_DIR", NativePathBytes(strBlock + QStringLiteral("/run")));
        }
        QVERIFY(Restart({strPath}));
        m_pShell->Type(QStringLiteral("x"));
        // True as long as one of the places could take the copy.
        QCOMPARE(Keeper().KeepNow(), !bHomeToo);
        if (!bHomeToo)
        {
            QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
            // The copy is somewhere unusual now, so the status bar says where; a box is left for
            // the case where nothing could be kept.
            QVERIFY(m_pShell->Frame().statusBar()->currentMessage().startsWith(
                QStringLiteral("Unsaved changes are kept in ") + WorkFile(QStringLiteral("home/.local/state/quorvel/recovery/"))));
            // And offered from there.
            m_pShell.reset();
            QVERIFY(Restart({strPath}, {EPromptAnswer::Yes}));
            QCOMPARE(Text(), "x" + kProgram);
            return;
        }
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Unsaved changes to prog.asm cannot be kept for recovery. "
                                                        "Save them to keep them safe.")});
        const QString strDetail = m_pShell->m_Prompts.m_Boxes[0].strDetail;
        // The detail begins with the first place tried and the system's reason.
        QVERIFY2(strDetail.startsWith(Shown(strBlock + QStringLiteral("/quorvel/recovery/")) + QStringLiteral(": Not a directory")),
                 qPrintable(strDetail));
        // Making a folder where the blocking file is would give "File exists", which does not tell
        // the user what is wrong.
        QVERIFY2(!strDetail.contains(QStringLiteral("File exists")), qPrintable(strDetail));
        // A line for each place tried.
        QCOMPARE(strDetail.count(QLatin1Char('\n')), StateFolderPlaces("recovery").size() - 1);
        // Once, not at every pause; said again after a copy could be kept.
        m_pShell->Type(QStringLiteral("y"));
        // The second attempt fails too, but the count of boxes stays at 1.
        QVERIFY(!Keeper().KeepNow());
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        // A place mended: the last one, or the only one.
        if (kWithoutFallbackStatePlaces)
            SetStateHome(WorkFile(QStringLiteral("state")));
        else
            qputenv("XDG_RUNTIME_DIR", NativePathBytes(WorkFile(QStringLiteral("runtime"))));
        // The edits are still in the window, so the next attempt succeeds with no further typing.
        QVERIFY(Keeper().KeepNow());
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
    }

    void endSignalWithNowhereToKeepTheTextAsksToSave()
    {
        SKIP_WITHOUT(kWithoutSignals);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        const QString strBlock = Write(QStringLiteral("a file"), "x");
        // Changes the places for the child alone; the test's own environment stays as init() left
        // it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), strBlock);
        environment.insert(QStringLiteral("HOME"), strBlock);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), strBlock);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildSwitch), strPath, QStringLiteral("typed ")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // The output arrives in pieces. The condition is evaluated again and again, and each time
        // adds what has come since to what was there.
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("typed\n"), 30000);
        QVERIFY(SendSignal(child.processId(), SIGTERM));
        // The save-changes question is asked (and cancelled by the script):
        // the program goes on, the edits with it.
        QByteArray errors;
        QTRY_VERIFY_WITH_TIMEOUT((errors += child.readAllStandardError()).contains("asking to save"), 30000);
        // Leaves the child time to end, in case it wrongly did so after the question. It must
        // still be running.
        QTest::qWait(300);
        QCOMPARE(child.state(), QProcess::Running);
        // The child goes on after the cancelled question, so the test has to end it.
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QVERIFY2(errors.contains("Not a directory"), errors.constData());
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
    }

    // What ends the program from outside: a signal on POSIX, the
    // session's end (log-off, shut-down) sent to its windows on Windows
    // (nSignal 0).
    void endSignalKeepsTheTextAndEndsWithoutAsking_data()
    {
        QTest::addColumn<int>("nSignal");
#ifndef _WIN32
        // These signals do not all exist on Windows, so the rows are left out there at compile
        // time.
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
#endif
        // The row is added just where a session's end can be sent to a process.
        if (!kWithoutSessionEnd)
            QTest::newRow("the session's end") << 0;
    }
    void endSignalKeepsTheTextAndEndsWithoutAsking()
    {
        QFETCH(int, nSignal);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        QProcess child;
        // The child inherits the environment set by init(), so its copy lands in the state folder
        // of this test, where Recovered() looks.
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildSwitch), strPath, QStringLiteral("typed ")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // Windows ends the child's lines with CR LF.
        QTRY_VERIFY_WITH_TIMEOUT(output.append(child.readAllStandardOutput()).replace("\r", "").contains("typed\n"), 30000);
        // Signal 0 stands for the row with the session's end.
        QVERIFY(nSignal != 0 ? SendSignal(child.processId(), nSignal) : EndSessionOf(child.processId()));
        QVERIFY(child.waitForFinished(30000));
        // A signal that was not caught would show as CrashExit. A normal exit with code 0 means
        // that the program handled it and left by its own way out.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // No save-changes prompt, nor any other box.
        QCOMPARE(output.append(child.readAllStandardOutput()).replace("\r", ""), QByteArray("typed\nboxes 0\n"));
        // The copy must be complete however soon after the typing the signal came. The file itself
        // must not have been saved.
        QCOMPARE(Recovered(strPath).value_or("(none)"), QByteArray("typed " + kProgram));
        QCOMPARE(CShellFixture::Read(strPath), kProgram);

        // The text left by the signal is offered at the next start like that of a crash.
        QVERIFY(Restart({strPath}, {EPromptAnswer::Yes}));
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        QCOMPARE(Text(), "typed " + kProgram);
    }

    void killedAfterAPauseTheTextIsKept()
    {
        // A crash runs nothing of the program: the text kept after the last
        // pause is what is left.
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildSwitch), strPath, QStringLiteral("kept ")});
        QVERIFY(child.waitForStarted());
        // Waits for the copy itself and not for "typed", since the pause must have passed before
        // the kill.
        QTRY_VERIFY_WITH_TIMEOUT(Exists(RecoveryFile(strPath)), 30000);
        // On POSIX this is SIGKILL, which a program can neither catch nor delay.
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(Recovered(strPath).value_or("(none)"), QByteArray("kept " + kProgram));
    }

    void programEndsOnASignalAndLeavesTheRecoveryFile_data()
    {
        QTest::addColumn<bool>("bRecovered");
        QTest::newRow("restore offer shown") << true;
        QTest::newRow("no unsaved text") << false;
    }
    void programEndsOnASignalAndLeavesTheRecoveryFile()
    {
        QFETCH(bool, bRecovered);
        SKIP_WITHOUT(kWithoutSignals);
        const QString strPath = Write(QStringLiteral("prog.asm"), kProgram);
        // The 2 is the length of "x\n". The copy has to be valid, or it would not be offered.
        const QByteArray recovery = CRecoveryKeeper::RecoveryHeader(Native(strPath), 2) + "x\n";
        if (bRecovered)
        {
            // The file closes at the end of this block, before the program starts and reads it.
            QFile file(PathFromNative(RecoveryFile(strPath)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(recovery);
        }
        QProcess program;
        // The program itself this time and not the child mode, whose scripted prompts would answer
        // the offer. Here the box stays open until the signal comes.
        program.start(QStringLiteral(QUORVEL_PROGRAM), {strPath});
        QVERIFY(program.waitForStarted());
        // A signal sent before the handlers are in place would simply kill the process, so the
        // test waits until they are.
        QTRY_VERIFY_WITH_TIMEOUT(CatchesEndSignals(program.processId()), 30000);
        // Time to reach the offer, which a signal must not answer.
        QTest::qWait(500);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(SendSignal(program.processId(), SIGTERM));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Being ended while the offer is open is not a No, which would have removed the copy: it
        // must still be there, byte for byte.
        if (bRecovered)
            QCOMPARE(CShellFixture::Read(PathFromNative(RecoveryFile(strPath))), recovery);
        else
            QVERIFY(!Exists(RecoveryFile(strPath)));
        QCOMPARE(CShellFixture::Read(strPath), kProgram);
    }
};

// Written out instead of QTEST_MAIN because the same executable also serves as the child process.
int main(int argc, char** argv)
{
    // Checked before a QApplication is made, as RunChild() makes its own. The exact count of
    // arguments ensures that argv[2] and argv[3] are there.
    if (argc == 4 && std::strcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QApplication application(argc, argv);
    RecoveryTest test;
    // The status is 0 when no test failed.
    return QTest::qExec(&test, argc, argv);
}

#include "RecoveryTest.moc"
