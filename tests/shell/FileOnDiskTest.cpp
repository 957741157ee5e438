// The document and the file on disk: names that are not UTF-8 (in the file
// name or in a folder's) opened, saved and translated as exactly that file;
// a file changed by another program is neither overwritten nor left
// unnoticed; devices, FIFOs and sockets are refused before anything is read.

#include "FileSituations.h"
#include "ShellFixture.h"
#include "platform/CommandIds.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Lets an answer travel through a data column: addColumn and QFETCH in
// activationOffersToReloadAChangedFile need the type known to Qt's meta-type system.
Q_DECLARE_METATYPE(EPromptAnswer)

namespace
{
// A program that assembles without errors. It also serves as the "change" where a test needs the
// same size as the file first opened.
const QByteArray kClean = "        .ORIG x3000\n        HALT\n        .END\n";
// Two rows of sixteen binary digits. The first reads as 3000 in hex, so the converted file begins
// with the bytes 30 00, just as the assembled kClean does after .ORIG x3000.
const QByteArray kRows = "0011000000000000\n0101000000100000\n";
// Unlike the other contents used here, so reading a file back shows whether the wrong one of two
// was written.
const QByteArray kDecoy = "a file whose name reads the same\n";
// The bytes a replacement character is made of in UTF-8.
const QByteArray kReplacement = "\xEF\xBF\xBD";

// Ends the test program when an open that should be refused at once is
// still running after ten seconds: a hang fails instead of stalling CI.
class CWatchdog
{
public:
    // The text is kept as a bare pointer and read by the thread, so it must outlive the object; a
    // string literal does.
    explicit CWatchdog(const char* pszWhat)
        : m_Thread([this, pszWhat] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              // The predicate is checked before waiting as well, so an open that ends before this
              // thread gets here is not missed. The result is false only when ten seconds pass
              // with m_bDone still unset.
              if (m_Done.wait_for(lock, std::chrono::seconds(10), [this] { return m_bDone; }))
                  return;
              std::fprintf(stderr, "FAIL: %s did not end within ten seconds\n", pszWhat);
              // The thread under test is still stuck inside its call, so the process ends without
              // running destructors or exit handlers.
              std::_Exit(2);
          })
    {
    }
    ~CWatchdog()
    {
        {
            // Set under the mutex: otherwise the notification could fall between the thread's
            // check of the flag and its sleep, and the join below would last until the ten seconds
            // are over.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bDone = true;
        }
        m_Done.notify_one();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_bDone = false;
    // Declared last, so the mutex, the condition and the flag are built before the thread starts
    // to use them.
    std::thread m_Thread;
};

} // namespace

// Tests script the prompts before an action, through m_Answers or m_FileNames, and read m_Boxes
// after it. The boxes add up during a test, so a second question shows as a size of 2, and a size
// that stays at 1 proves that nothing more was asked.
class FileOnDiskTest : public QObject
{
    Q_OBJECT

private:
    // Set by init() and emptied by cleanup(); the accessors below dereference it unchecked, so
    // they may be used only between the two.
    std::unique_ptr<CShellFixture> m_pShell;

    CLCDoc& Doc() const { return m_pShell->Doc(); }
    CScriptedPrompts& Prompts() const { return m_pShell->m_Prompts; }
    // In the system's own bytes and separators, so that paths built from it compare byte for byte
    // with GetNativePath().
    QByteArray Folder() const { return SystemForm(QFile::encodeName(m_pShell->m_Folder.path())); }
    // The name may hold a subfolder written with '/', as in "e3/p.asm"; SystemForm turns the
    // separators where the system has another one.
    QByteArray Native(const QByteArray& name) const { return SystemForm(Folder() + '/' + name); }

    QStringList BoxTexts() const
    {
        // Comparing the whole list checks the number, the order and the wording of the boxes at
        // once; an empty list proves that no box was shown.
        QStringList texts;
        for (const SMessageBox& box : Prompts().m_Boxes)
            texts << box.strText;
        return texts;
    }

