// The source edit view: a file's bytes come back unchanged, typed line
// breaks follow the file, the caption's modified marker, the Insert key's
// overwrite state, and no size limit of its own.

#include "ShellFixture.h"
#include "platform/CommandIds.h"

#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace
{
QByteArray HighBytes()
{
    QByteArray bytes;
    // The counter is an int, as a signed char could not reach 255; the cast keeps the bit pattern
    // of each byte.
    for (int i = 128; i <= 255; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Files whose bytes an editor is tempted to change.
void AddFileRows()
{
    // Shared by the two tests that compare a saved file with the opened bytes, so a row added here
    // runs in both.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("ADD R1, R1, #1\r\nHALT\r\n");
    QTest::newRow("LF") << QByteArray("ADD R1, R1, #1\nHALT\n");
    // An editor that settles on one kind of line end would change some of these lines.
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\r\nd\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r\nc\r");
    // The length is given because the array would otherwise end at the first NUL and lose the
    // rest.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\n\0", 5);
    QTest::newRow("bytes 128-255") << HighBytes();
    // In order: a lead byte without its continuation, an overlong form, a surrogate, two bytes
    // that UTF-8 never uses, and a sequence cut off by the end of the file. Decoding to a QString
    // and back would replace them.
    QTest::newRow("invalid UTF-8") << QByteArray("\xC3\x28 \xC0\xAF \xED\xA0\x80 \xFF\xFE \xE2\x82");
    // A line end added on saving would show here.
    QTest::newRow("no final line end") << QByteArray(".ORIG x3000\nHALT");
    QTest::newRow("empty file") << QByteArray();
}
} // namespace

class VIRuviViewTest : public QObject
{
    Q_OBJECT

private:
    // A new program for every test function and data row, so prompts, caption and overwrite state
    // start afresh.
    std::unique_ptr<CShellFixture> m_pShell;

    // Uses one fixed name, which the captions and the files read back in the tests rely on. A
    // failed check here leaves only this helper; the calling test is marked as failed but runs on.
    void Open(const QByteArray& bytes)
    {
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), bytes);
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
        // Keys and edit commands are meant for the widget with the focus, so it is set before a
        // test presses any.
        m_pShell->Edit().setFocus();
    }

    // Sent to the viewport, the widget inside the scrolling view; what it does not take goes on to
    // the view, its parent.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_pShell->Edit().viewport(), key, modifiers);
    }

    QString Caption() const { return m_pShell->Frame().GetWindowText(); }

