// The main frame: the splitter's share of the height, the status bar's
// message and indicator panes, the toolbar, the accelerators, the menu
// prompts, the About box, the caption, the command line and its print
// switches, and that the program keeps no settings.

#include "ShellFixture.h"
#include "platform/CommandIds.h"
#include "platform/CommandLine.h"
#include "platform/EditPrinter.h"
#include "platform/FindReplaceDialog.h"
#include "shell/HelpWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QTreeView>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSplitterHandle>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <cmath>

#ifdef _WIN32
#include <QSet>
#include <QSettings>
#include <windows.h>
// The program's own MessageBox and GetWindowText, not the system's macros.
#undef MessageBox
#undef GetWindowText
#endif

// Runs a whole program shell inside Qt Test and checks it from outside, through real key, mouse
// and window events. Before each test and each data row init() builds a new CShellFixture, and
// cleanup() destroys it again, so a test starts from a shell without earlier edits. The fixture's
// scripted prompts record the boxes and dialogs that commands ask for; a few tests use a real
// CDialogPrompts instead, and since that call blocks, a timer started beforehand finds the dialog
// and closes it. main() points the home folder at a temporary one before Qt starts, and the last
// test slot inspects that folder, which covers the earlier slots too because Qt Test runs slots in
// the order of their declaration.
Q_DECLARE_METATYPE(ECommandId)
Q_DECLARE_METATYPE(SCommandLineInfo::EShellCommand)

namespace
{
// Tests count on the byte offsets in this text: ".ORIG" takes bytes 8 to 13, and the two full
// stops stand at 8 and 41. A change here must be carried into the SetSel(8, 13) and remove(8, 5)
// calls.
const QByteArray kProgram = "        .ORIG x3000\n        HALT\n        .END\n";

// The pane that has the keys when an accelerator is pressed.
enum class EPane { Editor, MessageList };

// Counts the windows shown while it exists.
class CShownWindows : public QObject
{
public:
    // A filter on the application object sees the events of all its objects, so windows created
    // later are counted as well. The QApplication must exist by then.
    CShownWindows() { qApp->installEventFilter(this); }
    ~CShownWindows() override { qApp->removeEventFilter(this); }
    // Counts Show events, so one window shown twice counts as two.
    int m_nShown = 0;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        // Child widgets and QWindow objects get Show events too. The isWidgetType() test has to
        // come before the cast, and isWindow() leaves out the children.
        if (pEvent->type() == QEvent::Show && pObject->isWidgetType() && static_cast<QWidget*>(pObject)->isWindow())
            ++m_nShown;
        // False hands the event on, so counting changes nothing about how the window is shown.
        return false;
    }
};