    // The file at the native path, written with a time of its own, and
    // opened; its text, title and path checked.
    void OpenNative(const QByteArray& path, const QByteArray& bytes)
    {
        QVERIFY(WriteNative(path, bytes));
        // The time that later changes are measured against. 500 ns is five of Windows' 100 ns
        // steps, so it is kept there too.
        QVERIFY(SetModified(path, 1700000000, 500));
        QVERIFY(OpenDocumentFile(Doc(), path));
        QCOMPARE(Doc().GetNativePath(), path);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), bytes);
        // The title is the last part of the path alone: for a file "prog.asm" in a subfolder it is
        // "prog.asm", without the folder.
        QCOMPARE(Doc().GetTitle(), DisplayPath(path.mid(path.lastIndexOf(kSeparator) + 1)));
    }

    void AppendText(const QByteArray& text) const
    {
        // Sent as bytes with their length, so the text reaches the editor without a detour through
        // QString.
        m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, uintptr_t(text.size()), text.constData());
    }

    // Another window takes the focus, then the main window gets it back.
    void Reactivate()
    {
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        // Waits until the main window has really lost the focus; without that, giving it back
        // might cause no activation, and the test would check nothing.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_pShell->Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_pShell->Frame()));
        // The look at the disk runs once the activation is over.
        QTest::qWait(20);
    }

    // Another program writes the file: other bytes, and a time of its own.
    void ChangeOnDisk(const QByteArray& bytes, long nNanoseconds = 0)
    {
        QVERIFY(WriteNative(Doc().GetNativePath(), bytes));
        // By default the same second as in OpenNative and 0 instead of 500 ns, so a comparison of
        // whole seconds would not see the new time. The file is rewritten in place, not replaced
        // by another one.
        QVERIFY(SetModified(Doc().GetNativePath(), 1700000000, nNanoseconds));
    }