private slots:
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void savedFileKeepsTheOpenedBytes_data() { AddFileRows(); }
    void savedFileKeepsTheOpenedBytes()
    {
        QFETCH(QByteArray, bytes);
        Open(bytes);
        // Changed behind the editor's back: only a real write restores it.
        // Save asks first whether to overwrite the other program's change.
        m_pShell->Write(QStringLiteral("prog.asm"), "stale");
        // Queued before the command, since the question is asked and answered inside Execute.
        m_pShell->m_Prompts.m_Answers.push_back(EPromptAnswer::Yes);
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(CShellFixture::Read(m_pShell->File(QStringLiteral("prog.asm"))), bytes);
        // The overwrite question is the only one: neither opening nor writing these bytes brings
        // up a box of its own.
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
    }

    void characterTypedAndDeletedAtTheEndLeavesTheBytes_data() { AddFileRows(); }
    void characterTypedAndDeletedAtTheEndLeavesTheBytes()
    {
        QFETCH(QByteArray, bytes);
        Open(bytes);
        // At the end, the typed letter cannot come between a CR and its LF or into the middle of a
        // byte sequence.
        Key(Qt::Key_End, Qt::ControlModifier);
        m_pShell->Type(QStringLiteral("x"));
        // Must take away the x alone, also after the row that ends in an incomplete UTF-8
        // sequence.
        Key(Qt::Key_Backspace);
        // The text is as it was, but the document still counts as modified, as two edits were
        // made.
        QVERIFY(m_pShell->Doc().IsModified());
        // No answer is queued here, as nothing else has changed the file on disk.
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(CShellFixture::Read(m_pShell->File(QStringLiteral("prog.asm"))), bytes);
    }

    void typedLineBreakFollowsTheFileLineEnds_data()
    {
        // A null file: the new document of start-up.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("bNewAfterwards");
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::newRow("CR LF file") << QByteArray("a\r\nb\r\n") << false << QByteArray("\r\n");
        QTest::newRow("LF file") << QByteArray("a\nb\n") << false << QByteArray("\n");
        QTest::newRow("new document") << QByteArray() << false << QByteArray("\n");
        // The line end belongs to the document: the CR LF of the file before must not live on in
        // the new one.
        QTest::newRow("new document after a CR LF file") << QByteArray("a\r\nb\r\n") << true << QByteArray("\n");
    }
    void typedLineBreakFollowsTheFileLineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, bNewAfterwards);
        QFETCH(QByteArray, lineBreak);
        // Tests for null, not for empty: a default QByteArray stands for no file at all, so
        // nothing is opened.
        if (!bytes.isNull())
            Open(bytes);
        if (bNewAfterwards)
            QVERIFY(FileNew(m_pShell->Doc()));
        // Taken before the key. The caret is at the start of the document, so the break must come
        // in front of this text.
        const QByteArray before = m_pShell->Edit().GetTextBytes();
        // Needed again here, as Open() is skipped for a new document and FileNew comes after it.
        m_pShell->Edit().setFocus();
        Key(Qt::Key_Return);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), lineBreak + before);
    }

    void typingMarksTheCaptionOnce()
    {
        Open("HALT\n");
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm"));
        m_pShell->Type(QStringLiteral("a"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
        // A second change to a document already modified must not add a second asterisk.
        m_pShell->Type(QStringLiteral("b"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
    }

    void savingRemovesTheMarkerAndTypingAddsItAgain()
    {
        Open("HALT\n");
        m_pShell->Type(QStringLiteral("a"));
        QVERIFY(m_pShell->Router().Execute(ID_FILE_SAVE));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm"));
        // Saving must also arm the marker again, not just remove it, or this change would go
        // unnoticed.
        m_pShell->Type(QStringLiteral("b"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
    }

    void untitledDocumentIsMarkedToo()
    {
        // Typed straight into the document of start-up; no file has been opened.
        m_pShell->Type(QStringLiteral("a"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - Untitled *"));
    }

    // The marker stands for the modified flag: undoing back to the saved
    // text keeps it, as the flag stays set.
    void undoingBackToTheSavedTextKeepsTheMarker()
    {
        Open("HALT\n");
        m_pShell->Type(QStringLiteral("a"));
        // The undo empties the edit made since opening, which the text comparison confirms before
        // the caption is looked at.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("HALT\n"));
        QCOMPARE(Caption(), QStringLiteral("Quorvel - prog.asm *"));
    }

    void newOpenAndSaveAsTakeTheMarkerAway_data()
    {
        QTest::addColumn<int>("nID");
        QTest::addColumn<QString>("strCaption");
        // The command IDs are cast because the column holds an int, and QTest checks the type of
        // each value.
        QTest::newRow("New") << int(ID_FILE_NEW) << "Quorvel - Untitled";
        QTest::newRow("Open") << int(ID_FILE_OPEN) << "Quorvel - other.asm";
        QTest::newRow("Save As") << int(ID_FILE_SAVE_AS) << "Quorvel - copy.asm";
    }
    void newOpenAndSaveAsTakeTheMarkerAway()
    {
        QFETCH(int, nID);
        QFETCH(QString, strCaption);
        Open("HALT\n");
        m_pShell->Type(QStringLiteral("a"));
        // Answers and file names are queued ahead, as the command asks for them while it runs.
        CScriptedPrompts& prompts = m_pShell->m_Prompts;
        // Save changes to prog.asm? No.
        if (nID != ID_FILE_SAVE_AS)
            prompts.m_Answers.push_back(EPromptAnswer::No);
        // The file has to exist before the command opens it; Write() returns its path, which
        // becomes the answer to the file dialog.
        if (nID == ID_FILE_OPEN)
            prompts.m_FileNames.push_back(m_pShell->Write(QStringLiteral("other.asm"), "HALT\n"));
        // Only the path is given: the file is not there yet and the command is to create it.
        if (nID == ID_FILE_SAVE_AS)
            prompts.m_FileNames.push_back(m_pShell->File(QStringLiteral("copy.asm")));
        QVERIFY(m_pShell->Router().Execute(nID));
        QCOMPARE(Caption(), strCaption);
        // Shows that the modified state was reset along with the caption: a change in the new
        // state is marked again.
        m_pShell->Type(QStringLiteral("b"));
        QCOMPARE(Caption(), strCaption + QStringLiteral(" *"));
    }

    void insertFlipsOverwriteAndTypingStillInserts()
    {
        Open("abc");
        // Set up before the first press, so that both flips are counted.
        QSignalSpy changed(&m_pShell->Edit(), &CVIRuviView::overwriteChanged);
        Key(Qt::Key_Insert);
        QVERIFY(m_pShell->Edit().IsOverwrite());
        m_pShell->Type(QStringLiteral("X"));
        // With real overwriting the a would be gone and the text would be "Xbc"; here only the
        // state changes.
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("Xabc"));
        Key(Qt::Key_Insert);
        QVERIFY(!m_pShell->Edit().IsOverwrite());
        m_pShell->Type(QStringLiteral("Y"));
        // The caret stands after the X, so the Y comes second.
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("XYabc"));
        // One signal for each Insert press; the typing in between sends none.
        QCOMPARE(changed.count(), 2);
    }

    void autoRepeatedInsertFlipsOnEveryPress()
    {
        Open("abc");
        for (int i = 0; i < 3; ++i)
        {
            // Built by hand to set the last argument, which marks the second and third press as
            // auto-repeated, as when the key is held down.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier, QString(), i > 0);
            // Only presses are sent, without releases, and they go directly to the view.
            QApplication::sendEvent(&m_pShell->Edit(), &press);
        }
        QVERIFY(m_pShell->Edit().IsOverwrite());
    }

    void shiftInsertPastesWithoutFlippingOverwrite()
    {
        Open("abc");
        // The caret is at the start, so the pasted text is expected before the a.
        QApplication::clipboard()->setText(QStringLiteral("PASTED"));
        Key(Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("PASTEDabc"));
        QVERIFY(!m_pShell->Edit().IsOverwrite());
    }

    void ctrlInsertCopiesWithoutFlippingOverwrite()
    {
        Open("abc");
        // A known old text, so that a copy which did nothing is told from one that worked.
        QApplication::clipboard()->setText(QStringLiteral("old"));
        // Selects "ab", from position 0 up to but not including 2.
        m_pShell->Edit().SetSel(0, 2);
        Key(Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab"));
        QVERIFY(!m_pShell->Edit().IsOverwrite());
    }

    // Keys a plain edit field does not have: QScintilla's own bindings that
    // cut, delete, copy, duplicate or swap lines, change case, select
    // rectangles, move by paragraph or word part, scroll or zoom; and Alt with
    // a letter that is no mnemonic.
    void releasedKeyChangesNothing_data()
    {
        QTest::addColumn<int>("nKey");
        QTest::addColumn<int>("nModifiers");
        // Kept as plain ints for the int column below and turned back into modifiers when the key
        // is pressed.
        const int nCtrl = Qt::ControlModifier;
        const int nCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const int nAltShift = Qt::AltModifier | Qt::ShiftModifier;
        const int nAlt = Qt::AltModifier;
        QTest::newRow("Ctrl+L cuts the line") << int(Qt::Key_L) << nCtrl;
        QTest::newRow("Ctrl+Shift+L deletes the line") << int(Qt::Key_L) << nCtrlShift;
        QTest::newRow("Ctrl+Shift+T copies the line") << int(Qt::Key_T) << nCtrlShift;
        QTest::newRow("Ctrl+T swaps lines") << int(Qt::Key_T) << nCtrl;
        QTest::newRow("Ctrl+D duplicates") << int(Qt::Key_D) << nCtrl;
        QTest::newRow("Ctrl+U lowers the case") << int(Qt::Key_U) << nCtrl;
        QTest::newRow("Ctrl+Shift+U raises the case") << int(Qt::Key_U) << nCtrlShift;
        QTest::newRow("Ctrl+Shift+Backspace deletes to the line start") << int(Qt::Key_Backspace) << nCtrlShift;
        QTest::newRow("Ctrl+Shift+Delete deletes to the line end") << int(Qt::Key_Delete) << nCtrlShift;
        QTest::newRow("Ctrl+] paragraph down") << int(Qt::Key_BracketRight) << nCtrl;
        QTest::newRow("Ctrl+Shift+] paragraph down") << int(Qt::Key_BracketRight) << nCtrlShift;
        QTest::newRow("Ctrl+[ paragraph up") << int(Qt::Key_BracketLeft) << nCtrl;
        QTest::newRow("Ctrl+Shift+[ paragraph up") << int(Qt::Key_BracketLeft) << nCtrlShift;
        QTest::newRow("Ctrl+/ word part left") << int(Qt::Key_Slash) << nCtrl;
        QTest::newRow("Ctrl+Shift+/ word part left") << int(Qt::Key_Slash) << nCtrlShift;
        QTest::newRow("Ctrl+\\ word part right") << int(Qt::Key_Backslash) << nCtrl;
        QTest::newRow("Ctrl+Shift+\\ word part right") << int(Qt::Key_Backslash) << nCtrlShift;
        QTest::newRow("Ctrl+Down scrolls") << int(Qt::Key_Down) << nCtrl;
        QTest::newRow("Ctrl+Up scrolls") << int(Qt::Key_Up) << nCtrl;
        QTest::newRow("Ctrl++ zooms in") << int(Qt::Key_Plus) << nCtrl;
        QTest::newRow("Ctrl+- zooms out") << int(Qt::Key_Minus) << nCtrl;
        QTest::newRow("Alt+Home display line start") << int(Qt::Key_Home) << nAlt;
        QTest::newRow("Alt+End display line end") << int(Qt::Key_End) << nAlt;
        // The eight movement keys differ only in name. addRow builds each row's title from the
        // key's name, so that a failure tells which one it was.
        for (const auto& [key, pszName] : {std::pair(Qt::Key_Down, "Down"), std::pair(Qt::Key_Up, "Up"),
                                           std::pair(Qt::Key_Left, "Left"), std::pair(Qt::Key_Right, "Right"),
                                           std::pair(Qt::Key_Home, "Home"), std::pair(Qt::Key_End, "End"),
                                           std::pair(Qt::Key_PageUp, "PageUp"), std::pair(Qt::Key_PageDown, "PageDown")})
            QTest::addRow("Alt+Shift+%s rectangle", pszName) << int(key) << nAltShift;
        // With Alt held the letter must be dropped, not typed in place of the selection.
        QTest::newRow("Alt+Q types nothing") << int(Qt::Key_Q) << nAlt;
        QTest::newRow("Alt+W types nothing") << int(Qt::Key_W) << nAlt;
        QTest::newRow("Alt+Shift+Q types nothing") << int(Qt::Key_Q) << nAltShift;
        QTest::newRow("Alt+1 types nothing") << int(Qt::Key_1) << nAlt;
    }
    void releasedKeyChangesNothing()
    {
        QFETCH(int, nKey);
        QFETCH(int, nModifiers);
        QByteArray bytes;
        // Every line differs, so a copied or swapped line shows. The capitals and the underscore
        // give the case and word-part keys something to act on, and a hundred lines leave room to
        // scroll.
        for (int i = 0; i < 100; ++i)
            bytes += "word" + QByteArray::number(i) + " Other_Part\n";
        Open(bytes);
        CVIRuviView& edit = m_pShell->Edit();
        // Starts away from the top, so that scrolling up would be noticed as well as scrolling
        // down.
        edit.LineScroll(40);
        const long nStart = edit.LineIndex(50) + 2;
        edit.SetSel(nStart, nStart + 8);
        // A known text on the clipboard gives away a key that cuts or copies.
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        // Read after the selection is set, as that may scroll the view by itself.
        const int nFirst = edit.GetFirstVisibleLine();
        const long nZoom = edit.SendScintilla(QsciScintillaBase::SCI_GETZOOM);
        QTest::keyClick(edit.viewport(), Qt::Key(nKey), Qt::KeyboardModifiers(nModifiers));
        QCOMPARE(edit.GetTextBytes(), bytes);
        QVERIFY(!m_pShell->Doc().IsModified());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clip"));
        // Start and end are both compared: a key that only moved the caret would leave the text
        // alone but lose or change the selection.
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), nStart);
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), nStart + 8);
        // A rectangle could have the same two ends as the old selection, so the mode is checked
        // separately.
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONMODE), long(QsciScintillaBase::SC_SEL_STREAM));
        // Scrolling leaves text and selection as they were and shows only here.
        QCOMPARE(edit.GetFirstVisibleLine(), nFirst);
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETZOOM), nZoom);
    }

    // What a student expects of a code editor stays.
    void keptKeyEdits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("nSelStart");
        QTest::addColumn<int>("nSelEnd");
        QTest::addColumn<int>("nKey");
        QTest::addColumn<int>("nModifiers");
        QTest::addColumn<QByteArray>("expected");
        // Where start and end are the same number, the row expects a bare caret at that position
        // and no selection.
        QTest::addColumn<int>("nExpectedStart");
        QTest::addColumn<int>("nExpectedEnd");
        const int nNone = Qt::NoModifier;
        const int nCtrl = Qt::ControlModifier;
        const int nShift = Qt::ShiftModifier;
        const int nCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const QByteArray text = "alpha beta\ngamma\n";
        // The selection ends inside line b, yet both lines are indented. Afterwards it covers
        // whole lines: 0 to 6 is the six bytes of "\ta\n\tb\n".
        QTest::newRow("Tab indents a selected block") << QByteArray("a\nb\nc\n") << 0 << 3 << int(Qt::Key_Tab) << nNone
                                                      << QByteArray("\ta\n\tb\nc\n") << 0 << 6;
        // Qt reports Shift+Tab as a key of its own, Key_Backtab. The two tabs go, and the
        // selection becomes the four bytes of "a\nb\n".
        QTest::newRow("Shift+Tab takes the indent back") << QByteArray("\ta\n\tb\nc\n") << 0 << 5 << int(Qt::Key_Backtab)
                                                         << nShift << QByteArray("a\nb\nc\n") << 0 << 4;
        // Without a selection the same key puts in one tab, and the caret moves behind it.
        QTest::newRow("Tab types a tab") << text << 0 << 0 << int(Qt::Key_Tab) << nNone << "\t" + text << 1 << 1;
        // Position 10 is the end of "beta"; the four letters go and the blank before them stays,
        // so the caret lands on 6.
        QTest::newRow("Ctrl+Backspace deletes the word before") << text << 10 << 10 << int(Qt::Key_Backspace) << nCtrl
                                                                << QByteArray("alpha \ngamma\n") << 6 << 6;
        // Forwards, the blank after the word goes with it: six bytes, and the text begins with
        // "beta".
        QTest::newRow("Ctrl+Delete deletes the word after") << text << 0 << 0 << int(Qt::Key_Delete) << nCtrl
                                                            << QByteArray("beta\ngamma\n") << 0 << 0;
        QTest::newRow("Ctrl+Right moves a word") << text << 0 << 0 << int(Qt::Key_Right) << nCtrl << text << 6 << 6;
        QTest::newRow("Ctrl+Shift+Right selects a word") << text << 0 << 0 << int(Qt::Key_Right) << nCtrlShift << text << 0 << 6;
        // The first line is 11 bytes with its line break, so the caret arrives at the start of
        // "gamma".
        QTest::newRow("Shift+Down selects a line") << text << 0 << 0 << int(Qt::Key_Down) << nShift << text << 0 << 11;
        QTest::newRow("End goes to the line end") << text << 0 << 0 << int(Qt::Key_End) << nNone << text << 10 << 10;
        QTest::newRow("Shift+Home selects to the line start") << text << 4 << 4 << int(Qt::Key_Home) << nShift << text << 0 << 4;
        // 11 bytes of the first line and 6 of the second give 17, the empty line after the last
        // break.
        QTest::newRow("Ctrl+End goes to the end") << text << 0 << 0 << int(Qt::Key_End) << nCtrl << text << 17 << 17;
        QTest::newRow("Ctrl+Shift+Home selects to the start") << text << 8 << 8 << int(Qt::Key_Home) << nCtrlShift << text << 0 << 8;
        // The text is shorter than a page, so the caret stops on the empty last line, at 17.
        QTest::newRow("PageDown goes a page down") << text << 0 << 0 << int(Qt::Key_PageDown) << nNone << text << 17 << 17;
        QTest::newRow("Ctrl+A selects all") << text << 3 << 3 << int(Qt::Key_A) << nCtrl << text << 0 << 17;
    }
    void keptKeyEdits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, nSelStart);
        QFETCH(int, nSelEnd);
        QFETCH(int, nKey);
        QFETCH(int, nModifiers);
        QFETCH(QByteArray, expected);
        QFETCH(int, nExpectedStart);
        QFETCH(int, nExpectedEnd);
        Open(bytes);
        CVIRuviView& edit = m_pShell->Edit();
        edit.SetSel(nSelStart, nSelEnd);
        QTest::keyClick(edit.viewport(), Qt::Key(nKey), Qt::KeyboardModifiers(nModifiers));
        QCOMPARE(edit.GetTextBytes(), expected);
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), long(nExpectedStart));
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), long(nExpectedEnd));
    }

    void ctrlYRedoesWhatCtrlZUndid()
    {
        Open("HALT\n");
        m_pShell->Type(QStringLiteral("x"));
        // The text is checked after the undo too, or a Ctrl+Z that did nothing would leave the
        // same final text.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("HALT\n"));
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("xHALT\n"));
    }

    // The window's accelerators and menus still reach past the editor.
    void accelerator_data()
    {
        QTest::addColumn<int>("nKey");
        QTest::addColumn<int>("nModifiers");
        QTest::addColumn<QByteArray>("expected");
        // Typing the A makes "ALPHA beta", and the two selected bytes "AL" are cut.
        QTest::newRow("Ctrl+X cuts") << int(Qt::Key_X) << int(Qt::ControlModifier) << QByteArray("PHA beta\n");
        QTest::newRow("Shift+Delete cuts") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << QByteArray("PHA beta\n");
        // The pasted text replaces the selected "AL", it is not put in front of it.
        QTest::newRow("Ctrl+V pastes") << int(Qt::Key_V) << int(Qt::ControlModifier) << QByteArray("clipPHA beta\n");
        // Takes back the typed A and gives the opened text again; with the selection replaced or
        // the key ignored, the result would differ.
        QTest::newRow("Alt+Backspace undoes") << int(Qt::Key_Backspace) << int(Qt::AltModifier) << QByteArray("LPHA beta\n");
    }
    void accelerator()
    {
        QFETCH(int, nKey);
        QFETCH(int, nModifiers);
        QFETCH(QByteArray, expected);
        Open("LPHA beta\n");
        m_pShell->Type(QStringLiteral("A"));
        // Set after typing and before the key, so that the paste row has a known text to insert.
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        m_pShell->Edit().SetSel(0, 2);
        Key(Qt::Key(nKey), Qt::KeyboardModifiers(nModifiers));
        QCOMPARE(m_pShell->Edit().GetTextBytes(), expected);
    }

    void altWithAMnemonicOpensItsMenu()
    {
        Open("HALT\n");
        Key(Qt::Key_F, Qt::AltModifier);
        // The menu may open only once events are handled, so the test waits for a popup instead of
        // looking once.
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        // Gives null for a popup that is not a menu; this is checked before the title is read.
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(pMenu);
        QCOMPARE(pMenu->title(), QStringLiteral("&File"));
        // Closed before the remaining checks, so no popup is left open when the program is taken
        // down.
        pMenu->close();
        // The letter that opened the menu must not have reached the text.
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("HALT\n"));
        QVERIFY(!m_pShell->Doc().IsModified());
    }

    void horizontalRangeFollowsTheLongestLine()
    {
        CVIRuviView& edit = m_pShell->Edit();
        // The range is measured as lines are drawn, and set on the bar a
        // moment after.
        const auto range = [&] {
            // Draws at once, so the lines in view are measured before the wait below lets the bar
            // be updated.
            edit.viewport()->repaint();
            QTest::qWait(200);
            return edit.horizontalScrollBar()->maximum();
        };
        Open("        .ORIG x3000\n        HALT\n        .END\n");
        // The three short lines fit the view, so there is nothing to scroll to.
        QCOMPARE(range(), 0);
        const QByteArray longLine = "; " + QByteArray(500, 'x');
        Open(longLine + "\nHALT\n");
        // The x position in pixels of the end of the long line, measured by the editor with its
        // own font, so no character width is assumed.
        const int nLongWidth = static_cast<int>(
            edit.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(longLine.size())));
        QVERIFY(range() >= nLongWidth - edit.viewport()->width());
        // A short file after a long one: nothing to scroll to again.
        Open("HALT\n");
        QCOMPARE(range(), 0);
    }

    // The caret's display line stands wholly above the horizontal bar.
    bool CaretLineInView() const
    {
        // Rows are counted as displayed, from the first visible one, so a caret above the view
        // gives a negative row.
        CVIRuviView& edit = m_pShell->Edit();
        const long nCaret = edit.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const int nRow = edit.DisplayLineFromChar(nCaret) - edit.GetFirstVisibleLine();
        // The lower edge of the row is compared, as a row half hidden is not in view. With a line
        // height of 16 and a viewport of 100, row 5 ends at 96 and passes, row 6 ends at 112 and
        // fails.
        return nRow >= 0 && (nRow + 1) * edit.GetLineHeight() <= edit.viewport()->height();
    }

    void horizontalBarCoversTheLongestLineFromTheStart()
    {
        QByteArray bytes = "\t.ORIG x3000\n";
        for (int nLine = 2; nLine <= 201; ++nLine)
            bytes += nLine == 40 ? "\tADD R1, R1, #1 ; " + QByteArray(380, 'x') + "\n" : QByteArray("\tADD R1, R1, #1\n");
        bytes += "\t.END\n";
        Open(bytes);
        CVIRuviView& edit = m_pShell->Edit();
        // Lets pending layout and scroll bar updates happen before the bar is looked at.
        QCoreApplication::processEvents();
        // Before line 40 was ever drawn.
        QVERIFY(edit.horizontalScrollBar()->isVisible());
        const auto x = [&](long nPosition) {
            return static_cast<int>(edit.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, nPosition));
        };
        // The difference of two positions, so the margin to the left of the text cancels out.
        const int nLongWidth = x(edit.LineIndex(39) + edit.LineLength(39)) - x(edit.LineIndex(39));
        // Prints both widths when the check fails, as the plain condition would not tell how far
        // they are apart.
        QVERIFY2(edit.ScrollWidth() >= nLongWidth, qPrintable(QStringLiteral("%1 < %2").arg(edit.ScrollWidth()).arg(nLongWidth)));
        QVERIFY(edit.horizontalScrollBar()->maximum() >= nLongWidth - edit.viewport()->width());
        Key(Qt::Key_End, Qt::ControlModifier);
        Key(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 39; ++i)
        {
            Key(Qt::Key_Down);
            QCoreApplication::processEvents();
            // After press i, counted from 0, the caret is on line i + 2, counted from 1.
            QVERIFY2(CaretLineInView(), qPrintable(QStringLiteral("line %1").arg(i + 2)));
        }
        // Index 39 confirms that each press moved exactly one line, so the long line was reached.
        QCOMPARE(edit.LineFromChar(-1), 39);
    }

    void caretLineStaysInViewWhenTheBarAppears()
    {
        QByteArray bytes;
        for (int nLine = 0; nLine < 100; ++nLine)
            bytes += "\tHALT\n";
        Open(bytes);
        CVIRuviView& edit = m_pShell->Edit();
        // The starting point of the test: with the bar already there, its appearance could not
        // move anything.
        QVERIFY(!edit.horizontalScrollBar()->isVisible());
        // The caret on the last whole row, then a line typed longer than the view.
        const int nLastRow = edit.viewport()->height() / edit.GetLineHeight() - 1;
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(edit.LineIndex(nLastRow)));
        // Makes sure the row was worked out correctly before the typing changes the view.
        QVERIFY(CaretLineInView());
        // 302 characters in one line, enough to go past the right edge and call for the bar.
        m_pShell->Type(QStringLiteral("; ") + QString(300, QLatin1Char('y')));
        edit.viewport()->repaint();
        // The bar follows the drawing a little later, so events are handled for a moment.
        QTest::qWait(100);
        QVERIFY(edit.horizontalScrollBar()->isVisible());
        // The bar takes its height from the viewport, so the last row would be hidden unless the
        // view scrolls to the caret.
        QVERIFY(CaretLineInView());
    }

    void fileLargerThanAMebibyteOpensWhole()
    {
        QByteArray bytes;
        // Goes on until the text is larger than 1148575 bytes. Each line holds the size reached so
        // far, so no two are alike, and a part that is missing or out of place shows in the
        // comparison.
        while (bytes.size() <= 1048575 + 100000)
            bytes += "        ADD R1, R1, #1 ; line " + QByteArray::number(bytes.size()) + "\r\n";
        Open(bytes);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), bytes);
        // No box may have come up, such as a warning or a question about the size.
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
        // Loading the text must not count as an edit, however long it is.
        QVERIFY(!m_pShell->Doc().IsModified());
    }
};

// Supplies main() with a QApplication, needed for the widgets, the clipboard and the menus used
// above.
QTEST_MAIN(VIRuviViewTest)
#include "VIRuviViewTest.moc"
