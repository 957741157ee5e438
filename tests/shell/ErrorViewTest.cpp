// Go-to-line: a double-click on an error selects its line in the editor,
// scrolled into view, and gives the editor the keys.

#include "ShellFixture.h"

#include "platform/CommandIds.h"
#include "shell/MessageListModel.h"

#include <QAction>
#include <QHelpEvent>
#include <QListView>
#include <QToolBar>
#include <QTest>
#include <QToolTip>

namespace
{
// Lines "L1" to "Ln", each ended by the line end given; line 50 is empty.
QByteArray NumberedLines(int nLines, const QByteArray& lineEnd)
{
    QByteArray bytes;
    for (int i = 1; i <= nLines; ++i)
    {
        if (i != 50)
            bytes += "L" + QByteArray::number(i);
        bytes += lineEnd;
    }
    return bytes;
}

// The dark pixels of the list's row nIndex as drawn: a box drawn round a
// character shows as more ink than the plain letter in its place.
int InkOfRow(QListView& list, int nIndex)
{
    const QImage row = list.viewport()->grab(list.visualRect(list.model()->index(nIndex, 0))).toImage();
    int nInk = 0;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            nInk += qGray(row.pixel(x, y)) < 128 ? 1 : 0;
    return nInk;
}
} // namespace

class ErrorViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CShellFixture> m_pShell;

    // Opens the file and puts one error per line given into the list, as a
    // translate command would, after a progress line.
    void OpenWithMessages(const QByteArray& bytes, const QList<int>& lines)
    {
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), bytes);
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
        CErrorView& errors = m_pShell->Errors();
        errors.AddMessage(0, "Assembling prog.asm...");
        for (int nLine : lines)
            errors.AddMessage(nLine, "Line " + std::to_string(nLine) + ": problem");
        errors.FlushMessages();
    }

    // Opens the file and assembles it: the errors are in the list and marked.
    void Assemble(const QByteArray& bytes)
    {
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), bytes);
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
    }

    int RowStartingWith(const QString& strStart) const
    {
        const QStringList messages = m_pShell->Messages();
        for (int i = 0; i < messages.size(); ++i)
            if (messages[i].startsWith(strStart))
                return i;
        return -1;
    }

    int VisibleLines() const
    {
        return m_pShell->Edit().GetClientHeight() / m_pShell->Edit().GetLineHeight();
    }

    QByteArray Selected() const
    {
        CVIRuviView& edit = m_pShell->Edit();
        const long nStart = edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long nEnd = edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        return edit.GetTextBytes().mid(nStart, nEnd - nStart);
    }

