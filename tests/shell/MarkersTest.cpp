// Error markers after a translate command, and live markers while typing.

#include "ShellFixture.h"
#include "platform/CommandIds.h"
#include "shell/LiveCheck.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolTip>

namespace
{
const QByteArray kTwoErrors = "        .ORIG x3000\n        ADD R0, R0, #99\n        HALT\n        LD R9, X\n        .END\n";
const QByteArray kClean = "        .ORIG x3000\n        HALT\n        .END\n";
} // namespace

class MarkersTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() and dropped by cleanup() around each test and each data row, so no
    // marker or open file passes from one to the next.
    std::unique_ptr<CShellFixture> m_pShell;

    CVIRuviView& Edit() const { return m_pShell->Edit(); }

    // Writes the bytes to a file of the fixture and opens it. The path comes back null when the
    // opening failed; callers that ignore it notice the failure by the markers they then miss.
    QString Open(const QByteArray& bytes, const QString& strName = QStringLiteral("prog.asm"))
    {
        const QString strPath = m_pShell->Write(strName, bytes);
        return OpenDocumentFile(m_pShell->Doc(), strPath) ? strPath : QString();
    }

    // Scintilla gives 0 where the indicator does not cover the position. Indicator 8 carries the
    // translate errors and is the default; the live test passes 9.
    bool SquiggleAt(long nPosition, int nIndicator = 8) const
    {
        return Edit().SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, static_cast<unsigned long>(nIndicator),
                                    nPosition) != 0;
    }

    // Rests the mouse on a line's text until its tooltip shows.
    bool HoverLine(int nLine) const
    {
        // Ten bytes in is past the indent of eight and inside the first word, so the line must be
        // at least that long. In "        ADD R0" it is the last D of ADD.
        const long nPosition = Edit().LineIndex(nLine) + 10;
        // The Y that Scintilla gives is the top of the line, so half a line height is added to
        // land in the middle of the text.
        const QPoint point(
            static_cast<int>(Edit().SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, nPosition)),
            static_cast<int>(Edit().SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, nPosition)) +
                Edit().GetLineHeight() / 2);
        // The pointer first goes three lines lower, so that the second move is a real change of
        // position even if the pointer already rested on the point.
        QTest::mouseMove(Edit().viewport(), point + QPoint(0, Edit().GetLineHeight() * 3));
        QTest::mouseMove(Edit().viewport(), point);
        // A tooltip comes after a pause of the mouse, so events are processed for up to three
        // seconds; false means that it never showed.
        return QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000);
    }

    // Takes the first menu of the bar by its place, not by its title. Null when the bar is empty
    // or its first entry has no menu.
    QMenu* FileMenu() const
    {
        const QList<QAction*> menus = m_pShell->Frame().menuBar()->actions();
        return menus.isEmpty() ? nullptr : menus.first()->menu();
    }