private slots:
    void init()
    {
        // Runs before every data row, so no row sees the document, the scripted answers or the
        // boxes of the one before.
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    // Names not UTF-8.

    void nameNotUtf8IsOpenedSavedAndTranslatedAsThatFile_data()
    {
        // An empty folder puts the file straight into the fixture's folder. Exactly one of folder
        // and name holds the byte E9 in a row; the test relies on this when it picks which of them
        // to respell for the decoy.
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("edit");
        QTest::addColumn<int>("nCommand");
        QTest::newRow("assemble, file name") << QByteArray() << QByteArray("lat\xE9.asm") << kClean
                                             << QByteArray("; saved\n") << int(ID_TRANSLATE_ASSEMBLE);
        // A hex escape swallows the hex digits that follow it, so the character after \xE9 must
        // not be 0-9 or a-f; here the "r" ends it.
        QTest::newRow("assemble, folder name") << QByteArray("d\xE9r") << QByteArray("prog.asm") << kClean
                                               << QByteArray("; saved\n") << int(ID_TRANSLATE_ASSEMBLE);
        // The edit is a third full row of sixteen digits, so the text still converts without
        // errors after it has been appended.
        QTest::newRow("convert, file name") << QByteArray() << QByteArray("lat\xE9.bin") << kRows
                                            << QByteArray("1111000000100101\n") << int(ID_TRANSLATE_CONVERT_BASE2);
        QTest::newRow("convert, folder name") << QByteArray("d\xE9r") << QByteArray("rows.bin") << kRows
                                              << QByteArray("1111000000100101\n") << int(ID_TRANSLATE_CONVERT_BASE2);
    }
    void nameNotUtf8IsOpenedSavedAndTranslatedAsThatFile()
    {
        SKIP_WITHOUT(kWithoutNamesNotUtf8);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, edit);
        QFETCH(int, nCommand);
        // Beside it, the name it reads as, spelt with a real U+FFFD: what a
        // path carried as a QString would reach instead.
        QByteArray decoyFolder = folder;
        // The conditional below yields the variable itself, not a copy, so replace() changes just
        // one of the two: "lat\xE9.asm" becomes "lat", EF BF BD, ".asm", while a plain "prog.asm"
        // stays the same for both files.
        QByteArray decoyName = name;
        (folder.isEmpty() ? decoyName : decoyFolder).replace("\xE9", kReplacement);
        // Both paths start in the same folder and part at the subfolder if the row has one,
        // otherwise at the file name.
        QByteArray base = Folder();
        QByteArray decoyBase = Folder();
        if (!folder.isEmpty())
        {
            base += '/' + folder;
            decoyBase += '/' + decoyFolder;
            QVERIFY(MakeFolder(base));
            QVERIFY(MakeFolder(decoyBase));
        }
        const QByteArray path = base + '/' + name;
        const QByteArray decoy = decoyBase + '/' + decoyName;
        QVERIFY(WriteNative(decoy, kDecoy));

        OpenNative(path, bytes);
        QCOMPARE(m_pShell->Frame().GetWindowText(), QStringLiteral("Quorvel - ") + DisplayPath(name));
        AppendText(edit);
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        // No box means that the save met neither an error nor the question about a file changed on
        // disk.
        QCOMPARE(BoxTexts(), QStringList());
        QCOMPARE(ReadNative(path), bytes + edit);
        QVERIFY(!Doc().IsModified());

        QVERIFY(m_pShell->Router().Execute(nCommand));
        QCOMPARE(BoxTexts(), QStringList());
        QCOMPARE(Doc().m_nErrors, 0);
        // Cuts the last extension off, as the translated file lies beside its source:
        // "lat\xE9.asm" leads to "lat\xE9.obj".
        const QByteArray stem = path.left(path.lastIndexOf('.'));
        // The length is given because the second byte is zero and would otherwise end the string
        // after one byte.
        QVERIFY(ReadNative(stem + ".obj").startsWith(QByteArray("\x30\x00", 2)));
        QCOMPARE(ReadNative(decoy), kDecoy);
        // "(missing)" is what ReadNative gives for a file it cannot open: nothing was translated
        // beside the decoy.
        QCOMPARE(ReadNative(decoy.left(decoy.lastIndexOf('.')) + ".obj"), QByteArray("(missing)"));
    }

    void nameChosenInADialogIsTheFileItStandsFor_data()
    {
        QTest::addColumn<QList<QByteArray>>("others");
        QTest::addColumn<bool>("bFound");
        QTest::newRow("only one name reads so") << QList<QByteArray>({QByteArray("lat\xE8.txt")}) << true;
        QTest::newRow("a name with U+FFFD reads the same")
            << QList<QByteArray>({QByteArray("lat") + kReplacement + ".asm"}) << false;
        // E8 and E9 both decode to U+FFFD, so the two names become the same string although their
        // bytes differ.
        QTest::newRow("another name not UTF-8 reads the same") << QList<QByteArray>({QByteArray("lat\xE8.asm")})
                                                               << false;
    }
    void nameChosenInADialogIsTheFileItStandsFor()
    {
        SKIP_WITHOUT(kWithoutNamesNotUtf8);
        QFETCH(QList<QByteArray>, others);
        QFETCH(bool, bFound);
        const QByteArray path = Native("lat\xE9.asm");
        QVERIFY(WriteNative(path, kClean));
        for (const QByteArray& other : others)
            QVERIFY(WriteNative(Native(other), kDecoy));
        // The dialog hands back the name as Qt reads it.
        Prompts().m_FileNames = {QFile::decodeName(path)};
        // The string from the dialog no longer holds the byte E9, so the file can be found only by
        // looking for a name that reads the same.
        QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        if (!bFound)
        {
            // Which of them was meant cannot be told: none is opened.
            QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Failed to open document.")}));
            // The failed open leaves the new, untitled document as it was.
            QCOMPARE(Doc().GetTitle(), QStringLiteral("Untitled"));
            return;
        }
        QCOMPARE(BoxTexts(), QStringList());
        QCOMPARE(Doc().GetNativePath(), path);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), kClean);

        // Save As onto another name that is not UTF-8, chosen in the dialog.
        const QByteArray target = Native("n\xE9w.asm");
        // The target is there beforehand, so that the decoded name has a file to stand for.
        QVERIFY(WriteNative(target, "old\n"));
        Prompts().m_FileNames = {QFile::decodeName(target)};
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE_AS));
        QCOMPARE(BoxTexts(), QStringList());
        QCOMPARE(ReadNative(target), kClean);
        QCOMPARE(Doc().GetNativePath(), target);
        // Only the row with "lat\xE8.txt" comes this far; its file must have survived both the
        // open and the Save As.
        QCOMPARE(ReadNative(Native(others[0])), kDecoy);
    }

    // Changes made by another program.

    void saveOverAFileChangedOnDiskAsksFirst_data()
    {
        // Each row leaves less to tell the change by: first size and time, then the time alone,
        // then only the fact that another file lies at the path.
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<bool>("bSameSize");
        QTest::addColumn<bool>("bReplace");
        QTest::newRow("written again") << QByteArray("; written by another program\n") << false << false;
        QTest::newRow("same size, only the time differs") << kClean << true << false;
        QTest::newRow("replaced by another file with the same size and time") << kClean << true << true;
    }
    void saveOverAFileChangedOnDiskAsksFirst()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, bSameSize);
        QFETCH(bool, bReplace);
        const QByteArray path = Native("prog.asm");
        OpenNative(path, kClean);
        if (bReplace)
        {
            // Renamed over it: another inode with the same size and time.
            const QByteArray other = Native("other");
            QVERIFY(WriteNative(other, change));
            // The same time as OpenNative gave the first file, so neither size nor time shows the
            // swap.
            QVERIFY(SetModified(other, 1700000000, 500));
            QVERIFY(RenameOver(other, path));
        }
        else
        {
            // Only the finest step apart when the size is the same.
            ChangeOnDisk(change, bSameSize ? 500 + kFileTimeStep : 0);
        }
        AppendText("; mine\n");
        // A single answer for two saves: the second one below must not need any.
        Prompts().m_Answers = {EPromptAnswer::Yes};
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("prog.asm has been changed by another program. Overwrite it?")}));
        const SMessageBox& box = Prompts().m_Boxes[0];
        QCOMPARE(box.eButtons, EPromptButtons::YesNo);
        // No is the default, so a hasty Enter does not destroy what the other program wrote.
        QCOMPARE(box.eDefault, std::optional<EPromptAnswer>(EPromptAnswer::No));
        // The file holds the editor's text alone; nothing of the other program's version is mixed
        // in.
        QCOMPARE(ReadNative(path), kClean + "; mine\n");
        QVERIFY(!Doc().IsModified());

        // What was saved is the file's version now: no second question.
        AppendText("; more\n");
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(Prompts().m_Boxes.size(), 1);
        QCOMPARE(ReadNative(path), kClean + "; mine\n; more\n");
    }

    void noAtTheOverwriteQuestionKeepsTheOtherProgramsBytes()
    {
        const QByteArray path = Native("prog.asm");
        OpenNative(path, kClean);
        ChangeOnDisk("theirs\n");
        AppendText("; mine\n");
        Prompts().m_Answers = {EPromptAnswer::No};
        // Called directly instead of through the router, since its result tells that the save was
        // declined.
        QVERIFY(!Doc().DoFileSave());
        QCOMPARE(Prompts().m_Boxes.size(), 1);
        QCOMPARE(ReadNative(path), QByteArray("theirs\n"));
        QVERIFY(Doc().IsModified());
        QVERIFY(m_pShell->Frame().GetWindowText().endsWith(QStringLiteral(" *")));
        // A translate command that must save first does not run either.
        Prompts().m_Answers = {EPromptAnswer::No};
        // Execute returns true even though the translation is called off, so the proof lies in the
        // empty message list and in the folder below.
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        QCOMPARE(Prompts().m_Boxes.size(), 2);
        QVERIFY(m_pShell->Messages().isEmpty());
        // Neither an .obj nor a temporary file was left beside the source.
        QCOMPARE(EntriesOf(Folder()), QList<QByteArray>({"prog.asm"}));
    }

    // The file removed and a link to another file put in its place: the
    // question names the file a Yes would write into.
    void saveAfterALinkWasSwappedInNamesWhereItLeads()
    {
        SKIP_WITHOUT(kWithoutSymbolicLinks);
        // The file lies one folder down, so the link's relative target "../victim.txt" is followed
        // from e3 and not from the working folder.
        QVERIFY(QDir(m_pShell->m_Folder.path()).mkdir(QStringLiteral("e3")));
        const QByteArray path = Native("e3/p.asm");
        const QByteArray victim = Native("victim.txt");
        QVERIFY(WriteNative(victim, "victim\n"));
        OpenNative(path, kClean);
        // A symbolic link cannot be made over an existing name, so the file has to go first.
        QVERIFY(QFile::remove(QFile::decodeName(path)));
        QVERIFY(MakeSymbolicLink("../victim.txt", path));
        AppendText("; mine\n");
        // One arg() fills both places of %1. The canonical path is expected because the test's
        // folder may itself be reached through a link.
        const QString strExpected = QStringLiteral("p.asm has been changed by another program: it now leads to %1. "
                                                   "Overwrite %1?")
                                        .arg(QFileInfo(QFile::decodeName(victim)).canonicalFilePath());
        Prompts().m_Answers = {EPromptAnswer::No};
        QVERIFY(!Doc().DoFileSave());
        QCOMPARE(BoxTexts(), QStringList({strExpected}));
        QCOMPARE(ReadNative(victim), QByteArray("victim\n"));
        QVERIFY(Doc().IsModified());
    }

    // The same swap seen on coming back to the window: the reload question
    // names the file a Yes would load, and No keeps the text.
    void activationAfterALinkWasSwappedInNamesWhereItLeads()
    {
        SKIP_WITHOUT(kWithoutSymbolicLinks);
        QVERIFY(QDir(m_pShell->m_Folder.path()).mkdir(QStringLiteral("e3")));
        const QByteArray path = Native("e3/p.asm");
        const QByteArray victim = Native("victim.txt");
        QVERIFY(WriteNative(victim, "victim\n"));
        OpenNative(path, kClean);
        QVERIFY(QFile::remove(QFile::decodeName(path)));
        QVERIFY(MakeSymbolicLink("../victim.txt", path));
        const QString strExpected = QStringLiteral("p.asm has been changed by another program: it now leads to %1. "
                                                   "Load %1?")
                                        .arg(QFileInfo(QFile::decodeName(victim)).canonicalFilePath());
        Prompts().m_Answers = {EPromptAnswer::No};
        Reactivate();
        QCOMPARE(BoxTexts(), QStringList({strExpected}));
        // The text is unmodified here, and still the default is No; an ordinary change to an
        // unmodified file offers Yes, as activationOffersToReloadAChangedFile checks.
        QCOMPARE(Prompts().m_Boxes[0].eDefault, EPromptAnswer::No);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), kClean);
        // Save still asks before writing through the link.
        AppendText("; mine\n");
        Prompts().m_Answers = {EPromptAnswer::No};
        QVERIFY(!Doc().DoFileSave());
        QCOMPARE(ReadNative(victim), QByteArray("victim\n"));
    }

    void unchangedFileIsSavedWithoutAQuestion()
    {
        const QByteArray path = Native("prog.asm");
        OpenNative(path, kClean);
        // Read by another program: the access time changes, nothing else.
        QCOMPARE(ReadNative(path), kClean);
        // Two rounds: the second shows that a save of our own is not taken for another program's
        // change.
        for (int i = 0; i < 2; ++i)
        {
            AppendText("; mine\n");
            QVERIFY(Doc().DoFileSave());
        }
        QCOMPARE(BoxTexts(), QStringList());
        QCOMPARE(ReadNative(path), kClean + "; mine\n; mine\n");
    }

    void activationOffersToReloadAChangedFile_data()
    {
        QTest::addColumn<bool>("bModified");
        QTest::addColumn<EPromptAnswer>("eAnswer");
        QTest::newRow("unmodified, yes") << false << EPromptAnswer::Yes;
        QTest::newRow("unmodified, no") << false << EPromptAnswer::No;
        QTest::newRow("modified, yes") << true << EPromptAnswer::Yes;
        QTest::newRow("modified, no") << true << EPromptAnswer::No;
    }
    void activationOffersToReloadAChangedFile()
    {
        QFETCH(bool, bModified);
        QFETCH(EPromptAnswer, eAnswer);
        const QByteArray path = Native("prog.asm");
        OpenNative(path, kClean);
        if (bModified)
            AppendText("; mine\n");
        // Taken after the edit, so that a No can be checked to keep unsaved text as well.
        const QByteArray before = m_pShell->Edit().GetTextBytes();
        ChangeOnDisk("theirs\n");
        Prompts().m_Answers = {eAnswer};
        Reactivate();
        QCOMPARE(Prompts().m_Boxes.size(), 1);
        const SMessageBox& box = Prompts().m_Boxes[0];
        QVERIFY2(box.strText.startsWith(QStringLiteral("prog.asm has been changed by another program. Reload it?")),
                 qPrintable(box.strText));
        // The warning about lost text belongs to the question only when there is unsaved text to
        // lose.
        QCOMPARE(box.strText.contains(QStringLiteral("lost")), bModified);
        QCOMPARE(box.eButtons, EPromptButtons::YesNo);
        // The default follows what a reload would cost: Yes when nothing is lost by it, No when
        // edits would go.
        QCOMPARE(box.eDefault, std::optional<EPromptAnswer>(bModified ? EPromptAnswer::No : EPromptAnswer::Yes));
        if (eAnswer == EPromptAnswer::Yes)
        {
            QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("theirs\n"));
            QVERIFY(!Doc().IsModified());
            QCOMPARE(Doc().GetNativePath(), path);
        }
        else
        {
            QCOMPARE(m_pShell->Edit().GetTextBytes(), before);
            QCOMPARE(Doc().IsModified(), bModified);
        }
        // Asked once for a change; a further change is asked about again.
        Reactivate();
        QCOMPARE(Prompts().m_Boxes.size(), 1);
        // The bytes grow from 7 to 13, so the change shows by its size even on Windows, where 7 ns
        // is less than one time step and the time stays as it was.
        ChangeOnDisk("theirs again\n", 7);
        Reactivate();
        QCOMPARE(Prompts().m_Boxes.size(), 2);
    }

    // A byte that is not UTF-8 reads the same in the title and in every
    // question: as the message list's box, written "[xE9]"; a real U+FFFD
    // in a name stays itself.
    void byteNotUtf8IsSpeltOneWayInTheCaptionAndTheQuestions_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("strShown");
        // Only these two rows need names that are not UTF-8, so they are left out one by one
        // instead of skipping the whole test.
        if (!kWithoutNamesNotUtf8)
        {
            QTest::newRow("Latin-1 byte") << QByteArray("pr\xE9g.asm") << QStringLiteral("pr[xE9]g.asm");
            // E2 82 is the start of a three-byte sequence that is never finished; each of its
            // bytes gets a box of its own.
            QTest::newRow("cut sequence") << QByteArray("a\xE2\x82.asm") << QStringLiteral("a[xE2][x82].asm");
        }
        // EF BF BD is valid UTF-8, so this name runs on every system and must show the character
        // itself, not boxes.
        QTest::newRow("real U+FFFD") << QByteArray("r" + kReplacement + ".asm") << QStringLiteral("r\uFFFD.asm");
    }
    void byteNotUtf8IsSpeltOneWayInTheCaptionAndTheQuestions()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, strShown);
        OpenNative(Native(name), kClean);
        QCOMPARE(m_pShell->Frame().GetWindowText(), QStringLiteral("Quorvel - ") + strShown);
        ChangeOnDisk("theirs\n");
        Prompts().m_Answers = {EPromptAnswer::No};
        Reactivate();
        QCOMPARE(Prompts().m_Boxes.size(), 1);
        QVERIFY2(Prompts().m_Boxes[0].strText.startsWith(strShown + QStringLiteral(" has been changed")),
                 qPrintable(Prompts().m_Boxes[0].strText));
        AppendText("; mine\n");
        Prompts().m_Answers = {EPromptAnswer::No};
        // A new document asks about the unsaved line, which brings the name into a question of
        // another kind.
        QVERIFY(m_pShell->Router().Execute(ID_FILE_NEW));
        QCOMPARE(Prompts().m_Boxes.size(), 2);
        QCOMPARE(Prompts().m_Boxes[1].strText, QStringLiteral("Save changes to %1?").arg(strShown));
    }

    void activationSaysTheFileIsGoneOrAFolderNow_data()
    {
        QTest::addColumn<bool>("bFolder");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by a folder") << true;
    }
    void activationSaysTheFileIsGoneOrAFolderNow()
    {
        QFETCH(bool, bFolder);
        const QByteArray path = Native("prog.asm");
        OpenNative(path, kClean);
        QVERIFY(QFile::remove(QFile::decodeName(path)));
        if (bFolder)
            QVERIFY(QDir().mkdir(QFile::decodeName(path)));
        Reactivate();
        // The advice differs because a save cannot write to a path that is now a folder, while a
        // deleted file can simply be written again.
        QCOMPARE(BoxTexts(), QStringList{bFolder ? QStringLiteral("prog.asm has been replaced by a folder by another program. "
                                                                   "Your text is still here: save it under another name to keep it.")
                                                 : QStringLiteral("prog.asm has been deleted or moved by another program. "
                                                                   "Your text is still here: save it to keep it.")});
        QCOMPARE(Prompts().m_Boxes[0].eButtons, EPromptButtons::Ok);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), kClean);
        // Said once; a file back in its place is a change to reload again.
        Reactivate();
        QCOMPARE(Prompts().m_Boxes.size(), 1);
        // The folder has to go before ChangeOnDisk, which cannot open a folder for writing.
        if (bFolder)
            QVERIFY(QDir().rmdir(QFile::decodeName(path)));
        ChangeOnDisk("theirs\n");
        Reactivate();
        QCOMPARE(Prompts().m_Boxes.size(), 2);
        QVERIFY(Prompts().m_Boxes[1].strText.startsWith(QStringLiteral("prog.asm has been changed by another program. Reload it?")));
    }

    void activationWithTheFileUnchangedAsksNothing()
    {
        OpenNative(Native("prog.asm"), kClean);
        AppendText("; mine\n");
        // The save gives the file a new time and size; coming back to the window must not take
        // them for another program's work.
        QVERIFY(Doc().DoFileSave());
        Reactivate();
        QCOMPARE(BoxTexts(), QStringList());
    }

    // Files that are not regular files.

    void deviceFifoAndSocketAreRefusedAtOnce_data()
    {
        // Devices stand with their full path. "fifo" and "socket" are bare names, which the test
        // makes in its own folder and then turns into full paths.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("strReason");
        QTest::newRow("/dev/zero") << QByteArray("/dev/zero") << QStringLiteral("not a regular file (a character device)");
        QTest::newRow("/dev/urandom") << QByteArray("/dev/urandom") << QStringLiteral("not a regular file (a character device)");
        QTest::newRow("FIFO") << QByteArray("fifo") << QStringLiteral("not a regular file (a FIFO)");
        QTest::newRow("socket") << QByteArray("socket") << QStringLiteral("not a regular file (a socket)");
    }
    void deviceFifoAndSocketAreRefusedAtOnce()
    {
        SKIP_WITHOUT(kWithoutDevicePaths);
        QFETCH(QByteArray, path);
        QFETCH(QString, strReason);
        // A document is open beforehand, so the checks at the end can show that a refusal leaves
        // its path and text alone.
        OpenNative(Native("before.asm"), kClean);
        // Declared out here so that the socket stays open while the document tries to open its
        // path.
        std::unique_ptr<CBoundSocket> pSocket;
        if (path == "fifo")
        {
            path = Native(path);
            QVERIFY(MakeFifo(path));
        }
        else if (path == "socket")
        {
            // A socket's path must be short: bound in the working folder.
            const QString strWorking = QDir::currentPath();
            QVERIFY(QDir::setCurrent(m_pShell->m_Folder.path()));
            pSocket.reset(new CBoundSocket(path));
            // Restored before IsBound() is checked, as a failing check returns at once and would
            // leave the program in the test's folder.
            QDir::setCurrent(strWorking);
            QVERIFY(pSocket->IsBound());
            path = Native(path);
        }
        bool bOpened;
        {
            // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so a
            // missing refusal would hang here. The inner scope stops the watchdog before the
            // checks below.
            CWatchdog watchdog("opening a file that is not a regular file");
            bOpened = OpenDocumentFile(Doc(), path);
        }
        QVERIFY(!bOpened);
        QCOMPARE(BoxTexts(), QStringList({QStringLiteral("Failed to open document.")}));
        QCOMPARE(Prompts().m_Boxes[0].strDetail, QFile::decodeName(path) + QStringLiteral(": ") + strReason);
        QCOMPARE(Doc().GetNativePath(), Native("before.asm"));
        QCOMPARE(m_pShell->Edit().GetTextBytes(), kClean);
        QVERIFY(!Doc().IsModified());
    }
};

// Makes the application object and runs the slots. The .moc file comes after it because a class
// with Q_OBJECT in a .cpp file needs its generated code included there.
QTEST_MAIN(FileOnDiskTest)
#include "FileOnDiskTest.moc"