private slots:
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void lineAlreadyVisibleIsSelectedWithoutScrolling()
    {
        OpenWithMessages(NumberedLines(200, "\n"), {3});
        m_pShell->DoubleClickMessage(1);
        QCOMPARE(m_pShell->Edit().GetFirstVisibleLine(), 0);
        QCOMPARE(Selected(), QByteArray("L3"));
    }

    void lineBelowStandsInTheMiddleRow()
    {
        OpenWithMessages(NumberedLines(200, "\n"), {120});
        m_pShell->DoubleClickMessage(1);
        QCOMPARE(m_pShell->Edit().GetFirstVisibleLine(), 119 - VisibleLines() / 2);
        QCOMPARE(Selected(), QByteArray("L120"));
    }

    void lineAboveStandsInTheMiddleRow()
    {
        OpenWithMessages(NumberedLines(200, "\n"), {100});
        m_pShell->Edit().LineScroll(150);
        QCOMPARE(m_pShell->Edit().GetFirstVisibleLine(), 150);
        m_pShell->DoubleClickMessage(1);
        QCOMPARE(m_pShell->Edit().GetFirstVisibleLine(), 99 - VisibleLines() / 2);
        QCOMPARE(Selected(), QByteArray("L100"));
    }

    void lineNearTheTopScrollsToTheTop()
    {
        OpenWithMessages(NumberedLines(200, "\n"), {2});
        m_pShell->Edit().LineScroll(150);
        m_pShell->DoubleClickMessage(1);
        QCOMPARE(m_pShell->Edit().GetFirstVisibleLine(), 0);
        QCOMPARE(Selected(), QByteArray("L2"));
    }

    void emptyLineSelectsItsOwnLineBreak_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }
    void emptyLineSelectsItsOwnLineBreak()
    {
        QFETCH(QByteArray, lineEnd);
        OpenWithMessages(NumberedLines(200, lineEnd), {50});
        m_pShell->DoubleClickMessage(1);
        QCOMPARE(Selected(), lineEnd);
    }

    void progressLineChangesNothing()
    {
        OpenWithMessages(NumberedLines(200, "\n"), {120});
        m_pShell->Edit().SetSel(3, 5);
        m_pShell->DoubleClickMessage(0);
        QCOMPARE(m_pShell->Edit().GetFirstVisibleLine(), 0);
        QCOMPARE(Selected(), QByteArray("L2"));
        QVERIFY(m_pShell->Errors().MessageList().hasFocus());
    }

    void linePastTheEndRemovesTheSelection()
    {
        OpenWithMessages(NumberedLines(20, "\n"), {500});
        m_pShell->Edit().SetSel(0, 2);
        m_pShell->DoubleClickMessage(1);
        QCOMPARE(Selected(), QByteArray());
    }

    void lineCountedByLineFeedsAcrossLoneCarriageReturns()
    {
        // The assembler reads "a\rb" as one line: line 2 is "c".
        OpenWithMessages("a\rb\nc\n", {2});
        m_pShell->DoubleClickMessage(1);
        QCOMPARE(Selected(), QByteArray("c"));
    }

    void errorFollowsItsMarkerAfterEdits_data()
    {
        // What is typed at the start of the text, or (a backspace) at the
        // start of the error's line.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("nLine");
        QTest::addColumn<QString>("strTyped");
        QTest::addColumn<QByteArray>("selected");
        const QByteArray program = "        .ORIG x3000\n        ADD R0, R0, #99\n        HALT\n        LD R9, X\n        .END\n";
        QTest::newRow("lines inserted above") << program << 2 << QStringLiteral("; one\n; two\n")
                                              << QByteArray("        ADD R0, R0, #99");
        QTest::newRow("line joined to the one above")
            << program << 2 << QStringLiteral("\b") << QByteArray("        .ORIG x3000        ADD R0, R0, #99");
        // The editor breaks lines at a lone CR as well; the assembler does not.
        QTest::newRow("lone CR above") << QByteArray("        .ORIG x3000\n; a\rb\n        ADD R0, R0, #99\n        .END\n")
                                       << 3 << QStringLiteral("; one\n") << QByteArray("        ADD R0, R0, #99");
    }
    void errorFollowsItsMarkerAfterEdits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, nLine);
        QFETCH(QString, strTyped);
        QFETCH(QByteArray, selected);
        Assemble(bytes);
        CVIRuviView& edit = m_pShell->Edit();
        if (strTyped == QLatin1String("\b"))
        {
            edit.SetSel(edit.LineIndex(nLine - 1), edit.LineIndex(nLine - 1));
            QTest::keyClick(edit.viewport(), Qt::Key_Backspace);
        }
        else
        {
            edit.SetSel(0, 0);
            m_pShell->Type(strTyped);
        }
        const int nRow = RowStartingWith(QStringLiteral("Line %1: ").arg(nLine));
        QVERIFY(nRow > 0);
        m_pShell->DoubleClickMessage(nRow);
        QCOMPARE(Selected(), selected);
    }

    void errorWhoseLineWasDeletedGoesToTheStoredLine()
    {
        Assemble("        .ORIG x3000\n        ADD R0, R0, #99\n        HALT\n        LD R9, X\n        .END\n");
        CVIRuviView& edit = m_pShell->Edit();
        // The whole of line 2 with its line end, as a user selects it.
        edit.SetSel(edit.LineIndex(1), edit.LineIndex(2));
        QTest::keyClick(edit.viewport(), Qt::Key_Delete);
        QCOMPARE(edit.ErrorMarkers().MarkedLines(), std::vector<int>({2}));
        m_pShell->DoubleClickMessage(RowStartingWith(QStringLiteral("Line 2: ")));
        QCOMPARE(Selected(), QByteArray("        HALT"));
        // The marker of line 4 moved up with its text.
        m_pShell->DoubleClickMessage(RowStartingWith(QStringLiteral("Line 4: ")));
        QCOMPARE(Selected(), QByteArray("        LD R9, X"));
    }

    void shortLineSelectedWhileScrolledRightComesIntoView()
    {
        const QByteArray shortLine = "        ADD R0, R0, #99 ; a short line";
        OpenWithMessages("; " + QByteArray(300, 'x') + "\nL2\n" + shortLine + "\n", {1, 3});
        CVIRuviView& edit = m_pShell->Edit();
        // Scrolled right, as far as the long line goes.
        m_pShell->DoubleClickMessage(1);
        edit.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 1500UL);
        QVERIFY(edit.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET) > 0);
        m_pShell->DoubleClickMessage(2);
        QCOMPARE(Selected(), shortLine);
        const auto x = [&](long nPosition) {
            return edit.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, nPosition);
        };
        const long nStart = edit.LineIndex(2);
        QVERIFY(x(nStart) >= 0);
        QVERIFY(x(nStart + shortLine.size()) <= edit.viewport()->width());
    }

    void byteThatIsNotUtf8ShowsAsItsHexBox()
    {
        // A label written in Latin-1, defined twice: the messages quote it.
        Assemble("        .ORIG x3000\nlab\xe9l   ADD R0, R0, #1\nlab\xe9l   HALT\n        .END\n");
        const int nRow = RowStartingWith(QStringLiteral("Line 2: "));
        QVERIFY(nRow > 0);
        QListView& list = m_pShell->Errors().MessageList();
        const QString strText = list.model()->index(nRow, 0).data().toString();
        QVERIFY(strText.contains(QStringLiteral("lab") + QChar(0xDCE9) + QStringLiteral("l")));
        QVERIFY(!strText.contains(QChar(0xFFFD)));
        QVERIFY(!strText.contains(QLatin1Char('?')));
        // Drawn as a box of the text's colour, not as the digits alone.
        m_pShell->Errors().AddMessage(0, QString(strText).replace(QChar(0xDCE9), QStringLiteral("xE9")).toStdString());
        m_pShell->Errors().FlushMessages();
        list.clearSelection();
        QVERIFY(InkOfRow(list, nRow) > InkOfRow(list, m_pShell->Errors().GetCount() - 1) + 100);
    }

    // A control character of a binary file opened by mistake, or the
    // byte-order mark some editors write first, shows by its name in a box,
    // as the editor shows it, not as a missing glyph or as nothing at all
    // ("found '.ORIG'" where .ORIG was expected).
    void characterWithoutAGlyphShowsAsItsNamedBox_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("strQuoted");
        QTest::newRow("control characters") << QByteArray("\x7f" "ELF\x02\x01\x01\n")
                                            << QStringLiteral("\x7f" "ELF\x02\x01\x01");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF.ORIG x3000\nHALT\n.END\n")
                                         << QStringLiteral("'\uFEFF.ORIG'");
        QTest::newRow("no-break space") << QByteArray("\xC2\xA0.ORIG x3000\nHALT\n.END\n")
                                        << QStringLiteral("'\u00A0.ORIG'");
        QTest::newRow("zero-width space") << QByteArray(".ORIG\xE2\x80\x8B x3000\nHALT\n.END\n")
                                          << QStringLiteral("'.ORIG\u200B'");
    }
    void characterWithoutAGlyphShowsAsItsNamedBox()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, strQuoted);
        Assemble(source);
        const int nRow = RowStartingWith(QStringLiteral("Line 1: "));
        QVERIFY(nRow > 0);
        QListView& list = m_pShell->Errors().MessageList();
        const QString strText = list.model()->index(nRow, 0).data().toString();
        QVERIFY2(strText.contains(strQuoted), qPrintable(strText));
        // The editor names such a character in its box as the list does.
        for (const QChar c : strQuoted)
            if (const char* pszName = CEditView::InvisibleCharacterName(c.unicode()))
            {
                char szName[16] = {};
                m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_GETREPRESENTATION,
                                               QString(c).toUtf8().constData(), szName);
                QCOMPARE(QByteArray(szName), QByteArray(pszName));
            }
        // The same message with plain letters in the characters' places.
        QString strPlain = strText;
        for (QChar& c : strPlain)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || CEditView::InvisibleCharacterName(c.unicode()))
                c = QLatin1Char('o');
        m_pShell->Errors().AddMessage(0, strPlain.toStdString());
        m_pShell->Errors().FlushMessages();
        list.clearSelection();
        QVERIFY(InkOfRow(list, nRow) > InkOfRow(list, m_pShell->Errors().GetCount() - 1) + 200);
    }

    // A message cut at the right edge can be read whole in a tooltip; one
    // that fits shows none.
    void cutMessageShowsWholeInATooltip()
    {
        OpenWithMessages("L1\n", {});
        CErrorView& errors = m_pShell->Errors();
        const std::string strLong = "Line 1: " + std::string(300, 'w') + " lab\xE9l";
        errors.AddMessage(1, strLong);
        errors.FlushMessages();
        QListView& list = errors.MessageList();
        list.resize(300, list.height());
        const auto tipAt = [&](int nRow) {
            QToolTip::hideText();
            QTest::qWaitFor([] { return !QToolTip::isVisible(); });
            const QPoint at = list.visualRect(list.model()->index(nRow, 0)).center();
            QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list.viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(1), QString::fromStdString(strLong.substr(0, strLong.size() - 5)) + QStringLiteral("lab[xE9]l"));
        QCOMPARE(tipAt(0), QString());
    }

    void bytesThatAreNotUtf8AreOneCharacterEach_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("escaped");
        QTest::newRow("valid UTF-8 stays") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << QList<int>{};
        QTest::newRow("Latin-1 letter") << QByteArray("lab\xE9l") << QList<int>{0xE9};
        QTest::newRow("stray continuation byte") << QByteArray("a\x80") << QList<int>{0x80};
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QList<int>{0xC0, 0xAF};
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << QList<int>{0xE0, 0x80, 0xAF};
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QList<int>{0xED, 0xA0, 0x80};
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QList<int>{0xF4, 0x90, 0x80, 0x80};
        QTest::newRow("cut short at the end") << QByteArray("x\xE2\x82") << QList<int>{0xE2, 0x82};
        QTest::newRow("FF and FE") << QByteArray("\xFF\xFE") << QList<int>{0xFF, 0xFE};
    }
    void bytesThatAreNotUtf8AreOneCharacterEach()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, escaped);
        const QString strText = CMessageListModel::DecodeText(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        QList<int> seen;
        for (QChar c : strText)
            if (CMessageListModel::EscapedByte(c) >= 0)
                seen << CMessageListModel::EscapedByte(c);
        QCOMPARE(seen, escaped);
        QVERIFY(!strText.contains(QChar(0xFFFD)));
        if (escaped.isEmpty())
            QCOMPARE(strText, QString::fromUtf8(bytes));
    }

    // The caret goes to the end of the selection; when the line is wider
    // than the view, its start is what is shown, and the caret goes there,
    // where it is seen: typing must never go to a place off the screen.
    void lineLongerThanTheViewShowsItsStartWithTheCaret()
    {
        const QByteArray longLine = "        ADD R0, R0, #99 ; " + QByteArray(400, 'x');
        const QByteArray shortLine = "        ADD R0, R0, #99";
        OpenWithMessages("L1\n" + longLine + "\n" + shortLine + "\n", {2, 3});
        CVIRuviView& edit = m_pShell->Edit();
        const auto caretX = [&] {
            return edit.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                                      edit.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        };
        const long nStart = edit.LineIndex(1);
        for (const unsigned long nOffsetBefore : {0UL, 900UL, 5000UL})
        {
            edit.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, nOffsetBefore);
            m_pShell->DoubleClickMessage(1);
            QCOMPARE(Selected(), longLine);
            QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), nStart);
            QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0L);
            QVERIFY(caretX() >= 0 && caretX() < edit.viewport()->width());
        }
        // A line that fits keeps the caret at its end, in view.
        m_pShell->DoubleClickMessage(2);
        QCOMPARE(Selected(), shortLine);
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), edit.LineIndex(2) + shortLine.size());
        QVERIFY(caretX() >= 0 && caretX() < edit.viewport()->width());
        // Typing replaces the selected line, where the user sees it.
        m_pShell->DoubleClickMessage(1);
        m_pShell->Type(QStringLiteral("L2"));
        QCOMPARE(edit.GetTextBytes(), QByteArray("L1\nL2\n") + shortLine + "\n");
    }

    void editorHasTheKeysAfterwards()
    {
        OpenWithMessages("one\ntwo\nthree\n", {2});
        m_pShell->DoubleClickMessage(1);
        QVERIFY(m_pShell->Edit().hasFocus());
        QCOMPARE(m_pShell->Frame().GetActiveView(), &m_pShell->Edit());
        // The selected line can be cut and copied at once: the buttons follow.
        QCoreApplication::processEvents();
        for (QAction* pAction : m_pShell->Frame().ToolBar().actions())
            if (pAction->data().toInt() == ID_EDIT_COPY || pAction->data().toInt() == ID_EDIT_CUT)
                QVERIFY(pAction->isEnabled());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("one\nX\nthree\n"));
    }

    // The keyboard's ways to an error: Enter on a selected message, F4 and
    // Shift+F4 from either pane.
    void enterOnASelectedMessageGoesToItsLine()
    {
        OpenWithMessages("one\ntwo\nthree\n", {2});
        QListView& list = m_pShell->Errors().MessageList();
        m_pShell->Frame().SetActiveView(&m_pShell->Errors());
        list.setCurrentIndex(list.model()->index(1, 0));
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(Selected(), QByteArray("two"));
        QVERIFY(m_pShell->Edit().hasFocus());
        // Enter on the progress line changes nothing.
        m_pShell->Edit().SetSel(0, 0);
        list.setCurrentIndex(list.model()->index(0, 0));
        QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Selected(), QByteArray());
    }

    void f4AndShiftF4GoRoundTheErrors()
    {
        // Rows: the progress line, then errors on lines 1, 3 and 4.
        OpenWithMessages("one\ntwo\nthree\nfour\n", {1, 3, 4});
        m_pShell->Errors().AddMessage(0, "Pass 1 - 3 error(s)");
        m_pShell->Errors().FlushMessages();
        const auto press = [this](Qt::KeyboardModifiers modifiers) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, modifiers);
            return Selected();
        };
        m_pShell->Edit().setFocus();
        QCOMPARE(press(Qt::NoModifier), QByteArray("one"));
        QCOMPARE(press(Qt::NoModifier), QByteArray("three"));
        QCOMPARE(press(Qt::NoModifier), QByteArray("four"));
        // Round past the progress lines at the end and the start.
        QCOMPARE(press(Qt::NoModifier), QByteArray("one"));
        QCOMPARE(press(Qt::ShiftModifier), QByteArray("four"));
        QCOMPARE(m_pShell->Errors().GetCurSel(), 3);
        QVERIFY(m_pShell->Edit().hasFocus());
        // From the message list too.
        m_pShell->Frame().SetActiveView(&m_pShell->Errors());
        QCOMPARE(press(Qt::ShiftModifier), QByteArray("three"));
    }

    void f4WithoutErrorsChangesNothing()
    {
        OpenWithMessages("one\ntwo\n", {});
        m_pShell->Edit().setFocus();
        QTest::keyClick(&m_pShell->Edit(), Qt::Key_F4);
        QCOMPARE(Selected(), QByteArray());
        QCOMPARE(m_pShell->Errors().GetCurSel(), -1);
        QCOMPARE(m_pShell->Edit().GetTextBytes(), QByteArray("one\ntwo\n"));
    }
};

QTEST_MAIN(ErrorViewTest)
#include "ErrorViewTest.moc"
