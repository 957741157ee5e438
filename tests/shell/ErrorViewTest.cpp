// Go-to-line: a double-click on an error selects its line in the editor,
// scrolled into view, and gives the editor the keys.

#include "ShellFixture.h"

#include "platform/CommandIds.h"

#include <QAction>
#include <QListView>
#include <QToolBar>
#include <QTest>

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
};

QTEST_MAIN(ErrorViewTest)
#include "ErrorViewTest.moc"
