// Find and Replace through the real modeless dialog: Find Next and its
// options, the direction, the not-found box, the repeat of the last find,
// Replace, Replace All as one undo step over bytes that are not UTF-8, and
// one dialog at a time.

#include "ShellFixture.h"
#include "platform/CommandIds.h"
#include "platform/FindReplaceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace
{
// Each line takes 15 bytes with its newline (14 characters and \n), so the matches start at 0, 15
// and 30 and the text ends at 45. The position constants below and the rows that use them depend
// on these lengths.
const QByteArray kThreeAdds = "ADD R1, R1, #1\nADD R2, R2, #2\nADD R3, R3, #3\n";
// Where the three ADDs start.
constexpr long kSecondAdd = 15;
constexpr long kThirdAdd = 30;

// A selection as two byte positions in the document, with the end just past the last selected
// byte. Equal values mean a bare caret: 0-0 is the start of the text, 0-3 the first ADD.
struct SSelection
{
    long nStart;
    long nEnd;
    bool operator==(const SSelection& other) const { return nStart == other.nStart && nEnd == other.nEnd; }
};

// QCOMPARE finds this overload through the namespace of SSelection, so it has to stay beside the
// struct. A failed comparison then prints something like 15-18 for each side. Qt Test frees the
// returned buffer.
char* toString(const SSelection& selection)
{
    return QTest::toString(QStringLiteral("%1-%2").arg(selection.nStart).arg(selection.nEnd));
}

// What to type and tick in the dialog.
struct SOptions
{
    // Only the texts are passed in. The flags keep their defaults (any case, parts of words,
    // downwards) unless a test sets them before it calls OpenDialog.
    explicit SOptions(const QString& strFindText, const QString& strReplaceText = QString())
        : strFind(strFindText), strReplace(strReplaceText)
    {
    }
    QString strFind;
    QString strReplace;
    bool bMatchCase = false;
    bool bWholeWord = false;
    bool bUp = false;
};
} // namespace

// Lets SSelection be a data column for addColumn and QFETCH. The macro must stand at global scope,
// hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(SSelection)

class FindReplaceTest : public QObject
{
    Q_OBJECT

private:
    // Owns the whole shell under test. It is set only between init() and cleanup(), so the helpers
    // below may be called only from within a test.
    std::unique_ptr<CShellFixture> m_pShell;

    CVIRuviView& Edit() const { return m_pShell->Edit(); }