// Every file and folder under the folder, as paths relative to it.
QStringList EntriesUnder(const QString& strFolder)
{
    // An empty list means the folder holds nothing at all, which is what the settings test asks
    // for.
    QStringList entries;
    // Without Hidden, names with a leading dot such as .config would be missed on POSIX systems,
    // and those are where settings go.
    QDirIterator it(strFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(strFolder).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting makes two listings of the same content equal.
    entries.sort();
    return entries;
}

// Waits for a real modal dialog of type T, lets look() see it once it is
// up, then closes it, as a user who changes their mind does.
template <class T>
std::unique_ptr<QTimer> CloseWhenShown(const std::function<void(T&)>& look)
{
    // The caller must keep the returned timer until the dialog call has come back. Destroying it
    // earlier stops the polling, and the modal dialog would then stay open and block the test.
    auto pPoll = std::make_unique<QTimer>();
    // The lambda holds the plain pointer because the unique_ptr itself is handed to the caller,
    // and a copy of look because it runs after this function has returned. The connection ends
    // with the timer.
    QObject::connect(pPoll.get(), &QTimer::timeout, [pPoll = pPoll.get(), look] {
        // No modal widget yet, or one of another type, gives null here and the polling goes on.
        if (auto* pDialog = qobject_cast<T*>(QApplication::activeModalWidget()))
        {
            // Stopped before look() runs: look() may run an event loop of its own, as QTRY_VERIFY
            // does, and a second tick would then enter it again.
            pPoll->stop();
            look(*pDialog);
            // Ends the dialog's exec() as cancelled, so the blocked call in the test returns.
            pDialog->reject();
        }
    });
    // The ticks are delivered by the modal dialog's own event loop while the test is blocked in
    // the call that opened it.
    pPoll->start(10);
    return pPoll;
}

// Opens the real file dialog and gets past its blocking call by having it rejected. The callers
// expect an empty result, as for a dialog the user cancelled.
std::optional<QString> ShowRealFileDialog(CDialogPrompts& prompts, QWidget* pOwner, const SFileDialog& request,
                                          const std::function<void(QFileDialog&)>& look)
{
    // Must be started before the next line, which does not return until the dialog is closed. The
    // variable keeps the timer alive for that long.
    const std::unique_ptr<QTimer> pClose = CloseWhenShown(look);
    return prompts.FileDialog(pOwner, request);
}

#ifdef _WIN32
// Waits for the system's dialog of the title, notes that it came, then
// closes it as its Cancel button does.
std::unique_ptr<QTimer> CancelSystemDialogWhenShown(const QString& strTitle, bool& bShown)
{
    // Counterpart of CloseWhenShown() for a dialog that is no Qt widget and so does not turn up as
    // the active modal widget. It is found by its window title instead.
    auto pPoll = std::make_unique<QTimer>();
    // bShown is held by reference, so the caller's variable has to outlive the timer.
    QObject::connect(pPoll.get(), &QTimer::timeout, [pPoll = pPoll.get(), strTitle, &bShown] {
        const std::wstring strWide = strTitle.toStdWString();
        // "#32770" is the window class Windows gives its dialog boxes. Together with the title it
        // keeps other windows of the same name from matching.
        if (HWND hDialog = FindWindowW(L"#32770", strWide.c_str()))
        {
            pPoll->stop();
            bShown = true;
            // Posted rather than sent, so this callback returns first and the dialog handles the
            // command in its own message loop.
            PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    pPoll->start(10);
    return pPoll;
}

// Where settings would go on Windows: the user's keys in the registry and
// files in the user's local and roaming application data, each key with
// its value, each file by its path. Their Microsoft folders are the
// system's (Wine links some to the Unix home), and quorvel's recovery and
// in-place folders hold the program's state, which is no setting.
QStringList WindowsSettingsStores()
{
    // Called once before and once after a session; the difference between the two lists is what
    // the session changed.
    QStringList entries;
    QSettings registry(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
    // allKeys() also goes down into subkeys. With the value in the entry, a changed value shows up
    // just as a new key does.
    for (const QString& strKey : registry.allKeys())
        entries << QStringLiteral("HKCU\\Software\\") + strKey + QLatin1Char('=') + registry.value(strKey).toString();
    for (const char* pszFolder : {"LOCALAPPDATA", "APPDATA"})
    {
        // True for an unset variable as well. An empty path would make QDir list the current
        // folder.
        if (qEnvironmentVariableIsEmpty(pszFolder))
            continue;
        const QDir folder(qEnvironmentVariable(pszFolder));
        for (const QString& strTop : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        {
            if (strTop.compare(QLatin1String("Microsoft"), Qt::CaseInsensitive) == 0)
                continue;
            QStringList below = EntriesUnder(folder.filePath(strTop));
            // The empty entry stands for the top item itself, since EntriesUnder() lists just what
            // is below it. Without it a new, still empty folder or a single file would go
            // unnoticed.
            below.prepend(QString());
            for (const QString& strEntry : below)
            {
                const QString strPath = strEntry.isEmpty() ? strTop : strTop + QLatin1Char('/') + strEntry;
                // Lower case because Windows paths ignore case. The added slash makes a folder
                // match its own prefix: "quorvel/recovery" becomes "quorvel/recovery/" and is left
                // out, while "quorvel/recovery2" is not.
                const QString strBelow = strPath.toLower() + QLatin1Char('/');
                // The first comparison leaves out the quorvel folder itself but not its content,
                // so a file such as quorvel/settings.ini would still be listed.
                if (strBelow == QLatin1String("quorvel/") || strBelow.startsWith(QLatin1String("quorvel/recovery/")) ||
                    strBelow.startsWith(QLatin1String("quorvel/in-place/")))
                    continue;
                entries << QString::fromLatin1(pszFolder) + QLatin1Char('/') + strPath;
            }
        }
    }
    return entries;
}
#endif

// Half an inch, in points.
constexpr double kHalfInchPoints = 36.0;

// The nearest whole pixel, halves upward.
int Scaled(int nPaneHeight, int nOldHeight, int nNewHeight)
{
    // Computed in double so that the fraction survives to be rounded: 201 of 402 at a new height
    // of 403 is 201.5 and gives 202, while 100 of 300 at 301 is 100.33 and gives 100. nOldHeight
    // must not be 0.
    return static_cast<int>(std::floor(static_cast<double>(nPaneHeight) * nNewHeight / nOldHeight + 0.5));
}
} // namespace

// One object serves the whole run, so anything kept between tests would leak from one into the
// next. Of its two members just the fixture changes, and init() and cleanup() see to that.
class MainFrameTest : public QObject
{
    Q_OBJECT

public:
    explicit MainFrameTest(const QString& strHome) : m_strHome(strHome) {}

private:
    // Null between cleanup() and the next init(). The last test also resets it early, to look at
    // what is left after the shell has gone.
    std::unique_ptr<CShellFixture> m_pShell;
    // The temporary home folder made by main(). Nothing may be found below it at the end of the
    // run.
    const QString m_strHome;

    // Asked of the fixture each time and not stored, because the frame goes away with the fixture
    // after each test.
    CMainFrame& Frame() const { return m_pShell->Frame(); }
    CVIRuviView& Edit() const { return m_pShell->Edit(); }
    // The same name that StartWithProgram() writes, so the checks on the saved file and on the
    // messages refer to the program opened there.
    QString ProgramPath() const { return m_pShell->File(QStringLiteral("prog.asm")); }

    void StartWithProgram()
    {
        // Start() gets the written file as its one argument, so the program comes in by way of the
        // command line.
        QVERIFY(m_pShell->Start({m_pShell->Write(QStringLiteral("prog.asm"), kProgram)}));
    }

    QString PaneText(int nID) const
    {
        const QLabel* pPane = Frame().Pane(nID);
        // A pane that does not exist gives its own text, because an empty string is a valid result
        // that several tests expect.
        return pPane != nullptr ? pPane->text() : QStringLiteral("(no pane)");
    }

    QList<QToolButton*> ToolButtons() const
    {
        QList<QToolButton*> buttons;
        // Separators are left out, but an action whose widget is no QToolButton leaves a null
        // entry, which callers have to allow for.
        for (QAction* pAction : Frame().ToolBar().actions())
            if (!pAction->isSeparator())
                buttons << qobject_cast<QToolButton*>(Frame().ToolBar().widgetForAction(pAction));
        return buttons;
    }

    // Finds a button by its whole tooltip and returns null when there is none, so callers check
    // the pointer first.
    QToolButton* ToolButton(const QString& strTooltip) const
    {
        for (QToolButton* pButton : ToolButtons())
            if (pButton != nullptr && pButton->toolTip() == strTooltip)
                return pButton;
        return nullptr;
    }

    // Searches the menus of the menu bar but not their submenus, and compares the raw text with
    // its & marks and the key after the tab. ppMenu is written only on success and must not be
    // null.
    QAction* MenuItem(const QString& strText, QMenu** ppMenu) const
    {
        // A title without a menu of its own is passed over.
        for (const QAction* pTitle : Frame().menuBar()->actions())
            if (QMenu* pMenu = pTitle->menu())
                for (QAction* pAction : pMenu->actions())
                    if (pAction->text() == strText)
                    {
                        *ppMenu = pMenu;
                        return pAction;
                    }
        return nullptr;
    }

    // Opens the menu as a click on its title does.
    void OpenFromTheMenuBar(QMenu* pMenu) const
    {
        // actionGeometry() is in the menu bar's own coordinates, and so the click is sent to the
        // menu bar.
        QMenuBar* pMenuBar = Frame().menuBar();
        QTest::mouseClick(pMenuBar, Qt::LeftButton, Qt::NoModifier,
                          pMenuBar->actionGeometry(pMenu->menuAction()).center());
        // Callers go on to move the mouse over the menu's items, which needs the popup to be on
        // screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(pMenu));
    }

    // Drags the splitter bar by nBy pixels, downwards for a positive nBy.
    void DragSplitterBar(int nBy) const
    {
        // Handle 0 of a QSplitter lies before the first pane and is hidden. Handle 1 is the bar
        // between the editor and the message list.
        QSplitterHandle* pHandle = Frame().Splitter().handle(1);
        const QPoint from = pHandle->rect().center();
        const QPoint to = from + QPoint(0, nBy);
        QTest::mousePress(pHandle, Qt::LeftButton, Qt::NoModifier, from);
        // Built by hand so that it says the left button is held: a splitter handle ignores moves
        // without it. The changed button is NoButton, as in a real move event.
        QMouseEvent move(QEvent::MouseMove, to, pHandle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pHandle, &move);
        QTest::mouseRelease(pHandle, Qt::LeftButton, Qt::NoModifier, to);
    }

    // A right-click on the editor's text, and the menu event the window
    // system sends with it; the menu it opens is the active popup.
    void RightClickEditor() const
    {
        // In a scroll area the viewport receives the mouse events, not the outer widget.
        QWidget* pViewport = Edit().viewport();
        const QPoint point(40, 5);
        QTest::mouseClick(pViewport, Qt::RightButton, Qt::NoModifier, point);
        // The event needs the global position too, for a context menu is placed in screen
        // coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, pViewport->mapToGlobal(point));
        QApplication::sendEvent(pViewport, &event);
    }

    void ResizeFrame(const QSize& size) const
    {
        Frame().resize(size);
        // A window system may carry out a resize later, so the size is waited for and not assumed.
        QTRY_COMPARE(Frame().size(), size);
        // Lets the layout events that follow the resize run, as callers read the pane heights
        // straight afterwards.
        QCoreApplication::processEvents();
    }

    // A byte position, and the lower end of the selection whichever way it was made.
    long SelectionStart() const { return Edit().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART); }

    // Puts the program where the command, given by its key, has an effect to see.
    void ArrangeFor(ECommandId nID)
    {
        // Set for all commands, so Paste has something to insert. Copy and Cut empty the clipboard
        // again below.
        QApplication::clipboard()->setText(QStringLiteral("; pasted\n"));
        switch (nID)
        {
        case ID_EDIT_COPY:
        case ID_EDIT_CUT:
            // With the clipboard emptied, ".ORIG" can get there only through the command under
            // test.
            QApplication::clipboard()->clear();
            Edit().SetSel(8, 13);    // ".ORIG"
            break;
        case ID_EDIT_UNDO:
        case ID_FILE_NEW:
        case ID_FILE_SAVE:
            // One typed letter serves three commands: Undo has an edit to take back, New has to
            // ask about unsaved changes, and Save has something new to write.
            m_pShell->Type(QStringLiteral("x"));
            break;
        // F3 repeats an earlier search, so one is carried out first. It stops at the full stop at
        // byte 8, and the key under test must then move on to the one at byte 41.
        case ID_EDIT_REPEAT:
            QVERIFY(m_pShell->Router().Execute(ID_EDIT_FIND));
            Edit().FindReplaceDialog()->SetFindString(QStringLiteral("."));
            // Sends the dialog's own signal, so the view searches without a click on the button.
            emit Edit().FindReplaceDialog()->findNext();
            QCOMPARE(SelectionStart(), kProgram.indexOf('.'));
            // The find dialog took the activation. Accelerators belong to the active window, so
            // the frame must be active again before the key is pressed.
            Frame().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&Frame()));
            break;
        // The remaining commands show their effect on the freshly opened program without
        // preparation.
        default:
            break;
        }
    }

    // What the command did, seen from outside.
    void VerifyEffectOf(ECommandId nID, EPane ePane) const
    {
        const CScriptedPrompts& prompts = m_pShell->m_Prompts;
        // Absolute, because the messages are compared with the full path of the program.
        const QString strPath = QFileInfo(ProgramPath()).absoluteFilePath();
        switch (nID)
        {
        case ID_EDIT_COPY:
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(".ORIG"));
            // Copy must leave the text as it was; this is what tells it from Cut.
            QCOMPARE(Edit().GetTextBytes(), kProgram);
            break;
        case ID_EDIT_CUT:
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(".ORIG"));
            // The five bytes from offset 8 are ".ORIG". remove() works on a copy, so kProgram
            // stays whole for later tests.
            QCOMPARE(Edit().GetTextBytes(), QByteArray(kProgram).remove(8, 5));
            break;
        case ID_EDIT_PASTE:
            // The caret stands at the start of a freshly opened file, so the clipboard text comes
            // before the program.
            QCOMPARE(Edit().GetTextBytes(), "; pasted\n" + kProgram);
            break;
        case ID_EDIT_UNDO:
            // The letter typed in ArrangeFor() must be gone again.
            QCOMPARE(Edit().GetTextBytes(), kProgram);
            break;
        case ID_EDIT_FIND:
        case ID_EDIT_REPLACE:
            // Both commands use the same dialog class, so IsReplace() has to tell which form was
            // opened.
            QVERIFY(Edit().FindReplaceDialog() != nullptr);
            QVERIFY(Edit().FindReplaceDialog()->isVisible());
            QCOMPARE(Edit().FindReplaceDialog()->IsReplace(), nID == ID_EDIT_REPLACE);
            break;
        case ID_EDIT_REPEAT:
            // The inner indexOf() gives 8, the outer one starts at 9 and gives 41. Staying at 8
            // would mean that the search was not repeated.
            QCOMPARE(SelectionStart(), kProgram.indexOf('.', kProgram.indexOf('.') + 1));
            break;
        case ID_FILE_NEW:
            // The typed letter makes the document modified, so New has to ask before it drops the
            // text. The scripted prompts keep the box for inspection.
            QCOMPARE(prompts.m_Boxes.size(), 1);
            QCOMPARE(prompts.m_Boxes[0].strText, QStringLiteral("Save changes to prog.asm?"));
            break;
        case ID_FILE_OPEN:
            QCOMPARE(prompts.m_Dialogs.size(), 1);
            QCOMPARE(prompts.m_Dialogs[0].strTitle, QStringLiteral("Open"));
            break;
        case ID_FILE_PRINT:
            QCOMPARE(prompts.m_nPrintDialogs, 1);
            break;
        case ID_FILE_SAVE:
            // Reads the file back from disk, so the check does not depend on what the editor
            // believes it saved.
            QCOMPARE(CShellFixture::Read(ProgramPath()), "x" + kProgram);
            QVERIFY(!m_pShell->Doc().IsModified());
            break;
        case ID_HELP_FINDER:
            QVERIFY(Frame().HelpWindow() != nullptr);
            QVERIFY(Frame().HelpWindow()->isVisible());
            break;
        case ID_TRANSLATE_CONVERT_BASE2:
        case ID_TRANSLATE_CONVERT_BASE16:
        case ID_TRANSLATE_ASSEMBLE:
        {
            // The path as the system writes it (C:\work\prog.asm on Windows).
            const QString strShown = QDir::toNativeSeparators(strPath);
            const QString strFirst = nID == ID_TRANSLATE_ASSEMBLE ? "Assembling " + strShown + "..."
                                     : nID == ID_TRANSLATE_CONVERT_BASE2 ? "Converting " + strShown + " from base 2..."
                                                                         : "Converting " + strShown + " from base 16...";
            // first() needs a list that is not empty. Only the opening message is compared; the
            // later ones are left open here.
            QVERIFY(!m_pShell->Messages().isEmpty());
            QCOMPARE(m_pShell->Messages().first(), strFirst);
            break;
        }
        case ID_NEXT_PANE:
            // The key moves to the other pane, so the expected view is the opposite of the one
            // that had the keys.
            QCOMPARE(Frame().GetActiveView(), ePane == EPane::Editor ? static_cast<QWidget*>(&m_pShell->Errors())
                                                                      : static_cast<QWidget*>(&Edit()));
            break;
        default:
            // A row added to the key table without a check here fails instead of passing
            // unnoticed.
            QFAIL("no effect known for this command");
        }
    }

    void SetActivePane(EPane ePane) const
    {
        QWidget* pPane = ePane == EPane::Editor ? static_cast<QWidget*>(&Edit()) : &m_pShell->Errors();
        // Sets the pane through the frame, so the frame's own idea of the active view and the
        // keyboard focus change together.
        Frame().SetActiveView(pPane);
        QVERIFY(QApplication::focusWidget() != nullptr);
        // The focus may lie on a child of the pane. Both tests are needed since isAncestorOf() is
        // false for the widget itself.
        QVERIFY(pPane == QApplication::focusWidget() || pPane->isAncestorOf(QApplication::focusWidget()));
    }

private slots:
    // Qt Test calls this before each data row too, not just once for each test function.
    void init() { m_pShell.reset(new CShellFixture); }
    void cleanup()
    {
        // The shell goes first, then the clipboard, which belongs to the application and would
        // otherwise carry text into the next test.
        m_pShell.reset();
        QApplication::clipboard()->clear();
    }

    // The splitter.

    void topPaneHeightFollowsTheLayoutRule_data()
    {
        // In rows with bFirst set, the pane height and the old height must have no influence;
        // otherwise the pane keeps its share of the old height.
        QTest::addColumn<bool>("bFirst");
        QTest::addColumn<int>("nPaneHeight");
        QTest::addColumn<int>("nOldHeight");
        QTest::addColumn<int>("nNewHeight");
        QTest::addColumn<int>("nExpected");
        QTest::newRow("first layout of 400 gives three quarters") << true << 0 << 0 << 400 << 300;
        // Three quarters of 403 is 302.25, and the fraction is cut off.
        QTest::newRow("first layout drops the remainder") << true << 0 << 0 << 403 << 302;
        QTest::newRow("first layout ignores an earlier pane height") << true << 50 << 100 << 400 << 300;
        QTest::newRow("200 of 400 grown to 600") << false << 200 << 400 << 600 << 300;
        // 201 * 403 / 402 is exactly 201.5, the case that tells rounding from truncation.
        QTest::newRow("201 of 402 grown to 403 rounds the half up") << false << 201 << 402 << 403 << 202;
        QTest::newRow("100 of 300 grown to 301 rounds down") << false << 100 << 300 << 301 << 100;
        QTest::newRow("300 of 400 shrunk to 200") << false << 300 << 400 << 200 << 150;
    }
    void topPaneHeightFollowsTheLayoutRule()
    {
        QFETCH(bool, bFirst);
        QFETCH(int, nPaneHeight);
        QFETCH(int, nOldHeight);
        QFETCH(int, nNewHeight);
        QFETCH(int, nExpected);
        // A static function, so the rule is tested with plain numbers and without a window.
        QCOMPARE(CSplitter::TopPaneHeight(bFirst, nPaneHeight, nOldHeight, nNewHeight), nExpected);
    }

    void editorTakesThreeQuartersOfTheSplitterWhenShown()
    {
        QVERIFY(m_pShell->Start());
        // Without this check, two heights of 0 would satisfy the next line.
        QVERIFY(Frame().Splitter().height() > 0);
        // Integer arithmetic on purpose: the first layout drops the remainder in the same way.
        QCOMPARE(Edit().height(), Frame().Splitter().height() * 3 / 4);
    }

    void resizedFrameKeepsTheEditorsShare_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("taller") << QSize(640, 730);
        QTest::newRow("shorter") << QSize(640, 400);
        QTest::newRow("wider only") << QSize(900, 480);
    }
    void resizedFrameKeepsTheEditorsShare()
    {
        QFETCH(QSize, size);
        QVERIFY(m_pShell->Start());
        // Both heights are read before the resize, because the expected result is the old share
        // applied to the new height.
        const int nTop = Edit().height();
        const int nOldHeight = Frame().Splitter().height();
        ResizeFrame(size);
        QCOMPARE(Edit().height(), Scaled(nTop, nOldHeight, Frame().Splitter().height()));
    }

    void splitTheUserSetIsKeptOnResize_data()
    {
        QTest::addColumn<bool>("bDrag");
        QTest::newRow("sizes set") << false;
        QTest::newRow("bar dragged") << true;
    }
    void splitTheUserSetIsKeptOnResize()
    {
        QFETCH(bool, bDrag);
        QVERIFY(m_pShell->Start());
        CSplitter& splitter = Frame().Splitter();
        const int nShown = Edit().height();
        // Both ways move the bar up by 150 pixels. For setSizes() the second value is what the top
        // pane and the bar leave over, so that the sizes add up to the splitter's height.
        if (bDrag)
            DragSplitterBar(-150);
        else
            splitter.setSizes({nShown - 150, splitter.height() - splitter.handleWidth() - (nShown - 150)});
        const int nTop = Edit().height();
        // Makes sure the split really moved. If it still had the default share, the resize below
        // would prove nothing about the user's choice.
        QCOMPARE(nTop, nShown - 150);
        const int nOldHeight = splitter.height();
        ResizeFrame(QSize(640, 900));
        QCOMPARE(Edit().height(), Scaled(nTop, nOldHeight, splitter.height()));
    }

    void shareIsKeptThroughAnySmallHeight_data()
    {
        // Three quarters of 100, 40 and 20 are the whole numbers 75, 30 and 15, so the way down
        // loses no fraction and the way back can be exact.
        QTest::addColumn<int>("nSmallHeight");
        // Below the heights the views would ask for (about 70 each).
        QTest::newRow("100") << 100;
        QTest::newRow("40") << 40;
        QTest::newRow("20") << 20;
    }
    void shareIsKeptThroughAnySmallHeight()
    {
        QFETCH(int, nSmallHeight);
        QVERIFY(m_pShell->Start());
        CSplitter& splitter = Frame().Splitter();
        // What the frame needs around the splitter. Adding it to a wished splitter height gives
        // the frame height to ask for.
        const int nAround = Frame().height() - splitter.height();
        ResizeFrame(QSize(640, nAround + 408));
        QCOMPARE(splitter.height(), 408);
        // 306 is three quarters of 408, so the share is known exactly before the window shrinks.
        splitter.setSizes({306, 408 - splitter.handleWidth() - 306});
        QCOMPARE(Edit().height(), 306);
        ResizeFrame(QSize(640, nAround + nSmallHeight));
        QCOMPARE(splitter.height(), nSmallHeight);
        // For 40 this is 306 * 40 / 408 = 30, less than the view would like to have. A minimum
        // height on the view would make it fail.
        QCOMPARE(Edit().height(), Scaled(306, 408, nSmallHeight));
        ResizeFrame(QSize(640, nAround + 408));
        // From 30 of 40 back to 408 gives 30 * 408 / 40 = 306 again.
        QCOMPARE(Edit().height(), 306);
    }

    void minimisingAndRestoringKeepsTheSplit()
    {
        QVERIFY(m_pShell->Start());
        // Moves the bar off its default place first, so that a restore which merely lays out
        // afresh would be noticed.
        DragSplitterBar(-100);
        const QList<int> sizes = Frame().Splitter().sizes();
        Frame().showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(Frame().isMinimized());
        Frame().showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        // The restored window's layout events have to run before the sizes mean anything.
        QCoreApplication::processEvents();
        QCOMPARE(Frame().Splitter().sizes(), sizes);
    }

    // The status bar.

    void messagePaneSaysReadyWithoutAPrompt()
    {
        QVERIFY(m_pShell->Start());
        QCOMPARE(Frame().MessagePaneText(), QStringLiteral("Ready"));
        // Qt sends this event when a menu item is highlighted. Sending it directly tests the pane
        // without opening a menu.
        QStatusTipEvent prompt(QStringLiteral("Create a new document"));
        QApplication::sendEvent(&Frame(), &prompt);
        QCOMPARE(Frame().MessagePaneText(), QStringLiteral("Create a new document"));
        // An empty tip means there is no prompt any more. The braces matter: with round brackets
        // the line would declare a function.
        QStatusTipEvent none{QString()};
        QApplication::sendEvent(&Frame(), &none);
        QCOMPARE(Frame().MessagePaneText(), QStringLiteral("Ready"));
    }

    void linePaneShowsTheLineOfTheCaretOrTheSelectionStart_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("nAnchor");
        QTest::addColumn<int>("nCaret");
        QTest::addColumn<QString>("strPane");
        const QByteArray lines = "1\n2\n3\n4\n5\n6\n7\n8\n";
        QTest::newRow("empty document") << QByteArray() << 0 << 0 << "Line 1";
        QTest::newRow("caret on the fifth line") << lines << 8 << 8 << "Line 5";
        QTest::newRow("caret after the last line feed") << QByteArray("a\nb\n") << 4 << 4 << "Line 3";
        QTest::newRow("selection from line 3 down to line 7") << lines << 4 << 13 << "Line 3";
        // Anchor and caret are swapped against the row before. The pane must show the upper end of
        // the selection, not the caret.
        QTest::newRow("selection from line 7 up to line 3") << lines << 13 << 4 << "Line 3";
        QTest::newRow("lone CR ends no line") << QByteArray("a\rb\nc") << 4 << 4 << "Line 2";
        QTest::newRow("CR LF ends one line") << QByteArray("a\r\nb\r\nc") << 6 << 6 << "Line 3";
    }
    void linePaneShowsTheLineOfTheCaretOrTheSelectionStart()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, nAnchor);
        QFETCH(int, nCaret);
        QFETCH(QString, strPane);
        QVERIFY(m_pShell->Start());
        Edit().SetTextBytes(text);
        Edit().SetSel(nAnchor, nCaret);
        // Refreshes the panes at once, so the text can be compared without waiting.
        m_pShell->Router().UpdateAll();
        QCOMPARE(PaneText(ID_INDICATOR_LINE), strPane);
    }

    void linePaneFollowsTheCaretAsTheUserTypes()
    {
        QVERIFY(m_pShell->Start());
        m_pShell->Type(QStringLiteral("a\nb\nc"));
        // No UpdateAll() here: the pane has to follow the typing by itself, which may take a
        // moment, hence the wait.
        QTRY_COMPARE(PaneText(ID_INDICATOR_LINE), QStringLiteral("Line 3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTRY_COMPARE(PaneText(ID_INDICATOR_LINE), QStringLiteral("Line 2"));
    }

    void insertKeyTurnsTheOverwritePaneOnAndOff()
    {
        QVERIFY(m_pShell->Start());
        // The editor starts in insert mode, shown by an empty pane.
        QCOMPARE(PaneText(ID_INDICATOR_OVR), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        QTRY_COMPARE(PaneText(ID_INDICATOR_OVR), QStringLiteral("OVR"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        QTRY_COMPARE(PaneText(ID_INDICATOR_OVR), QString());
    }

    void lockPanesAreBlankWhereTheLocksCannotBeRead_data()
    {
        QTest::addColumn<int>("nID");
        QTest::newRow("CAP") << int(ID_INDICATOR_CAPS);
        QTest::newRow("NUM") << int(ID_INDICATOR_NUM);
    }
    void lockPanesAreBlankWhereTheLocksCannotBeRead()
    {
        QFETCH(int, nID);
        // On another platform the real keyboard's locks would decide the text, so the result could
        // not be foretold.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("the lock keys are only unknown offscreen");
        QVERIFY(m_pShell->Start());
        m_pShell->Router().UpdateAll();
        QCOMPARE(PaneText(nID), QString());
    }

    void indicatorPanesStandInOrderRightOfTheMessagePane()
    {
        QVERIFY(m_pShell->Start());
        // The first pane must start right of the middle, and each later one right of the pane
        // before it. A pane in the wrong place fails at its own number.
        int nLeft = Frame().width() / 2;
        for (int nID : {ID_INDICATOR_LINE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_OVR})
        {
            const QLabel* pPane = Frame().Pane(nID);
            QVERIFY(pPane != nullptr);
            QVERIFY(pPane->isVisible());
            // Mapped to the frame, so that the positions compare whatever widgets lie between the
            // pane and the frame.
            const int nX = pPane->mapTo(&Frame(), QPoint(0, 0)).x();
            QVERIFY2(nX > nLeft, qPrintable(QStringLiteral("pane %1 at x = %2").arg(nID).arg(nX)));
            nLeft = nX;
        }
    }

    void blankIndicatorPaneKeepsTheWidthOfItsString_data()
    {
        QTest::addColumn<int>("nID");
        QTest::addColumn<QString>("strSize");
        // The text the width is measured by, not one the pane shows: six capital Ms leave room for
        // "Line" and a number.
        QTest::newRow("line") << int(ID_INDICATOR_LINE) << "MMMMMM";
        QTest::newRow("CAP") << int(ID_INDICATOR_CAPS) << "CAP";
        QTest::newRow("NUM") << int(ID_INDICATOR_NUM) << "NUM";
        QTest::newRow("OVR") << int(ID_INDICATOR_OVR) << "OVR";
    }
    void blankIndicatorPaneKeepsTheWidthOfItsString()
    {
        QFETCH(int, nID);
        QFETCH(QString, strSize);
        QVERIFY(m_pShell->Start());
        const QLabel* pPane = Frame().Pane(nID);
        QVERIFY(pPane != nullptr);
        // At least as wide, since a margin may be added. The pane's own font is measured because
        // it can differ from the application's.
        QVERIFY(pPane->width() >= pPane->fontMetrics().horizontalAdvance(strSize));
    }

    // The toolbar.

    void toolBarStaysAtTheTop()
    {
        QVERIFY(m_pShell->Start());
        QToolBar& toolBar = Frame().ToolBar();
        QVERIFY(toolBar.isVisible());
        QVERIFY(!toolBar.isMovable());
        QVERIFY(!toolBar.isFloatable());
        QCOMPARE(Frame().toolBarArea(&toolBar), Qt::TopToolBarArea);
    }

    void toolBarButtonsStandInOrderWithTheirTooltips()
    {
        QVERIFY(m_pShell->Start());
        QStringList tooltips;
        // Goes through the actions and not ToolButtons(), so that the separators count and their
        // places are checked too. An action without a widget gives an empty string and fails the
        // comparison.
        for (QAction* pAction : Frame().ToolBar().actions())
        {
            const QWidget* pButton = Frame().ToolBar().widgetForAction(pAction);
            tooltips << (pAction->isSeparator() ? QStringLiteral("-") : pButton ? pButton->toolTip() : QString());
        }
        QCOMPARE(tooltips, QStringList({"New", "Open", "Save", "Print", "-", "Cut", "Copy", "Paste", "-", "Undo",
                                        "Find", "-", "Convert from base 2", "Convert from base 16", "Assemble"}));
    }

    // On a light and on a dark theme, a grayed button stands clearly
    // nearer the button's face than the enabled one: its image is drawn
    // from the palette.
    void grayedButtonsReadAsGrayedOnLightAndDarkThemes_data()
    {
        QTest::addColumn<bool>("bDark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grayedButtonsReadAsGrayedOnLightAndDarkThemes()
    {
        QFETCH(bool, bDark);
        QVERIFY(m_pShell->Start());
        // Kept to be put back at the end, for the palette belongs to the application and not to
        // the shell under test.
        const QPalette before = QApplication::palette();
        QPalette palette = before;
        if (bDark)
        {
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            {
                palette.setColor(group, QPalette::Window, QColor(0x24, 0x24, 0x24));
                palette.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
                palette.setColor(group, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
                palette.setColor(group, QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
            }
            // Has to follow the loop, which gave the disabled group the same light text as the
            // others.
            palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
            palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        }
        QApplication::setPalette(palette);
        // The buttons get to know the new palette through events, which must run before their
        // icons are read.
        QCoreApplication::processEvents();
        // The colour both images are measured against. The light row takes it from the palette
        // that was already in force.
        const QColor face = palette.color(QPalette::Disabled, QPalette::Button);
        // How far an image drawn on the face stands from it: the mean
        // difference of grey level, weighted by opacity.
        const auto distance = [&](const QImage& premultiplied) {
            // Premultiplied pixels already have the opacity worked into their colour, so without
            // the conversion it would count twice below.
            const QImage image = premultiplied.convertToFormat(QImage::Format_ARGB32);
            double dSum = 0;
            double dWeight = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                {
                    const QRgb pixel = image.pixel(x, y);
                    const double dAlpha = qAlpha(pixel) / 255.0;
                    // A half opaque pixel 100 grey levels away from the face adds about 50, a
                    // transparent one adds nothing.
                    dSum += dAlpha * std::abs(qGray(pixel) - qGray(face.rgb()));
                    // Transparent pixels are counted in the mean as well, so a sparse drawing
                    // scores lower than a full one of the same colour.
                    dWeight += 1;
                }
            return dSum / dWeight;
        };
        // Guards against a test that passes because neither button was found.
        bool bSeen = false;
        for (QToolButton* pButton : ToolButtons())
        {
            if (pButton->toolTip() != QLatin1String("Cut") && pButton->toolTip() != QLatin1String("Copy"))
                continue;
            // Nothing is selected: both are grayed.
            QVERIFY(!pButton->isEnabled());
            // The icon is asked for both modes by name, so the enabled look is available although
            // the button is grayed.
            const double dEnabled = distance(pButton->icon().pixmap(QSize(16, 16), QIcon::Normal).toImage());
            const double dGrayed = distance(pButton->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage());
            // The grayed image has to lie below 60 percent of the enabled one's distance; merely
            // being a little fainter is not enough.
            QVERIFY2(dGrayed < dEnabled * 0.6, qPrintable(QStringLiteral("%1: grayed %2, enabled %3")
                                                              .arg(pButton->toolTip()).arg(dGrayed).arg(dEnabled)));
            bSeen = true;
        }
        QApplication::setPalette(before);
        QVERIFY(bSeen);
    }

    void toolBarButtonsShowTwelveDifferentImages()
    {
        QVERIFY(m_pShell->Start());
        QList<QImage> images;
        for (QToolButton* pButton : ToolButtons())
        {
            QVERIFY(pButton != nullptr);
            QVERIFY2(!pButton->icon().isNull(), qPrintable(pButton->toolTip()));
            const QImage image = pButton->icon().pixmap(16, 16).toImage();
            bool bDrawn = false;
            // Both loops end at the first pixel that is not fully transparent. One such pixel is
            // enough to call the image drawn.
            for (int y = 0; y < image.height() && !bDrawn; ++y)
                for (int x = 0; x < image.width() && !bDrawn; ++x)
                    bDrawn = qAlpha(image.pixel(x, y)) != 0;
            QVERIFY2(bDrawn, qPrintable(pButton->toolTip() + " has a blank image"));
            // Compares the pixels with those of all earlier buttons, so two commands sharing a
            // picture are reported by the tooltip of the second.
            QVERIFY2(!images.contains(image), qPrintable(pButton->toolTip() + " has another button's image"));
            images << image;
        }
        QCOMPARE(images.size(), 12);
    }

    void heldToolBarButtonShowsItsPromptUntilReleased_data()
    {
        QTest::addColumn<QString>("strTooltip");
        QTest::addColumn<QString>("strPrompt");
        QTest::newRow("New") << "New" << "Create a new document";
        QTest::newRow("Open") << "Open" << "Open an existing document";
        QTest::newRow("Save") << "Save" << "Save the active document";
        QTest::newRow("Print") << "Print" << "Print the active document";
        QTest::newRow("Cut") << "Cut" << "Cut the selection and put it on the Clipboard";
        QTest::newRow("Copy") << "Copy" << "Copy the selection and put it on the Clipboard";
        QTest::newRow("Paste") << "Paste" << "Insert Clipboard contents";
        QTest::newRow("Undo") << "Undo" << "Undo the last action";
        QTest::newRow("Find") << "Find" << "Find the specified text";
        QTest::newRow("Convert Base 2") << "Convert from base 2" << "Convert a binary text file to true binary";
        QTest::newRow("Convert Base 16") << "Convert from base 16"
                                         << "Convert a hexadecimal text file to true binary";
        QTest::newRow("Assemble") << "Assemble" << "Assemble an LC3 assembly file";
    }
    void heldToolBarButtonShowsItsPromptUntilReleased()
    {
        QFETCH(QString, strTooltip);
        QFETCH(QString, strPrompt);
        StartWithProgram();
        // Every button enabled: an edit to undo, a selection, a clipboard.
        m_pShell->Type(QStringLiteral("x"));
        Edit().SetSel(0, 1);
        QApplication::clipboard()->setText(QStringLiteral("y"));
        // The buttons' states are refreshed now, before the check that the button is enabled; a
        // disabled one would not react to the press.
        m_pShell->Router().UpdateAll();
        QToolButton* pButton = ToolButton(strTooltip);
        QVERIFY(pButton != nullptr);
        QVERIFY(pButton->isEnabled());
        const QPoint centre = pButton->rect().center();
        // Pressed but not released, as the prompt is meant to stay just while the button is held.
        QTest::mousePress(pButton, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(Frame().MessagePaneText(), strPrompt);
        // Releasing inside the button also clicks it, so its command runs, and the pane must say
        // Ready all the same.
        QTest::mouseRelease(pButton, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(Frame().MessagePaneText(), QStringLiteral("Ready"));
    }

    void pointingAtAToolBarButtonShowsItsTooltipButNoPrompt()
    {
        StartWithProgram();
        QToolButton* pButton = ToolButton(QStringLiteral("Assemble"));
        QVERIFY(pButton != nullptr);
        const QPoint centre = pButton->rect().center();
        QTest::mouseMove(pButton, centre);
        // Raises the action's hovered signal, the one that could bring up a prompt, whether or not
        // the simulated move does so.
        pButton->defaultAction()->hover();
        // The tooltip event is sent directly, which saves waiting for the delay before a tooltip
        // appears.
        QHelpEvent help(QEvent::ToolTip, centre, pButton->mapToGlobal(centre));
        QApplication::sendEvent(pButton, &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Assemble"));
        QCOMPARE(Frame().MessagePaneText(), QStringLiteral("Ready"));
        // The tooltip belongs to the whole application and would otherwise stay up into the next
        // test.
        QToolTip::hideText();
    }

    // The accelerators.

    void acceleratorRunsItsCommand_data()
    {
        QTest::addColumn<int>("nKey");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<ECommandId>("nID");
        QTest::addColumn<EPane>("ePane");
        const struct
        {
            const char* pszKeys;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            ECommandId nID;
            // Set for commands that act on the editor alone. They get no row for the message list;
            // there editKeyInTheMessageListLeavesTheEditorAlone() tries some of them.
            bool bEditorOnly;
        } keys[] = {
            {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, ID_EDIT_COPY, true},
            {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, ID_EDIT_FIND, true},
            {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, ID_EDIT_REPLACE, true},
            {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, ID_FILE_NEW, false},
            {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, ID_FILE_OPEN, false},
            {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, ID_FILE_PRINT, true},
            {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, ID_FILE_SAVE, false},
            {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, ID_EDIT_PASTE, true},
            {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO, true},
            {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, ID_EDIT_CUT, true},
            {"F1", Qt::Key_F1, Qt::NoModifier, ID_HELP_FINDER, false},
            {"F3", Qt::Key_F3, Qt::NoModifier, ID_EDIT_REPEAT, true},
            {"F5", Qt::Key_F5, Qt::NoModifier, ID_TRANSLATE_CONVERT_BASE2, false},
            {"F6", Qt::Key_F6, Qt::NoModifier, ID_TRANSLATE_CONVERT_BASE16, false},
            {"F7", Qt::Key_F7, Qt::NoModifier, ID_TRANSLATE_ASSEMBLE, false},
            {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, ID_EDIT_COPY, true},
            {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, ID_EDIT_PASTE, true},
            {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, ID_NEXT_PANE, false},
            {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, ID_EDIT_CUT, true},
            {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, ID_EDIT_UNDO, true},
        };
        for (const auto& row : keys)
        {
            // The key and the pane together make the row name unique, so a failure names both.
            QTest::addRow("%s in the editor", row.pszKeys) << int(row.key) << row.modifiers << row.nID << EPane::Editor;
            if (!row.bEditorOnly)
                QTest::addRow("%s in the message list", row.pszKeys)
                    << int(row.key) << row.modifiers << row.nID << EPane::MessageList;
        }
    }
    void acceleratorRunsItsCommand()
    {
        QFETCH(int, nKey);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(ECommandId, nID);
        QFETCH(EPane, ePane);
        StartWithProgram();
        // Comes before the pane is chosen, because preparing a command may type into the editor or
        // open the find dialog and so move the focus.
        ArrangeFor(nID);
        // A failed check in a helper leaves just that helper. Without this test the key would be
        // pressed in a state that was never reached.
        if (QTest::currentTestFailed())
            return;
        SetActivePane(ePane);
        if (QTest::currentTestFailed())
            return;
        // Sent to whatever widget has the focus, as a real key press is, so the accelerator has to
        // be found from there.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(nKey), modifiers);
        VerifyEffectOf(nID, ePane);
    }

    void editKeyInTheMessageListLeavesTheEditorAlone_data()
    {
        QTest::addColumn<int>("nKey");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void editKeyInTheMessageListLeavesTheEditorAlone()
    {
        QFETCH(int, nKey);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        StartWithProgram();
        m_pShell->Type(QStringLiteral("x"));
        // With a selected letter, an edit to undo and other text on the clipboard, each of the
        // four keys would leave a mark if it reached the editor.
        Edit().SetSel(0, 1);
        QApplication::clipboard()->setText(QStringLiteral("y"));
        SetActivePane(EPane::MessageList);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(nKey), modifiers);
        // Cut would take the x away, Paste would put y in its place and Undo would remove it; the
        // unchanged text rules out all three.
        QCOMPARE(Edit().GetTextBytes(), "x" + kProgram);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("y"));
        // Covers Ctrl+F, which would change no text but open the dialog.
        QVERIFY(Edit().FindReplaceDialog() == nullptr);
    }

    // The menus.

    void highlightedMenuItemShowsItsPrompt_data()
    {
        QTest::addColumn<QString>("strText");
        QTest::addColumn<QString>("strPrompt");
        QTest::newRow("New") << "&New\tCtrl+N" << "Create a new document";
        QTest::newRow("Open") << "&Open...\tCtrl+O" << "Open an existing document";
        QTest::newRow("Save") << "&Save\tCtrl+S" << "Save the active document";
        QTest::newRow("Save As") << "Save &As..." << "Save the active document with a new name";
        QTest::newRow("Print") << "&Print...\tCtrl+P" << "Print the active document";
        QTest::newRow("Print Setup") << "P&rint Setup..." << "Change the printer and printing options";
        QTest::newRow("Exit") << "E&xit" << "Quit the application";
        QTest::newRow("Undo") << "&Undo\tCtrl+Z" << "Undo the last action";
        QTest::newRow("Cut") << "Cu&t\tCtrl+X" << "Cut the selection and put it on the Clipboard";
        QTest::newRow("Copy") << "&Copy\tCtrl+C" << "Copy the selection and put it on the Clipboard";
        QTest::newRow("Paste") << "&Paste\tCtrl+V" << "Insert Clipboard contents";
        QTest::newRow("Find") << "&Find...\tCtrl+F" << "Find the specified text";
        QTest::newRow("Find Next") << "Find &Next\tF3" << "Repeat the last action";
        QTest::newRow("Replace") << "R&eplace...\tCtrl+H" << "Replace specific text with different text";
        QTest::newRow("Convert Base 2") << "Convert Base &2" << "Convert a binary text file to true binary";
        QTest::newRow("Convert Base 16") << "Convert Base 1&6" << "Convert a hexadecimal text file to true binary";
        QTest::newRow("Assemble") << "&Assemble" << "Assemble an LC3 assembly file";
        QTest::newRow("Help Contents") << "Contents...\tF1" << "List Help topics";
        QTest::newRow("About") << "&About Quorvel..."
                               << "Display program information, version number and copyright";
    }
    void highlightedMenuItemShowsItsPrompt()
    {
        QFETCH(QString, strText);
        QFETCH(QString, strPrompt);
        StartWithProgram();
        // Every item enabled: an edit to undo, a selection, a clipboard,
        // a search to repeat.
        m_pShell->Type(QStringLiteral("x"));
        // Find Next is enabled only after a search, so one is made through the real dialog.
        QVERIFY(m_pShell->Router().Execute(ID_EDIT_FIND));
        Edit().FindReplaceDialog()->SetFindString(QStringLiteral("x"));
        emit Edit().FindReplaceDialog()->findNext();
        Edit().FindReplaceDialog()->close();
        // The pointer is cleared some time after close(), so it is waited for. An open dialog
        // would also compete with the frame for the activation.
        QTRY_VERIFY(Edit().FindReplaceDialog() == nullptr);
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QApplication::clipboard()->setText(QStringLiteral("y"));
        QMenu* pMenu = nullptr;
        QAction* pItem = MenuItem(strText, &pMenu);
        QVERIFY(pItem != nullptr);
        // The item's own text is checked first, which separates a wrong string from a prompt that
        // does not reach the status bar.
        QCOMPARE(pItem->statusTip(), strPrompt);
        OpenFromTheMenuBar(pMenu);
        QVERIFY(pItem->isEnabled());
        QTest::mouseMove(pMenu, pMenu->actionGeometry(pItem).center());
        // The pane changes when the menu handles the mouse move, so the text is waited for.
        QTRY_COMPARE(Frame().MessagePaneText(), strPrompt);
        pMenu->hide();
        // Closing the menu without choosing must take the prompt away again.
        QTRY_COMPARE(Frame().MessagePaneText(), QStringLiteral("Ready"));
    }

    void disabledMenuItemShowsItsPromptToo()
    {
        QVERIFY(m_pShell->Start());
        QMenu* pMenu = nullptr;
        QAction* pUndo = MenuItem(QStringLiteral("&Undo\tCtrl+Z"), &pMenu);
        QVERIFY(pUndo != nullptr);
        OpenFromTheMenuBar(pMenu);
        // In a new document there is nothing to undo, so the item is grayed without any
        // preparation.
        QVERIFY(!pUndo->isEnabled());
        QTest::mouseMove(pMenu, pMenu->actionGeometry(pUndo).center());
        QTRY_COMPARE(Frame().MessagePaneText(), QStringLiteral("Undo the last action"));
        pMenu->hide();
    }

    // The editor's right-click menu.

    void rightClickMenuShowsTheEditMenuWithItsStates_data()
    {
        QTest::addColumn<QString>("strArrange");
        QTest::addColumn<QString>("strItem");    // as the row's state shows it
        QTest::newRow("empty clipboard, no selection, nothing to undo") << QString() << "&Paste\tCtrl+V (greyed)";
        QTest::newRow("text on the clipboard") << "clipboard" << "&Paste\tCtrl+V";
        QTest::newRow("a selection") << "selection" << "Cu&t\tCtrl+X";
        QTest::newRow("an edit to undo") << "typed" << "&Undo\tCtrl+Z";
        QTest::newRow("a search to repeat") << "searched" << "Find &Next\tF3";
    }
    void rightClickMenuShowsTheEditMenuWithItsStates()
    {
        QFETCH(QString, strArrange);
        QFETCH(QString, strItem);
        StartWithProgram();
        // Paste starts out grayed, unless the row puts text on the clipboard, as the search row
        // also does by way of ArrangeFor().
        QApplication::clipboard()->clear();
        if (strArrange == QLatin1String("clipboard"))
            QApplication::clipboard()->setText(QStringLiteral("HALT"));
        else if (strArrange == QLatin1String("selection"))
            Edit().SetSel(8, 13);
        else if (strArrange == QLatin1String("typed"))
            m_pShell->Type(QStringLiteral("x"));
        else if (strArrange == QLatin1String("searched"))
            ArrangeFor(ID_EDIT_REPEAT);
        // The search row leaves the find dialog behind. The right-click menu is meant to be
        // compared while the editor is the active view.
        Frame().SetActiveView(&Edit());
        QMenu* pEditMenu = nullptr;
        QVERIFY(MenuItem(QStringLiteral("&Undo\tCtrl+Z"), &pEditMenu) != nullptr);
        // Brings the Edit menu's states up to date before they are written down as the expected
        // list.
        m_pShell->Router().UpdateAll();
        // One string for each item, with its text and whether it is grayed, taken before the popup
        // opens. Comparing the lists checks texts, order, separators and states in one go.
        QStringList expected;
        for (const QAction* pAction : pEditMenu->actions())
            expected << (pAction->isSeparator() ? QStringLiteral("-")
                                                : pAction->text() + (pAction->isEnabled() ? "" : " (greyed)"));

        RightClickEditor();
        auto* pPopup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(pPopup != nullptr);
        QStringList shown;
        for (const QAction* pAction : pPopup->actions())
            shown << (pAction->isSeparator() ? QStringLiteral("-")
                                             : pAction->text() + (pAction->isEnabled() ? "" : " (greyed)"));
        // Closed before the comparisons, because a failed one leaves the function and the popup
        // would stay open.
        pPopup->close();
        QCOMPARE(shown, expected);
        // Two menus that are wrong in the same way would still be equal. This pins down the state
        // of the one item the row is about.
        QVERIFY2(shown.contains(strItem), qPrintable(shown.join(QLatin1Char('|'))));
    }

    void rightClickMenuItemRunsItsCommand()
    {
        StartWithProgram();
        QApplication::clipboard()->clear();
        Edit().SetSel(8, 13);    // ".ORIG"
        RightClickEditor();
        auto* pPopup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(pPopup != nullptr);
        QAction* pCut = nullptr;
        for (QAction* pAction : pPopup->actions())
            if (pAction->text() == QStringLiteral("Cu&t\tCtrl+X"))
                pCut = pAction;
        // Checked because actionGeometry() of a missing item would give no place to click.
        QVERIFY(pCut != nullptr);
        QTest::mouseClick(pPopup, Qt::LeftButton, Qt::NoModifier, pPopup->actionGeometry(pCut).center());
        // Finding ".ORIG" here also shows that the right-click left the selection alone.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(".ORIG"));
        QCOMPARE(Edit().GetTextBytes(), QByteArray(kProgram).remove(8, 5));
        // The menu may close a little after the click, so its end is waited for.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    // The About box and the caption.

    void aboutBoxShowsTheVersionOnItsSixthLine()
    {
        QVERIFY(m_pShell->Start());
        QVERIFY(m_pShell->Router().Execute(ID_APP_ABOUT));
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        const SMessageBox& box = m_pShell->m_Prompts.m_Boxes[0];
        QCOMPARE(box.strCaption, QStringLiteral("About Quorvel"));
        QCOMPARE(box.eIcon, EPromptIcon::Information);
        QCOMPARE(box.eButtons, EPromptButtons::Ok);
        QVERIFY(box.strText.endsWith(QLatin1Char('\n')));
        // Thirteen lines and the final line break.
        const QStringList lines = box.strText.split(QLatin1Char('\n'));
        // The text ends in a line break, so split() adds an empty fourteenth piece after the
        // thirteen lines.
        QCOMPARE(lines.size(), 14);
        // Counted from 0: these are the second, fifth and seventh lines. The messages add 1 to
        // name them as a reader counts.
        for (int nEmpty : {1, 4, 6})
            QVERIFY2(lines[nEmpty].isEmpty(), qPrintable(QStringLiteral("line %1").arg(nEmpty + 1)));
        for (int nLine : {0, 2, 3, 7, 8, 9, 10, 11, 12})
            QVERIFY2(!lines[nLine].isEmpty(), qPrintable(QStringLiteral("line %1").arg(nLine + 1)));
        const QRegularExpression version(QStringLiteral("^v\\d+\\.\\d+\\.\\d+ -- \\d{4}-\\d{2}-\\d{2}$"));
        // Index 5 is the sixth line. It must match as a whole, for instance "v1.2.3 -- " followed
        // by a date of four, two and two digits.
        QVERIFY2(version.match(lines[5]).hasMatch(), qPrintable(lines[5]));
    }

    void aboutBoxKeepsItsLinesAsWritten()
    {
        QVERIFY(m_pShell->Start());
        CDialogPrompts prompts;
        SMessageBox box;
        box.strCaption = QStringLiteral("About Quorvel");
        box.strText = CLCApp::AboutText();
        box.eIcon = EPromptIcon::Information;
        // The start values are chosen to fail: if the box never came up, -1 would be less than 0
        // and the two heights would differ.
        int nWidest = 0;
        int nLabelWidth = -1;
        int nHeight = -1;
        int nUnwrappedHeight = -2;
        const std::unique_ptr<QTimer> pClose = CloseWhenShown<QMessageBox>([&](QMessageBox& message) {
            // Qt's own object name for the text label of a QMessageBox.
            const auto* pLabel = message.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(pLabel != nullptr);
            for (const QString& strLine : box.strText.split(QLatin1Char('\n')))
                nWidest = std::max(nWidest, pLabel->fontMetrics().horizontalAdvance(strLine));
            nLabelWidth = pLabel->contentsRect().width();
            nHeight = pLabel->heightForWidth(pLabel->width());
            // At the largest width a widget can have, nothing wraps, so this is the height of the
            // lines as written.
            nUnwrappedHeight = pLabel->heightForWidth(QWIDGETSIZE_MAX);
        });
        // Blocks until the timer has measured the box and closed it, so the values below are
        // filled in by then.
        prompts.MessageBox(&Frame(), box);
        QVERIFY2(nLabelWidth >= nWidest, qPrintable(QStringLiteral("%1 < %2").arg(nLabelWidth).arg(nWidest)));
        // No line wrapped: as high as the text laid out without a limit.
        QCOMPARE(nHeight, nUnwrappedHeight);
    }

    void captionIsTheAppTitleAndTheDocumentTitle_data()
    {
        QTest::addColumn<QString>("strOpened");
        QTest::addColumn<QString>("strCaption");
        QTest::newRow("new document") << QString() << "Quorvel - Untitled";
        QTest::newRow("opened file") << "prog.asm" << "Quorvel - prog.asm";
        // In window titles Qt treats "[*]" as the place of its modified mark and would not show
        // it. A file whose name contains it must still appear under its full name.
        QTest::newRow("name with Qt's placeholder") << "a[*].asm" << "Quorvel - a[*].asm";
    }
    void captionIsTheAppTitleAndTheDocumentTitle()
    {
        QFETCH(QString, strOpened);
        QFETCH(QString, strCaption);
#ifdef _WIN32
        if (strOpened.contains(QLatin1Char('*')))
            QSKIP("a name with * cannot exist on Windows");
#endif
        QVERIFY(m_pShell->Start());
        if (!strOpened.isEmpty())
        {
            // The scripted Open dialog takes its answer from this queue, so the name has to be
            // there before the command runs.
            m_pShell->m_Prompts.m_FileNames.push_back(m_pShell->Write(strOpened, kProgram));
            QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        }
        QCOMPARE(Frame().GetWindowText(), strCaption);
        QVERIFY(Frame().windowHandle() != nullptr);
        // The native window's title is what the desktop displays, after Qt has dealt with its
        // placeholder. It can differ from what the frame reports.
        QCOMPARE(Frame().windowHandle()->title(), strCaption);
    }

    // The command line.

    void commandLineSaysWhatToDo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<SCommandLineInfo::EShellCommand>("eCommand");
        QTest::addColumn<QString>("strFileName");
        QTest::addColumn<QString>("strPrinterName");
        // Without arguments the program starts with a new document.
        QTest::newRow("no argument") << QStringList() << SCommandLineInfo::fileNew << QString() << QString();
        QTest::newRow("file name") << QStringList({"prog.asm"}) << SCommandLineInfo::fileOpen << "prog.asm"
                                   << QString();
        // "/tmp/prog.asm" on POSIX, "C:\tmp\prog.asm" on Windows (where "/tmp" is a switch).
        const QString strFullPath = QDir::toNativeSeparators(QDir::rootPath() + QStringLiteral("tmp/prog.asm"));
        QTest::newRow("full path is a file name, not a switch")
            << QStringList({strFullPath}) << SCommandLineInfo::fileOpen << strFullPath << QString();
        QTest::newRow("print") << QStringList({"-p", "prog.asm"}) << SCommandLineInfo::filePrint << "prog.asm"
                               << QString();
        // The switch may stand on either side of the file name, so the parser cannot stop at the
        // first name.
        QTest::newRow("print switch after the file name")
            << QStringList({"prog.asm", "-p"}) << SCommandLineInfo::filePrint << "prog.asm" << QString();
        QTest::newRow("print to a printer") << QStringList({"-pt", "prog.asm", "Printer"})
                                            << SCommandLineInfo::filePrintTo << "prog.asm" << "Printer";
        // Arguments arrive already separated, so a blank inside one belongs to the name.
        QTest::newRow("printer name with a blank") << QStringList({"-pt", "prog.asm", "Office Printer"})
                                                   << SCommandLineInfo::filePrintTo << "prog.asm"
                                                   << "Office Printer";
        QTest::newRow("unknown switch is passed over")
            << QStringList({"-x", "prog.asm"}) << SCommandLineInfo::fileOpen << "prog.asm" << QString();
    }
    void commandLineSaysWhatToDo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(SCommandLineInfo::EShellCommand, eCommand);
        QFETCH(QString, strFileName);
        QFETCH(QString, strPrinterName);
        // Works on the list alone and opens nothing, so the files named in the rows need not
        // exist.
        const SCommandLineInfo info = ParseCommandLine(arguments);
        QCOMPARE(info.eShellCommand, eCommand);
        QCOMPARE(info.strFileName, strFileName);
        QCOMPARE(info.strPrinterName, strPrinterName);
    }

    void printSwitchPrintsTheFileWithoutShowingTheWindow()
    {
        const QByteArray source = "; printed by the print switch\n        .ORIG x3000\n        HALT\n        .END\n";
        const QString strSource = m_pShell->Write(QStringLiteral("printed.asm"), source);
        const QString strPdf = m_pShell->File(QStringLiteral("printed.pdf"));
        // A new application object that has not been started, so its printer can be turned towards
        // a PDF file before InitInstance() prints.
        m_pShell->m_pApp.reset(new CLCApp(m_pShell->m_Prompts));
        m_pShell->m_pApp->Printer().setOutputFormat(QPrinter::PdfFormat);
        m_pShell->m_pApp->Printer().setOutputFileName(strPdf);
        // Made just before the start, so windows of the test's own are not counted.
        CShownWindows shown;
        // False means there is nothing to run an event loop for. Both success and failure of
        // printing end so, and the exit code tells them apart.
        QVERIFY(!m_pShell->m_pApp->InitInstance({QStringLiteral("-p"), strSource}, true));
        QCOMPARE(m_pShell->m_pApp->ExitCode(), 0);
        QCOMPARE(shown.m_nShown, 0);
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        QCOMPARE(m_pShell->m_Prompts.m_nPrintDialogs, 0);
        QVERIFY(QFileInfo::exists(strPdf));
#ifdef _WIN32
        QSKIP("the printed text is read back with pdftotext, which Windows does not have");
#endif

        QProcess pdfToText;
        // The "-" makes pdftotext write to its standard output instead of a file.
        pdfToText.start(QStringLiteral("pdftotext"), {strPdf, QStringLiteral("-")});
        // Also false when the tool could not be started.
        QVERIFY(pdfToText.waitForFinished());
        const QString strPrinted = QString::fromUtf8(pdfToText.readAllStandardOutput());
        // Compared line by line and trimmed, since the extracted text need not keep the
        // indentation. The empty piece after the last line break is found in any text.
        for (const QByteArray& line : source.split('\n'))
            QVERIFY2(strPrinted.contains(QString::fromLatin1(line.trimmed())), qPrintable(strPrinted));
    }

    void printSwitchThatCannotPrintEndsWithAFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("strPdfName");
        QTest::addColumn<QString>("strBoxWord");
        // strBoxWord is a part of the message that tells this failure from the others: the
        // printer's name, the word "open" or the whole sentence.
        QTest::newRow("unknown printer") << QStringList({"-pt", "prog.asm", "No Such Printer"}) << "printed.pdf"
                                         << "No Such Printer";
        QTest::newRow("missing file") << QStringList({"-p", "missing.asm"}) << "printed.pdf" << "open";
        // The painter cannot start, as without a print system.
        QTest::newRow("printer that cannot start") << QStringList({"-p", "prog.asm"}) << "no/such/folder/printed.pdf"
                                                   << "The document could not be printed.";
    }
    void printSwitchThatCannotPrintEndsWithAFailure()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, strPdfName);
        QFETCH(QString, strBoxWord);
        m_pShell->Write(QStringLiteral("prog.asm"), kProgram);
        // In these rows the second argument is the file. It is moved into the test's folder, where
        // prog.asm has been written and missing.asm has not.
        arguments[1] = m_pShell->File(arguments[1]);
        // In the last row this path lies in a folder that does not exist, so the PDF file cannot
        // be created.
        const QString strPdf = m_pShell->File(strPdfName);
        m_pShell->m_pApp.reset(new CLCApp(m_pShell->m_Prompts));
        m_pShell->m_pApp->Printer().setOutputFormat(QPrinter::PdfFormat);
        m_pShell->m_pApp->Printer().setOutputFileName(strPdf);
        CShownWindows shown;
        QVERIFY(!m_pShell->m_pApp->InitInstance(arguments, true));
        QVERIFY(m_pShell->m_pApp->ExitCode() != 0);
        QCOMPARE(shown.m_nShown, 0);
        // Exactly one box: the user is told of the failure once.
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        QVERIFY2(m_pShell->m_Prompts.m_Boxes[0].strText.contains(strBoxWord),
                 qPrintable(m_pShell->m_Prompts.m_Boxes[0].strText));
        // A failed run must leave no output file behind.
        QVERIFY(!QFileInfo::exists(strPdf));
    }

    void commandLineMistakeIsExplainedAndEndsWithAFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("strText");
        const QString strNoFile = QStringLiteral("The name of the file to print is missing.");
        const QString strNoPrinter = QStringLiteral("The printer name is missing.");
        const QString strEmptyName = QStringLiteral("The file name is empty.");
        QTest::newRow("-p without a file") << QStringList({"-p"}) << strNoFile;
        QTest::newRow("-pt without a file") << QStringList({"-pt"}) << strNoFile;
        QTest::newRow("-pt without a printer") << QStringList({"-pt", "prog.asm"}) << strNoPrinter;
        // An empty name counts as a missing one, while an empty file name below gets a message of
        // its own.
        QTest::newRow("-pt with an empty printer name") << QStringList({"-pt", "prog.asm", ""}) << strNoPrinter;
        QTest::newRow("empty file name") << QStringList({""}) << strEmptyName;
        QTest::newRow("-p with an empty file name") << QStringList({"-p", ""}) << strEmptyName;
    }
    void commandLineMistakeIsExplainedAndEndsWithAFailure()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, strText);
        m_pShell->m_pApp.reset(new CLCApp(m_pShell->m_Prompts));
        CShownWindows shown;
        QVERIFY(!m_pShell->m_pApp->InitInstance(arguments, true));
        // The exact code is fixed here, while the printing failures above just ask for one that is
        // not 0.
        QCOMPARE(m_pShell->m_pApp->ExitCode(), 1);
        QCOMPARE(shown.m_nShown, 0);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        const SMessageBox& box = m_pShell->m_Prompts.m_Boxes[0];
        QCOMPARE(box.strText, strText);
        QCOMPARE(box.strCaption, QStringLiteral("Quorvel"));
        // The switches as this system writes them: "/pt" on Windows.
        const QString strUsage = SlashSwitches() ? QStringLiteral("quorvel /pt FILE PRINTER")
                                                 : QStringLiteral("quorvel -pt FILE PRINTER");
        // The box also has to show the right usage, in its detail text, and not merely name the
        // mistake.
        QVERIFY2(box.strDetail.contains(strUsage), qPrintable(box.strDetail));
        QCOMPARE(m_pShell->m_Prompts.m_nPrintDialogs, 0);
    }

    // Settings.

    void fileDialogShowsNothingOfEarlierRuns()
    {
#ifdef _WIN32
        QSKIP("Windows shows the system's file dialog, not Qt's");
#endif
        // What Qt's dialog leaves in its own settings file when nothing stops it.
        const QString strConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(strConfig));
        // Written as a file URL, the form in which Qt's dialog keeps the folders it has visited.
        const QString strEarlier = QUrl::fromLocalFile(m_pShell->m_Folder.path()).toString();
        {
            // The block closes the file and so writes it out before a dialog can read it.
            QFile file(strConfig + QStringLiteral("/QtProject.conf"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[FileDialog]\nhistory=" + strEarlier.toUtf8() + "\nlastVisited=" + strEarlier.toUtf8() +
                       "\nqtVersion=" QT_VERSION_STR "\nshortcuts=" + strEarlier.toUtf8() +
                       "\nsidebarWidth=90\nviewMode=Detail\n");
        }
        CDialogPrompts prompts;
        StartWithProgram();
        QStringList history;
        QList<QUrl> sidebar;
        QString strFolder;
        // The request is empty, so no start folder is given and the dialog has to choose one
        // itself; further down it must be the current folder and not the remembered one.
        QVERIFY(!ShowRealFileDialog(prompts, &Frame(), {}, [&](QFileDialog& dialog) {
            history = dialog.history();
            sidebar = dialog.sidebarUrls();
            strFolder = dialog.directory().absolutePath();
        }));
        // Done before the checks, because a failed check returns, and the files left over would
        // make the settings test at the end fail as well.
        QVERIFY(QDir(strConfig).removeRecursively());
        // The history holds plain paths and the sidebar holds URLs, so the same folder is looked
        // for in two forms.
        QVERIFY2(!history.contains(m_pShell->m_Folder.path()), qPrintable(history.join(QLatin1Char(' '))));
        QVERIFY(!sidebar.contains(QUrl(strEarlier)));
        QCOMPARE(strFolder, QDir::currentPath());
    }

    // The file dialog's columns are as wide as what they show.
    void fileDialogColumnsShowTheirTextWhole()
    {
#ifdef _WIN32
        QSKIP("Windows shows the system's file dialog, not Qt's");
#endif
        StartWithProgram();
        // A long name that a default column width could cut off. The 187 bytes give the size
        // column something to show.
        m_pShell->Write(QStringLiteral("placement-of-the-argument.asm"), QByteArray(187, ';'));
        CDialogPrompts prompts;
        SFileDialog request;
        request.strTitle = QStringLiteral("Open");
        request.filters = SourceFileFilters();
        request.strFolder = m_pShell->m_Folder.path();
        QStringList cut;
        bool bLooked = false;
        QVERIFY(!ShowRealFileDialog(prompts, &Frame(), request, [&](QFileDialog& dialog) {
            // The name Qt gives to the detail view inside its file dialog.
            auto* pTree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(pTree != nullptr);
            // The dialog's model reads the folder in the background. Two rows are expected,
            // prog.asm and the file written above.
            QTRY_VERIFY(pTree->model()->rowCount(pTree->rootIndex()) >= 2);
            QCoreApplication::processEvents();
            for (int nRow = 0; nRow < pTree->model()->rowCount(pTree->rootIndex()); ++nRow)
                for (int nColumn = 0; nColumn < pTree->header()->count(); ++nColumn)
                {
                    const QModelIndex index = pTree->model()->index(nRow, nColumn, pTree->rootIndex());
                    const QString strText = index.data().toString();
                    // The text, its icon and the view's own padding.
                    const int nNeeded = pTree->fontMetrics().horizontalAdvance(strText);
                    // The bare text width is the least a column needs, since icon and padding come
                    // on top. Hidden columns show nothing and are passed over.
                    if (!pTree->isColumnHidden(nColumn) && pTree->columnWidth(nColumn) < nNeeded)
                        cut << strText;
                }
            // Set at the very end: a check that fails inside the callback leaves just the
            // callback, and this flag carries the news outside.
            bLooked = true;
        }));
        QVERIFY(bLooked);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('|'))));
    }

    // A box over a window that is not shown (printing from the command line
    // fails) stands in the middle of the screen, as the usage boxes do.
    void boxOfAHiddenWindowIsCentred()
    {
        // Never shown, which is the condition under test.
        QWidget hidden;
        hidden.resize(640, 480);
        CDialogPrompts prompts;
        SMessageBox box;
        box.strText = QStringLiteral("The document could not be printed.");
        // Starts as the hidden window, so the null expected below can come only from the callback.
        QWidget* pParent = &hidden;
        QPoint centre;
        QRect screen;
        const std::unique_ptr<QTimer> pClose = CloseWhenShown<QMessageBox>([&](QMessageBox& message) {
            pParent = message.parentWidget();
            centre = message.frameGeometry().center();
            screen = message.screen()->availableGeometry();
        });
        prompts.MessageBox(&hidden, box);
        // The box must not be tied to the window that is not shown, or it would be placed by that
        // window and not by the screen.
        QCOMPARE(pParent, nullptr);
        // Some pixels of leeway on either side, as a window frame can shift the centre a little;
        // the height is allowed more than the width.
        QVERIFY2(std::abs(centre.x() - screen.center().x()) < 40 && std::abs(centre.y() - screen.center().y()) < 60,
                 qPrintable(QStringLiteral("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
    }

    // Print Setup: nothing on standard error, and the margins it shows are
    // where the text starts (the half inch inside the printable area); what
    // the user sets there is where it starts afterwards.
    void pageSetupShowsTheMarginsTheTextGets()
    {
#ifdef _WIN32
        QSKIP("Windows shows the system's page setup dialog, for the system's printers only, not Qt's on a PDF file");
#endif
        StartWithProgram();
        CEditPrinter& printer = m_pShell->m_pApp->Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The margins as they are before the dialog opens, which everything below is measured
        // from.
        const QMarginsF area = printer.pageLayout().margins(QPageLayout::Point);
        // Static because a message handler is a plain function pointer, so its lambda cannot
        // capture anything. It keeps its content between calls and is therefore cleared first.
        static QStringList s_warnings;
        s_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& strMessage) {
            s_warnings << strMessage;
        });
        CDialogPrompts prompts;
        QMarginsF shown;
        double dShownLeft = 0;
        QString strUnit;
        // CloseWhenShown() rejects its dialog, but here the changed margin has to be accepted, so
        // the test has a timer of its own.
        auto pAccept = std::make_unique<QTimer>();
        QObject::connect(pAccept.get(), &QTimer::timeout, [&, pTimer = pAccept.get()] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (pDialog == nullptr)
                return;
            pTimer->stop();
            // Read while the dialog is open: for that time the printer's margins contain the extra
            // half inch.
            shown = printer.pageLayout().margins(QPageLayout::Point);
            if (auto* pLeft = pDialog->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin")))
            {
                dShownLeft = pLeft->value();
                // A wider left margin: the text then starts there.
                pLeft->setValue(pLeft->value() * 2);
            }
            if (auto* pUnit = pDialog->findChild<QComboBox*>(QStringLiteral("unitCombo")))
                strUnit = pUnit->currentText();
            pDialog->accept();
        });
        pAccept->start(10);
        const bool bAccepted = prompts.PageSetupDialog(&Frame(), printer);
        // Put back before the first check, which may leave the function.
        qInstallMessageHandler(previous);
        QVERIFY(bAccepted);
        QVERIFY2(s_warnings.filter(QStringLiteral("QPageSetupDialog")).isEmpty(), qPrintable(s_warnings.join('|')));
        // With a left margin of 10 points before, 46 must be shown: the half inch is 36 points.
        QCOMPARE(shown.left(), area.left() + kHalfInchPoints);
        QCOMPARE(shown.top(), area.top() + kHalfInchPoints);
        QVERIFY2(dShownLeft > 0, qPrintable(strUnit));
        // The left one doubled in the dialog, the half inch taken off again.
        const QMarginsF after = printer.pageLayout().margins(QPageLayout::Point);
        // Following the same numbers, 46 is doubled to 92 and the half inch taken off again leaves
        // 56. The tolerance allows for the spin box rounding its value in its own unit.
        QVERIFY2(std::abs(after.left() - (2 * shown.left() - kHalfInchPoints)) < 0.5,
                 qPrintable(QStringLiteral("%1 (%2 %3 shown)").arg(after.left()).arg(dShownLeft).arg(strUnit)));
        // The top margin was not touched, so adding and taking off the half inch must cancel out.
        QVERIFY(std::abs(after.top() - area.top()) < 0.01);
    }

    // Has to stay the last test slot, for on systems other than Windows it also answers for what
    // the tests before it have written.
    void nothingIsWrittenToASettingsStore()
    {
#ifdef _WIN32
        // Qt takes these from the system, not from HOME: what was there
        // before stays, and nothing may come.
        const QStringList before = WindowsSettingsStores();
#else
        const QString strConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Shows that Qt really took the home folder set in main(). Otherwise the test would watch
        // a folder that nobody writes to.
        QVERIFY2(strConfig.startsWith(m_strHome), qPrintable(strConfig));
#endif
        StartWithProgram();
        CDialogPrompts prompts;
        SFileDialog request;
        request.strTitle = QStringLiteral("Open");
        request.filters = SourceFileFilters();
        request.strFolder = m_pShell->m_Folder.path();
#ifdef _WIN32
        // The system's Open dialog, then closed.
        bool bShown = false;
        {
            const std::unique_ptr<QTimer> pCancel = CancelSystemDialogWhenShown(request.strTitle, bShown);
            // The inner block ends the polling as soon as the dialog has come back.
            QVERIFY(!prompts.FileDialog(&Frame(), request));
        }
        // An empty result alone could also mean that no dialog appeared.
        QVERIFY(bShown);
#else
        // The real Open dialog, moved to another folder, then closed.
        QString strShownFolder;
        QVERIFY(!ShowRealFileDialog(prompts, &Frame(), request, [&strShownFolder](QFileDialog& dialog) {
            strShownFolder = dialog.directory().absolutePath();
            // Gives the dialog a new folder it could remember, which is the sort of thing Qt would
            // store.
            dialog.setDirectory(QDir::tempPath());
        }));
        QCOMPARE(strShownFolder, m_pShell->m_Folder.path());
#endif
        // From here on an ordinary session: new, open, edit, save and exit, so that anything
        // stored along the way or on leaving would be found.
        QVERIFY(m_pShell->Router().Execute(ID_FILE_NEW));
        m_pShell->m_Prompts.m_FileNames.push_back(ProgramPath());
        QVERIFY(m_pShell->Router().Execute(ID_FILE_OPEN));
        m_pShell->Type(QStringLiteral("x"));
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QVERIFY(m_pShell->Router().Execute(ID_APP_EXIT));
        QVERIFY(!Frame().isVisible());
        // The shell is destroyed before the folders are examined, so what its destructors might
        // write is included.
        m_pShell.reset();
#ifdef _WIN32
        const QStringList after = WindowsSettingsStores();
        QSet<QString> added(after.cbegin(), after.cend());
        QSet<QString> gone(before.cbegin(), before.cend());
        // What is in both lists has not changed. It is worked out from a copy, since intersect()
        // changes the set it is called on.
        const QSet<QString> both = QSet<QString>(added).intersect(gone);
        // An entry contains its value, so a value changed from 1 to 2 leaves one entry in each set
        // and is reported as a "-" and a "+" line.
        added.subtract(both);
        gone.subtract(both);
        QStringList changed;
        for (const QString& strEntry : added)
            changed << QStringLiteral("+ ") + strEntry;
        for (const QString& strEntry : gone)
            changed << QStringLiteral("- ") + strEntry;
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
#else
        // Nothing at all, from this test or any before it.
        QCOMPARE(EntriesUnder(m_strHome), QStringList());
#endif
    }
};

int main(int argc, char** argv)
{
    // A home of its own, set before Qt reads it, so that a settings file
    // written anywhere under it shows. Caches, which are no settings, go
    // beside it.
    QTemporaryDir root;
    if (!root.isValid() || !QDir(root.path()).mkdir(QStringLiteral("home")))
        return 1;
    const QString strHome = root.filePath(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(strHome));
    // Set along with HOME because an XDG variable inherited from the user's session would take
    // precedence and lead out of the test's home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(strHome + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(strHome + QStringLiteral("/.local/share")));
    // Outside the home folder on purpose: a cache file there would be listed by the settings test
    // and fail it.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    QApplication application(argc, argv);
    // Fonts are measured at 96 dots per inch whatever the screen reports, which keeps the pixel
    // sizes in the tests alike between machines.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    MainFrameTest test(strHome);
    // qExec() returns 0 when no test failed, so the result can serve as the exit code of the
    // program.
    return QTest::qExec(&test, argc, argv);
}

#include "MainFrameTest.moc"