private slots:
    void init()
    {
        // When this QVERIFY fails, Qt Test does not run the test function itself, so the tests can
        // rely on a started shell.
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void translateErrorsAreMarkedWithTheirMessages()
    {
        Open(kTwoErrors);
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        QCOMPARE(Edit().ErrorMarkers().MarkedLines(), std::vector<int>({1, 3}));
        QVERIFY(Edit().MarkerMessagesOn(1).startsWith(QStringLiteral("Line 2: ")));
        QVERIFY(Edit().MarkerMessagesOn(3).startsWith(QStringLiteral("Line 4: ")));
        QVERIFY(Edit().MarkerMessagesOn(2).isEmpty());
        // The squiggle runs under the text, not the indent.
        const long nLine2 = Edit().LineIndex(1);
        // The start of the line is indent and must be bare; eight bytes on, at the A of ADD, the
        // squiggle must have begun.
        QVERIFY(!SquiggleAt(nLine2));
        QVERIFY(SquiggleAt(nLine2 + 8));
        QVERIFY(!SquiggleAt(Edit().LineIndex(2) + 8));
    }

    void markersMoveWithTheText()
    {
        Open(kTwoErrors);
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        Edit().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
        m_pShell->Type(QStringLiteral("; a new first line\n"));
        QCOMPARE(Edit().ErrorMarkers().MarkedLines(), std::vector<int>({2, 4}));
        // The message keeps the number the translate command gave it, even though its line is now
        // the third.
        QVERIFY(Edit().MarkerMessagesOn(2).startsWith(QStringLiteral("Line 2: ")));
    }

    void deletedLineTakesItsMarker_data()
    {
        // The text "one\ntwo\nthree", marked on lines 2 and 3; a range deleted.
        QTest::addColumn<int>("nFrom");
        // The range runs from nFrom up to but not including nTo. "one" starts at 0, "two" at 4 and
        // "three" at 8, and the text ends at 13.
        QTest::addColumn<int>("nTo");
        QTest::addColumn<std::vector<int>>("marked");
        // What LineNow(2) must give for the line that was the second at the translation. Where its
        // marker is gone, the number comes back as it was asked.
        QTest::addColumn<int>("nLineNowOf2");
        QTest::newRow("a line with its line end") << 4 << 8 << std::vector<int>({1}) << 2;
        QTest::newRow("the last line with the line end before it") << 7 << 13 << std::vector<int>({1}) << 2;
        // The line stays, though empty, and so does its marker.
        QTest::newRow("only a line's text") << 4 << 7 << std::vector<int>({1, 2}) << 2;
        QTest::newRow("a line end: the lines join") << 3 << 4 << std::vector<int>({0, 1}) << 1;
        QTest::newRow("everything") << 0 << 13 << std::vector<int>() << 2;
    }
    void deletedLineTakesItsMarker()
    {
        QFETCH(int, nFrom);
        QFETCH(int, nTo);
        QFETCH(std::vector<int>, marked);
        QFETCH(int, nLineNowOf2);
        Open("one\ntwo\nthree");
        Edit().SetTranslateErrors({{2, "Line 2: x"}, {3, "Line 3: y"}});
        Edit().SetSel(nFrom, nTo);
        // The key goes to the viewport, as from the user, so the markers must follow an ordinary
        // edit of the selection.
        QTest::keyClick(Edit().viewport(), Qt::Key_Delete);
        QCOMPARE(Edit().ErrorMarkers().MarkedLines(), marked);
        QCOMPARE(Edit().ErrorMarkers().LineNow(2), nLineNowOf2);
    }

    void markersGo_data()
    {
        QTest::addColumn<QString>("strWhen");
        QTest::newRow("next translate command") << QStringLiteral("translate");
        QTest::newRow("New") << QStringLiteral("new");
        QTest::newRow("Open") << QStringLiteral("open");
    }
    void markersGo()
    {
        QFETCH(QString, strWhen);
        const QString strPath = Open(kTwoErrors);
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        // Without markers to begin with, the checks at the end would pass whatever happened in
        // between.
        QVERIFY(!Edit().ErrorMarkers().IsEmpty());
        if (strWhen == QLatin1String("translate"))
        {
            // Mended and saved: the next command finds nothing to mark.
            QVERIFY(OpenDocumentFile(m_pShell->Doc(), m_pShell->Write(QStringLiteral("prog.asm"), kClean)));
            QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        }
        else if (strWhen == QLatin1String("new"))
        {
            QVERIFY(FileNew(m_pShell->Doc()));
        }
        else
        {
            // The same file, errors included, is opened again: markers belong to a translation,
            // not to the text, so they must go even though the text is unchanged.
            QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
        }
        QVERIFY(Edit().ErrorMarkers().MarkedLines().empty());
        // The list of markers and the indicator in the text are separate, so the squiggle is
        // checked on its own.
        QVERIFY(!SquiggleAt(Edit().LineIndex(1) + 8));
    }

    void tooltipShowsTheMessagesAndGoes_data()
    {
        QTest::addColumn<QString>("strWhen");
        QTest::newRow("a menu opens") << QStringLiteral("menu");
        QTest::newRow("the window loses the focus") << QStringLiteral("deactivate");
    }
    void tooltipShowsTheMessagesAndGoes()
    {
        QFETCH(QString, strWhen);
        Open(kTwoErrors);
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        QVERIFY(HoverLine(1));
        QVERIFY(QToolTip::text().startsWith(QStringLiteral("Line 2: ")));
        // Declared outside the branch so that the window lives until the tooltip has been checked.
        // Destroyed earlier, it could hand the focus back to the frame.
        QWidget other;
        if (strWhen == QLatin1String("menu"))
        {
            // popup() returns at once, unlike exec(), so the test can go on while the menu is
            // open.
            FileMenu()->popup(m_pShell->Frame().mapToGlobal(QPoint(10, 10)));
        }
        else
        {
            other.show();
            other.activateWindow();
            // The change of the active window takes a while; waiting for it here leaves the whole
            // second below to the tooltip.
            QTRY_COMPARE(QApplication::activeWindow(), &other);
        }
        // One second is well below the ten or so that Qt leaves a tooltip up by itself, so it must
        // have been hidden by the menu or the loss of focus.
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1000);
        if (QMenu* pMenu = FileMenu())
            pMenu->close();
    }

    void tooltipDoesNotComeUpOverAnOpenMenu()
    {
        Open(kTwoErrors);
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        FileMenu()->popup(m_pShell->Frame().mapToGlobal(QPoint(10, 10)));
        // The menu must be open before the tooltip is asked for, or the test would try the other
        // order, which the test above covers.
        QTRY_COMPARE(QApplication::activePopupWidget(), FileMenu());
        // The focus events of the menu's opening are behind it.
        QTest::qWait(100);
        // As when the pause of the mouse over the marker ends under the menu.
        QToolTip::showText(Edit().mapToGlobal(QPoint(40, 10)), Edit().MarkerMessagesOn(1), &Edit());
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1000);
        FileMenu()->close();
    }

    void rowErrorsAreMarkedToo()
    {
        Open("3000\n50G0\nF025\n", QStringLiteral("rows.hex"));
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_CONVERT_BASE16));
        QCOMPARE(Edit().ErrorMarkers().MarkedLines(), std::vector<int>({1}));
    }

    void pauseInTypingShowsLiveErrors()
    {
        Open(kClean);
        Edit().SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 2UL);
        m_pShell->Type(QStringLiteral("        ADD R1, R1, #77\n"));
        // Right after the last key nothing may be marked yet: the check waits for a pause. The
        // next line then allows three seconds for it.
        QVERIFY(Edit().LiveMarkers().MarkedLines().empty());
        QTRY_COMPARE_WITH_TIMEOUT(Edit().LiveMarkers().MarkedLines(), std::vector<int>({2}), 3000);
        QVERIFY(Edit().MarkerMessagesOn(2).contains(QStringLiteral("77")));
        // Live errors have indicator 9, apart from the 8 of the translate errors, so the two can
        // be told from each other in the text.
        QVERIFY(SquiggleAt(Edit().LineIndex(2) + 8, 9));
        // In memory only: nothing is written, the list is left alone.
        QCOMPARE(CShellFixture::Read(m_pShell->File(QStringLiteral("prog.asm"))), kClean);
        QCOMPARE(m_pShell->Errors().GetCount(), 0);
        QVERIFY(!QFile::exists(m_pShell->File(QStringLiteral("prog.obj"))));
        // Mended: the marker goes at the next pause.
        Edit().SendScintilla(QsciScintillaBase::SCI_UNDO);
        Edit().SendScintilla(QsciScintillaBase::SCI_UNDO);
        m_pShell->Type(QStringLiteral(" "));
        QTRY_VERIFY_WITH_TIMEOUT(Edit().LiveMarkers().MarkedLines().empty(), 3000);
    }

    void liveRowErrorsFollowTheRowRules()
    {
        Open("0011000000000000\n", QStringLiteral("rows.bin"));
        Edit().SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        m_pShell->Type(QStringLiteral("0101\n"));
        // CheckNow() runs the check at once, which spares the test the pause.
        m_pShell->m_pApp->MainFrame().LiveCheck().CheckNow();
        QCOMPARE(Edit().LiveMarkers().MarkedLines(), std::vector<int>({1}));
    }

    void liveCheckMarksOnlyTheLinesAroundTheCaret()
    {
        // Every line after the first is an error.
        Open(QByteArray("\t.ORIG x3000\n") + QByteArray("x\n").repeated(1000));
        Edit().SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 499UL);
        m_pShell->m_pApp->MainFrame().LiveCheck().CheckNow();
        const std::vector<int> lines = Edit().LiveMarkers().MarkedLines();
        QCOMPARE(lines.size(), std::size_t(2 * CLiveCheck::kMarkedLinesAround + 1));
        QCOMPARE(lines.front(), 499 - int(CLiveCheck::kMarkedLinesAround));
        QCOMPARE(lines.back(), 499 + int(CLiveCheck::kMarkedLinesAround));
    }

    void liveCheckLeavesATextAboveItsLimitAlone_data()
    {
        QTest::addColumn<int>("nExtra");
        QTest::addColumn<bool>("bChecked");
        QTest::newRow("at the limit") << 0 << true;
        QTest::newRow("a byte over") << 1 << false;
    }
    void liveCheckLeavesATextAboveItsLimitAlone()
    {
        QFETCH(int, nExtra);
        QFETCH(bool, bChecked);
        QByteArray text = QByteArray("\t.ORIG x3000\nx\n");
        text += QByteArray(int(CLiveCheck::kLargestText) - text.size() + nExtra, ' ');
        Open(text);
        m_pShell->m_pApp->MainFrame().LiveCheck().CheckNow();
        QCOMPARE(!Edit().LiveMarkers().IsEmpty(), bChecked);
    }

    void noLiveCheckWhileACommandRuns()
    {
        Open(kTwoErrors);
        // An edit is needed to set the timer of the live check going.
        m_pShell->Type(QStringLiteral(" "));
        CLiveCheck& live = m_pShell->m_pApp->MainFrame().LiveCheck();
        bool bCheckedDuringCommand = false;
        // The command puts its errors into the message list, so this slot runs in the middle of
        // the command. A check tried at that moment must mark nothing, although the text has two
        // errors.
        connect(m_pShell->Errors().MessageList().model(), &QAbstractItemModel::rowsInserted, this, [&] {
            live.CheckNow();
            bCheckedDuringCommand = !Edit().LiveMarkers().IsEmpty();
        });
        QVERIFY(m_pShell->Router().Execute(ID_TRANSLATE_ASSEMBLE));
        QVERIFY(!bCheckedDuringCommand);
        // It comes back once the command is over.
        QVERIFY(live.Timer().isActive());
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(MarkersTest)
#include "MarkersTest.moc"