    // Writes the bytes to a file and opens that as the document, so a test starts from a loaded
    // file and not from typed text. A QVERIFY that fails here records the failure but returns from
    // this helper only.
    void Open(const QByteArray& bytes)
    {
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), bytes);
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
    }

    // Scintilla counts in bytes, not characters, so a two-byte letter at the start of the text is
    // selected as 0-2.
    SSelection Selection() const
    {
        return {Edit().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
                Edit().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
    }

    // Opens the Find (or Replace) dialog and fills it in.
    CFindReplaceDialog* OpenDialog(int nCommand, const SOptions& options)
    {
        // A command that the router refuses, or one that leaves the view without a dialog, gives
        // nullptr. Callers therefore wrap the call in QVERIFY before they press anything.
        if (!m_pShell->Router().Execute(nCommand))
            return nullptr;
        CFindReplaceDialog* pDialog = Edit().FindReplaceDialog();
        if (pDialog == nullptr)
            return nullptr;
        // Relies on the find field being created before the replace field, since findChildren
        // lists siblings in that order. The loop stops at the shorter list, so a dialog with a
        // single field takes the find text and the replacement is ignored.
        const QList<QLineEdit*> fields = pDialog->findChildren<QLineEdit*>();
        const QStringList texts = {options.strFind, options.strReplace};
        for (qsizetype i = 0; i < fields.size() && i < texts.size(); ++i)
        {
            // Clearing first keeps text already in the field from mixing with the typed text. An
            // empty option types nothing and so leaves the field empty.
            fields[i]->clear();
            QTest::keyClicks(fields[i], texts[i]);
        }
        // The boxes are told apart by the lower-case word "case" in their label; a box without it
        // gets the whole-word flag. Both states are written, so an option that is off also clears
        // a box that was ticked.
        for (QCheckBox* pBox : pDialog->findChildren<QCheckBox*>())
            pBox->setChecked(pBox->text().contains(QLatin1String("case")) ? options.bMatchCase : options.bWholeWord);
        // Only the wanted direction is checked, and the exclusive group unchecks the other. In a
        // dialog without these radio buttons nothing matches and bUp has no effect.
        for (QRadioButton* pRadio : pDialog->findChildren<QRadioButton*>())
            if (pRadio->text() == QLatin1String(options.bUp ? "&Up" : "&Down"))
                pRadio->setChecked(true);
        return pDialog;
    }

    // Presses a button of the open dialog: "&Find Next", "&Replace", "Replace &All".
    bool Press(const char* pszButton) const
    {
        // The dialog is asked for anew on each press, so a test can press several times without
        // holding a pointer to it.
        CFindReplaceDialog* pDialog = Edit().FindReplaceDialog();
        if (pDialog == nullptr)
            return false;
        for (QPushButton* pButton : pDialog->findChildren<QPushButton*>())
        {
            // The label must match in full, ampersand included, so "&Replace" never hits "Replace
            // &All". A hidden or disabled button counts as missing, which turns a press the user
            // could not make into a false result.
            if (pButton->text() == QLatin1String(pszButton) && pButton->isVisible() && pButton->isEnabled())
            {
                // The click is delivered before mouseClick returns, so callers can check text and
                // selection straight afterwards. Returning at once means that no button is touched
                // after its handler has run.
                QTest::mouseClick(pButton, Qt::LeftButton);
                return true;
            }
        }
        return false;
    }

    // Looks through all top-level widgets of the application and not just the dialog the view
    // knows, so a second one left open would be counted. Hidden dialogs that still exist are left
    // out.
    QList<CFindReplaceDialog*> VisibleDialogs() const
    {
        QList<CFindReplaceDialog*> dialogs;
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            if (auto* pDialog = qobject_cast<CFindReplaceDialog*>(pWidget); pDialog && pDialog->isVisible())
                dialogs.append(pDialog);
        return dialogs;
    }

    // Gives the texts of all recorded message boxes in list order. Comparing the whole list checks
    // the number of boxes as well as their wording.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const SMessageBox& box : m_pShell->m_Prompts.m_Boxes)
            texts << box.strText;
        return texts;
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // the text, caret or dialog of the row before.
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void findNextSelectsTheNearestMatchInTheDirection_data()
    {
        // The values in a row are matched to the columns by order and exact type. That is why
        // carets are written as 5L and not 5: the column is a long.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<long>("nCaret");
        QTest::addColumn<QString>("strFind");
        QTest::addColumn<bool>("bMatchCase");
        QTest::addColumn<bool>("bWholeWord");
        QTest::addColumn<bool>("bUp");
        QTest::addColumn<SSelection>("found");
        // From position 5, inside the first line, the nearest ADD below starts at 15, so 15-18 is
        // expected.
        QTest::newRow("down from the middle of a line") << kThreeAdds << 5L << "ADD" << false << false << false
                                                        << SSelection{kSecondAdd, kSecondAdd + 3};
        // The caret at 16 is past the first letter of the second ADD. Searching on from there
        // cannot match that word, so the one at 30 is next.
        QTest::newRow("down skips a match the caret is inside") << kThreeAdds << kSecondAdd + 1 << "ADD" << false
                                                                << false << false << SSelection{kThirdAdd, kThirdAdd + 3};
        // The ADD that starts at the caret (30) does not lie before it, so the upward search lands
        // on 15-18.
        QTest::newRow("up from the start of the last line") << kThreeAdds << kThirdAdd << "ADD" << false << false
                                                            << true << SSelection{kSecondAdd, kSecondAdd + 3};
        QTest::newRow("any case") << QByteArray("add Add ADD") << 0L << "ADD" << false << false << false
                                  << SSelection{0, 3};
        QTest::newRow("match case") << QByteArray("add Add ADD") << 0L << "ADD" << true << false << false
                                    << SSelection{8, 11};
        // Add at 8-11 is nearer to the caret at 11 but differs in case, so the search has to go on
        // up to 4-7.
        QTest::newRow("match case upwards") << QByteArray("ADD add Add") << 11L << "add" << true << false << true
                                            << SSelection{4, 7};
        // The two letters differ only in case and take two bytes each, with a space at 2. Ignoring
        // case finds the small one at 0-2; the next row matches case and must reach 3-5. Folding
        // only ASCII letters would fail here.
        QTest::newRow("any case beyond ASCII") << QByteArray("\xC3\xA9 \xC3\x89") << 0L << QStringLiteral("\u00C9")
                                               << false << false << false << SSelection{0, 2};
        QTest::newRow("match case beyond ASCII") << QByteArray("\xC3\xA9 \xC3\x89") << 0L << QStringLiteral("\u00C9")
                                                 << true << false << false << SSelection{3, 5};
        QTest::newRow("part of a word") << QByteArray("ADD R10, R1, #1") << 0L << "R1" << false << false << false
                                        << SSelection{4, 6};
        // R10 at 4-7 begins with R1 but goes on with a digit, so the first whole word is at 9-11.
        // The row above finds 4-6 in the same text.
        QTest::newRow("whole word") << QByteArray("ADD R10, R1, #1") << 0L << "R1" << false << true << false
                                    << SSelection{9, 11};
        QTest::newRow("whole word upwards") << QByteArray("R1, R10") << 7L << "R1" << false << true << true
                                            << SSelection{0, 2};
        // Read as a regular expression, the dot would match the L at 0-1. Taken literally it is
        // found at 7-8.
        QTest::newRow("dot is no pattern") << QByteArray("LABEL1 .FILL x0") << 0L << "." << false << false << false
                                           << SSelection{7, 8};
    }
    void findNextSelectsTheNearestMatchInTheDirection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(long, nCaret);
        QFETCH(QString, strFind);
        QFETCH(bool, bMatchCase);
        QFETCH(bool, bWholeWord);
        QFETCH(bool, bUp);
        QFETCH(SSelection, found);
        Open(bytes);
        // The caret is placed before the dialog opens, because it is where the search starts.
        Edit().SetSel(nCaret, nCaret);
        SOptions options(strFind);
        options.bMatchCase = bMatchCase;
        options.bWholeWord = bWholeWord;
        options.bUp = bUp;
        QVERIFY(OpenDialog(ID_EDIT_FIND, options));
        QVERIFY(Press("&Find Next"));
        QCOMPARE(Selection(), found);
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void findNextAgainGoesOnToTheFollowingMatch()
    {
        Open(kThreeAdds);
        QVERIFY(OpenDialog(ID_EDIT_FIND, SOptions(QStringLiteral("add"))));
        QVERIFY(Press("&Find Next"));
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // macro arguments.
        QCOMPARE(Selection(), (SSelection{0, 3}));
        // The match just found is still selected, so this press must continue behind it and not
        // find 0-3 again.
        QVERIFY(Press("&Find Next"));
        QCOMPARE(Selection(), (SSelection{kSecondAdd, kSecondAdd + 3}));
        QVERIFY(Press("&Find Next"));
        QCOMPARE(Selection(), (SSelection{kThirdAdd, kThirdAdd + 3}));
    }

    void missingTextShowsCannotFindAndChangesNothing_data()
    {
        QTest::addColumn<int>("nCommand");
        QTest::addColumn<QString>("strButton");
        // The command IDs are converted to int because the column type must match exactly.
        QTest::newRow("Find Next") << int(ID_EDIT_FIND) << "&Find Next";
        QTest::newRow("Replace") << int(ID_EDIT_REPLACE) << "&Replace";
        QTest::newRow("Replace All") << int(ID_EDIT_REPLACE) << "Replace &All";
    }
    void missingTextShowsCannotFindAndChangesNothing()
    {
        QFETCH(int, nCommand);
        QFETCH(QString, strButton);
        Open(kThreeAdds);
        // Selects the first R1. A selection that is neither empty nor at the start shows up both a
        // moved caret and a collapsed selection.
        Edit().SetSel(4, 6);
        QVERIFY(OpenDialog(nCommand, SOptions(QStringLiteral("xyz"), QStringLiteral("abc"))));
        QVERIFY(Press(qPrintable(strButton)));
        // Expects exactly one box, so a second message for the same press would fail as well.
        QCOMPARE(BoxTexts(), QStringList{QStringLiteral("Cannot find \"xyz\"")});
        QCOMPARE(Selection(), (SSelection{4, 6}));
        QCOMPARE(Edit().GetTextBytes(), kThreeAdds);
    }

    void repeatFindsTheNextMatchWithTheLastOptions()
    {
        // The words start at 0, 4, 8, 12 and 16, with the lower-case ones at 4 and 12. If the
        // repeat lost the match-case option, it would stop at 8-11 instead of 12-15.
        Open("ADD add ADD add ADD");
        SOptions options(QStringLiteral("add"));
        options.bMatchCase = true;
        CFindReplaceDialog* pDialog = OpenDialog(ID_EDIT_FIND, options);
        QVERIFY(pDialog);
        QVERIFY(Press("&Find Next"));
        QCOMPARE(Selection(), (SSelection{4, 7}));
        // The repeat has to work from the remembered search and not from an open dialog. The
        // pointer is not used after this.
        pDialog->close();
        QVERIFY(m_pShell->Router().Execute(ID_EDIT_REPEAT));
        QCOMPARE(Selection(), (SSelection{12, 15}));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void repeatIsDisabledBeforeAnySearch()
    {
        Open(kThreeAdds);
        QVERIFY(!m_pShell->Router().IsEnabled(ID_EDIT_REPEAT));
        // Checks that the router refuses the command when it is executed, and does not merely
        // report it as disabled. The selection must then still be the 0-0 of a newly opened
        // document.
        QVERIFY(!m_pShell->Router().Execute(ID_EDIT_REPEAT));
        QCOMPARE(Selection(), (SSelection{0, 0}));
    }

    void replaceActsOnlyOnASelectedMatch_data()
    {
        QTest::addColumn<SSelection>("before");
        QTest::addColumn<QByteArray>("replaced");
        QTest::addColumn<SSelection>("after");
        // AND is as long as ADD, so the second match is still at 15 after the replacement.
        QTest::newRow("selected match is replaced and the next one selected")
            << SSelection{0, 3} << QByteArray("AND R1, R1, #1\nADD R2, R2, #2\nADD R3, R3, #3\n")
            << SSelection{kSecondAdd, kSecondAdd + 3};
        // The caret at 1 is inside the first ADD with nothing selected. The text must stay as it
        // is, and the search from 1 moves on to 15-18.
        QTest::newRow("without a selected match the next one is only selected")
            << SSelection{1, 1} << kThreeAdds << SSelection{kSecondAdd, kSecondAdd + 3};
    }
    void replaceActsOnlyOnASelectedMatch()
    {
        QFETCH(SSelection, before);
        QFETCH(QByteArray, replaced);
        QFETCH(SSelection, after);
        Open(kThreeAdds);
        Edit().SetSel(before.nStart, before.nEnd);
        QVERIFY(OpenDialog(ID_EDIT_REPLACE, SOptions(QStringLiteral("ADD"), QStringLiteral("AND"))));
        QVERIFY(Press("&Replace"));
        QCOMPARE(Edit().GetTextBytes(), replaced);
        QCOMPARE(Selection(), after);
    }

    void replaceAllReplacesEveryMatch_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("strFind");
        QTest::addColumn<QString>("strReplace");
        QTest::addColumn<bool>("bMatchCase");
        QTest::addColumn<bool>("bWholeWord");
        QTest::addColumn<QByteArray>("replaced");
        QTest::newRow("every match, also before the caret")
            << kThreeAdds << "add" << "AND" << false << false
            << QByteArray("AND R1, R1, #1\nAND R2, R2, #2\nAND R3, R3, #3\n");
        // Inserted text must not be searched again: each a becomes aa once. Starting over inside
        // the replacement would never come to an end.
        QTest::newRow("replacement that holds the text") << QByteArray("a b a") << "a" << "aa" << false << false
                                                         << QByteArray("aa b aa");
        // The search goes on directly behind each match, so aaaa holds two matches, at 0 and 2,
        // and not three overlapping ones.
        QTest::newRow("matches side by side") << QByteArray("aaaa") << "aa" << "b" << false << false
                                              << QByteArray("bb");
        QTest::newRow("empty replacement") << QByteArray("a;b;c") << ";" << "" << false << false
                                           << QByteArray("abc");
        QTest::newRow("match case") << QByteArray("add ADD Add") << "ADD" << "AND" << true << false
                                    << QByteArray("add AND Add");
        QTest::newRow("whole word") << QByteArray("R1 R10 R1") << "R1" << "R2" << false << true
                                    << QByteArray("R2 R10 R2");
    }
    void replaceAllReplacesEveryMatch()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, strFind);
        QFETCH(QString, strReplace);
        QFETCH(bool, bMatchCase);
        QFETCH(bool, bWholeWord);
        QFETCH(QByteArray, replaced);
        Open(bytes);
        // With the caret at the very end every match lies before it, so a Replace All that ran
        // only from the caret downwards would change nothing.
        Edit().SetSel(bytes.size(), bytes.size());
        SOptions options(strFind, strReplace);
        options.bMatchCase = bMatchCase;
        options.bWholeWord = bWholeWord;
        QVERIFY(OpenDialog(ID_EDIT_REPLACE, options));
        QVERIFY(Press("Replace &All"));
        QCOMPARE(Edit().GetTextBytes(), replaced);
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void tabGoesThroughFieldsThenOptionsThenButtons_data()
    {
        QTest::addColumn<int>("nCommand");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Replace") << int(ID_EDIT_REPLACE)
                                 << QStringList{QStringLiteral("find"), QStringLiteral("replace"),
                                                QStringLiteral("Match &whole word only"), QStringLiteral("Match &case"),
                                                QStringLiteral("&Find Next"), QStringLiteral("&Replace"),
                                                QStringLiteral("Replace &All"), QStringLiteral("Cancel")};
        QTest::newRow("Find") << int(ID_EDIT_FIND)
                              << QStringList{QStringLiteral("find"), QStringLiteral("Match &whole word only"),
                                             QStringLiteral("Match &case"), QStringLiteral("&Up"),
                                             QStringLiteral("&Find Next"), QStringLiteral("Cancel")};
    }
    void tabGoesThroughFieldsThenOptionsThenButtons()
    {
        QFETCH(int, nCommand);
        QFETCH(QStringList, order);
        Open(kThreeAdds);
        CFindReplaceDialog* pDialog = OpenDialog(nCommand, SOptions(QStringLiteral("ADD")));
        QVERIFY(pDialog);
        // Keyboard focus exists only in the active window, and activation may come some time after
        // the dialog is shown, so this waits for it.
        QTRY_COMPARE(QApplication::activeWindow(), pDialog);
        const QList<QLineEdit*> fields = pDialog->findChildren<QLineEdit*>();
        fields.first()->setFocus();
        QStringList seen;
        for (qsizetype i = 0; i < order.size(); ++i)
        {
            // The widget is recorded before Tab is pressed, so the first entry is the find field
            // itself. The Tab after the last entry is not checked.
            QWidget* pFocus = QApplication::focusWidget();
            // Check boxes, radio buttons and push buttons all derive from QAbstractButton, so
            // their labels serve as names. Fields have no label and are told apart by comparing
            // with the first one.
            if (auto* pButton = qobject_cast<QAbstractButton*>(pFocus))
                seen << pButton->text();
            else
                seen << (pFocus == fields.first() ? QStringLiteral("find") : QStringLiteral("replace"));
            QTest::keyClick(pFocus, Qt::Key_Tab);
        }
        QCOMPARE(seen, order);
    }

    void replacementTypedAfterTabIsUsed()
    {
        Open(kThreeAdds);
        // Empty options leave both fields blank, so the texts used below can come only from the
        // keys typed here.
        CFindReplaceDialog* pDialog = OpenDialog(ID_EDIT_REPLACE, SOptions(QString()));
        QVERIFY(pDialog);
        QTRY_COMPARE(QApplication::activeWindow(), pDialog);
        // The keys go to whichever widget has the focus, not to a field that is looked up. The
        // test therefore also needs the find field to be focused at first and the replace field to
        // follow it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ADD"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AND"));
        QVERIFY(Press("Replace &All"));
        // QByteArray::replace changes the array in place, so it works on a copy of the constant.
        QByteArray expected = kThreeAdds;
        QCOMPARE(Edit().GetTextBytes(), expected.replace("ADD", "AND"));
    }

    void replaceAllIsUndoneInOneStep()
    {
        Open(kThreeAdds);
        // Typing first: the undo must not take it along.
        m_pShell->Type(QStringLiteral("; x\n"));
        // The state a single undo must return to: the three ADDs are back and the typed line is
        // still there. Undoing one replacement at a time would leave some AND behind.
        const QByteArray typed = Edit().GetTextBytes();
        QVERIFY(OpenDialog(ID_EDIT_REPLACE, SOptions(QStringLiteral("ADD"), QStringLiteral("AND"))));
        QVERIFY(Press("Replace &All"));
        QVERIFY(!Edit().GetTextBytes().contains("ADD"));
        QVERIFY(m_pShell->Router().Execute(ID_EDIT_UNDO));
        QCOMPARE(Edit().GetTextBytes(), typed);
    }

    void replaceAllKeepsBytesThatAreNotUtf8_data()
    {
        QTest::addColumn<bool>("bMatchCase");
        QTest::newRow("any case") << false;
        QTest::newRow("match case") << true;
    }
    void replaceAllKeepsBytesThatAreNotUtf8()
    {
        QFETCH(bool, bMatchCase);
        // The literals are split before ADD because A and D are hex digits and would be swallowed
        // by the \x escape in front. Malformed bytes stand right next to some matches, so decoding
        // the text and encoding it again would alter them and fail the comparison.
        Open("\xFF\xFE" "ADD \xC3\x28 R1\r\n\xC0\xAF" "ADD\xE2\x82\r\n\xED\xA0\x80 ADD \x80");
        SOptions options(QStringLiteral("ADD"), QStringLiteral("AND"));
        options.bMatchCase = bMatchCase;
        QVERIFY(OpenDialog(ID_EDIT_REPLACE, options));
        QVERIFY(Press("Replace &All"));
        QCOMPARE(Edit().GetTextBytes(),
                 QByteArray("\xFF\xFE" "AND \xC3\x28 R1\r\n\xC0\xAF" "AND\xE2\x82\r\n\xED\xA0\x80 AND \x80"));
    }

    void findDialogIsModeless()
    {
        Open(kThreeAdds);
        // A modal dialog run in its own event loop would hold up this call. Here Execute returns
        // while the dialog is still showing.
        QVERIFY(m_pShell->Router().Execute(ID_EDIT_FIND));
        CFindReplaceDialog* pDialog = Edit().FindReplaceDialog();
        QVERIFY(pDialog);
        QVERIFY(pDialog->isVisible());
        QVERIFY(!pDialog->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void secondDialogCommandLeavesOneDialog_data()
    {
        QTest::addColumn<int>("nFirst");
        QTest::addColumn<int>("nSecond");
        QTest::addColumn<bool>("bReplace");
        // The last column is the kind of dialog expected at the end, which always follows the
        // second command.
        QTest::newRow("Replace while Find is open") << int(ID_EDIT_FIND) << int(ID_EDIT_REPLACE) << true;
        QTest::newRow("Find while Replace is open") << int(ID_EDIT_REPLACE) << int(ID_EDIT_FIND) << false;
        QTest::newRow("Find while Find is open") << int(ID_EDIT_FIND) << int(ID_EDIT_FIND) << false;
    }
    void secondDialogCommandLeavesOneDialog()
    {
        QFETCH(int, nFirst);
        QFETCH(int, nSecond);
        QFETCH(bool, bReplace);
        Open(kThreeAdds);
        QVERIFY(m_pShell->Router().Execute(nFirst));
        QVERIFY(m_pShell->Router().Execute(nSecond));
        // Retries because a replaced dialog may disappear only once events are processed.
        QTRY_COMPARE(VisibleDialogs().size(), 1);
        // The dialog left on screen must also be the one the view hands out, since Press and
        // OpenDialog work through that pointer.
        QCOMPARE(VisibleDialogs().first(), Edit().FindReplaceDialog());
        QCOMPARE(Edit().FindReplaceDialog()->IsReplace(), bReplace);
    }
};

// Provides main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FindReplaceTest)
#include "FindReplaceTest.moc"
