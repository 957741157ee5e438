// Printing the editor's text: the drawing rectangle half an inch inside the
// printable area, the text on paper (through a PDF file, read back with
// poppler's pdftotext and pdfinfo), a cancelled print dialog, and when Print
// is enabled.

#include "ShellFixture.h"
#include "platform/CommandIds.h"
#include "platform/EditPrinter.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

namespace
{
// Half an inch, in points.
constexpr double kHalfInch = 36.0;

const QByteArray kShortProgram = ".ORIG x3000\n"
                                 "LEA R0, HELLO\n"
                                 "PUTS\n"
                                 "HALT\n"
                                 "HELLO .STRINGZ \"Hello, World!\"\n"
                                 ".END\n";

QByteArray ManyLines(int nLines)
{
    QByteArray bytes;
    for (int i = 1; i <= nLines; ++i)
        bytes += "ADD R1, R1, #" + QByteArray::number(i % 16) + " ; line " + QByteArray::number(i) + "\n";
    return bytes;
}

// One line far wider than the page: words W001 W002 ...
QByteArray LongLine(int nWords)
{
    QByteArray bytes;
    // Padding to three digits makes 7 into W007. Up to 999 words no word is the beginning of
    // another, so a search for one cannot stop at a different one.
    for (int i = 1; i <= nWords; ++i)
        bytes += "W" + QByteArray::number(i).rightJustified(3, '0') + ' ';
    // Trimming drops the blank after the last word. 80 words give 80 * 5 - 1 = 399 characters and
    // the line feed.
    return bytes.trimmed() + "\n";
}

// A word of pdftotext -bbox: its box in points from the page's top left.
struct SWord
{
    // Counted from 1, as PdfWords() raises its counter before it reads a page's words.
    int nPage;
    QRectF box;
    // Taken from the markup as it stands, with entities left undecoded. The tests put it only into
    // failure messages.
    QString strText;
};

} // namespace

// Each test drives the real print command through the fixture, with the printer writing to a PDF
// file, and then examines that file with outside tools. Tests that need those tools skip
// themselves when one is absent.
class EditPrinterTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() before every test and data row, and destroyed by cleanup(), so text,
    // prompts and counters start fresh.
    std::unique_ptr<CShellFixture> m_pShell;
    QString m_strPdf;

    CEditPrinter& Printer() const { return m_pShell->m_pApp->Printer(); }

    // A QVERIFY that fails in a helper returns from the helper alone: the test is marked as
    // failed, but its body goes on.
    void Open(const QByteArray& bytes)
    {
        const QString strPath = m_pShell->Write(QStringLiteral("prog.asm"), bytes);
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), strPath));
    }

    // Print, answering the print dialog.
    void Print(bool bAccept)
    {
        // The answer has to be in place before the command runs, because the dialog is asked for
        // inside Execute().
        m_pShell->m_Prompts.m_bPrintAccepted = bAccept;
        QVERIFY(m_pShell->Router().Execute(ID_FILE_PRINT));
        // The count runs on for the life of the fixture, so a test that prints twice must set it
        // back to 0 in between.
        QCOMPARE(m_pShell->m_Prompts.m_nPrintDialogs, 1);
    }

    // Why the printed PDF cannot be read back here, or nullptr when
    // poppler's tools (pdftotext and pdfinfo, and pdftoppm when bRender)
    // are there to read it.
    static const char* WhyNoPoppler(bool bRender = false)
    {
        // The reason is returned instead of skipping here, because QSKIP leaves only the function
        // it stands in and the test would run on. The texts are literals, so the pointer stays
        // valid.
        QStringList tools = {QStringLiteral("pdftotext"), QStringLiteral("pdfinfo")};
        if (bRender)
            tools << QStringLiteral("pdftoppm");
        for (const QString& strTool : tools)
            if (QStandardPaths::findExecutable(strTool).isEmpty())
#ifdef _WIN32
                return "the printed PDF is read back with poppler's tools, which Windows does not have";
#else
                return "poppler-utils (pdftotext, pdfinfo, pdftoppm) is not installed";
#endif
        return nullptr;
    }

    // Gives the tool's standard output, or an empty string when it does not start, takes over 30
    // seconds or exits with an error. Callers cannot tell such a failure from a tool that printed
    // nothing.
    static QString Run(const QString& strProgram, const QStringList& arguments)
    {
        QProcess process;
        process.start(strProgram, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString PdfText() const
    {
        // -layout keeps words that share a line on paper on one line of output, which the
        // comparison by lines needs. The final "-" sends the text to standard output.
        return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_strPdf, QStringLiteral("-")});
    }

    int PdfPages() const
    {
        // The page count stands in the middle of pdfinfo's report, so ^ must match at every line
        // start, not just at the start of the text.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                .match(Run(QStringLiteral("pdfinfo"), {m_strPdf}));
        // 0 stands for a report that could not be read. No test expects 0 pages, so such a failure
        // cannot pass as a result.
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }

    QList<SWord> PdfWords() const
    {
        const QString strHtml = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), m_strPdf, QStringLiteral("-")});
        // One pattern matches both page starts and words, so the matches come in document order
        // and each word belongs to the last page start before it. A page start leaves the captures
        // empty.
        static const QRegularExpression word(QStringLiteral(
            "<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
        QList<SWord> words;
        int nPage = 0;
        for (QRegularExpressionMatchIterator it = word.globalMatch(strHtml); it.hasNext();)
        {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(0).startsWith(QLatin1String("<page")))
            {
                ++nPage;
                continue;
            }
            const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
            const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
            words.append({nPage, QRectF(topLeft, bottomRight), match.captured(5)});
        }
        return words;
    }

    // The printable area on the page, in points.
    QRectF PrintableArea() const { return Printer().pageLayout().paintRect(QPageLayout::Point); }

private slots:
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
        m_strPdf = m_pShell->File(QStringLiteral("printed.pdf"));
        // With PDF output the text goes to a file, so no real printer is needed.
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(m_strPdf);
    }
    void cleanup() { m_pShell.reset(); }

    void drawingRectLeavesHalfTheResolutionOnEverySide_data()
    {
        QTest::addColumn<int>("nDpiX");
        QTest::addColumn<int>("nDpiY");
        QTest::addColumn<int>("nHorzRes");
        QTest::addColumn<int>("nVertRes");
        QTest::addColumn<int>("nMarginX");
        QTest::addColumn<int>("nMarginY");
        // The resolutions describe an area of 8 by 11 inches: 8 * 600 = 4800 and 11 * 600 = 6600.
        // Half of 600 is the margin of 300.
        QTest::newRow("600 dpi") << 600 << 600 << 4800 << 6600 << 300 << 300;
        // Integer division: 301 / 2 = 150.
        QTest::newRow("301 dpi rounds the half down") << 301 << 301 << 2408 << 3311 << 150 << 150;
        // Unequal resolutions show that each axis takes its margin from its own one; mixing them
        // up would swap 300 and 150.
        QTest::newRow("600 x 300 dpi") << 600 << 300 << 4800 << 3300 << 300 << 150;
        QTest::newRow("75 x 1200 dpi") << 75 << 1200 << 600 << 13200 << 37 << 600;
    }
    void drawingRectLeavesHalfTheResolutionOnEverySide()
    {
        QFETCH(int, nDpiX);
        QFETCH(int, nDpiY);
        QFETCH(int, nHorzRes);
        QFETCH(int, nVertRes);
        QFETCH(int, nMarginX);
        QFETCH(int, nMarginY);
        const QRect rect = CEditPrinter::DrawingRect(nDpiX, nDpiY, nHorzRes, nVertRes);
        QCOMPARE(rect.left(), nMarginX);
        QCOMPARE(rect.top(), nMarginY);
        // QRect's right and bottom are the last unit inside.
        QCOMPARE(rect.right() + 1, nHorzRes - nMarginX);
        // At 600 dpi bottom() is 6299, and 6299 + 1 = 6600 - 300.
        QCOMPARE(rect.bottom() + 1, nVertRes - nMarginY);
    }

    void printedPageCountFollowsTheText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("nMinPages");
        QTest::addColumn<int>("nMaxPages");
        QTest::newRow("short program on one page") << kShortProgram << 1 << 1;
        // The exact count depends on the font and the paper, so the bounds only ask for a page
        // break and rule out a runaway number of pages.
        QTest::newRow("200 lines on more than one page") << ManyLines(200) << 2 << 100;
    }
    void printedPageCountFollowsTheText()
    {
        if (const char* pszWhy = WhyNoPoppler())
            QSKIP(pszWhy);
        QFETCH(QByteArray, bytes);
        QFETCH(int, nMinPages);
        QFETCH(int, nMaxPages);
        Open(bytes);
        Print(true);
        const int nPages = PdfPages();
        QVERIFY2(nPages >= nMinPages && nPages <= nMaxPages, qPrintable(QString::number(nPages)));
    }

    // The page rendered by poppler's pdftoppm, as raw pixels.
    QByteArray RenderedPage() const
    {
        const QString strPrefix = m_pShell->File(QStringLiteral("page"));
        // Without this, a second rendering that failed would leave the first image in place, and
        // comparing the two would pass for nothing.
        QFile::remove(strPrefix + QStringLiteral("-1.ppm"));
        // Only page 1 is rendered, at 100 dots per inch. The tool adds "-1.ppm" to the prefix
        // itself. Its output is a file, so the result of Run() is not used; a failure shows as a
        // missing file.
        Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), m_strPdf, strPrefix});
        QFile page(strPrefix + QStringLiteral("-1.ppm"));
        return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    }

    // A printout holds the text alone: the error underlines (live and of the
    // last command, on a line wrapped on paper too) and markers are the
    // screen's. The page prints the same with them and without them, and
    // stays black on white.
    void markersAndUnderlinesAreNotPrinted()
    {
        if (const char* pszWhy = WhyNoPoppler(true))
            QSKIP(pszWhy);
        Open(kShortProgram + LongLine(60));
        Print(true);
        // This must be rendered before the second print, which writes to the same PDF file.
        const QByteArray plain = RenderedPage();
        QVERIFY(!plain.isEmpty());
        m_pShell->Edit().SetTranslateErrors({{2, "Line 2: x"}, {7, "Line 7: wrapped"}});
        m_pShell->Edit().SetLiveErrors({{3, "Line 3: y"}, {7, "Line 7: wrapped"}});
        m_pShell->m_Prompts.m_nPrintDialogs = 0;
        Print(true);
        const QByteArray marked = RenderedPage();
        QCOMPARE(marked.size(), plain.size());
        QVERIFY(marked == plain);
        // No coloured pixel: the header "P6\nW H\n255\n", then RGB triples.
        const qsizetype nPixels = marked.indexOf("255\n") + 4;
        // For the header "P6\n850 1100\n255\n" the search finds 12, and 4 more gives 16, the first
        // pixel byte. Equal red, green and blue is any grey, so the smoothed edges of letters pass
        // as well.
        for (qsizetype i = nPixels; i + 2 < marked.size(); i += 3)
            QVERIFY2(marked[i] == marked[i + 1] && marked[i + 1] == marked[i + 2], "a coloured pixel");
        // The screen keeps its underlines.
        QCOMPARE(m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, 9UL),
                 long(QsciScintillaBase::INDIC_SQUIGGLE));
    }

    void printedWordsStayHalfAnInchInsideThePrintableArea()
    {
        if (const char* pszWhy = WhyNoPoppler())
            QSKIP(pszWhy);
        // Margins of their own on every side, so that the printable area is
        // not the paper.
        QVERIFY(Printer().setPageMargins(QMarginsF(54, 72, 90, 45), QPageLayout::Point));
        // The long line tries the right edge, the many short ones the bottom edge and the later
        // pages.
        Open(LongLine(80) + ManyLines(200));
        Print(true);
        // Both this area and the word boxes are in points from the paper's top left corner. With a
        // left margin of 54 and a top margin of 72 the text should start at about (90, 108).
        const QRectF area = PrintableArea();
        const QList<SWord> words = PdfWords();
        QVERIFY(!words.isEmpty());
        // The text starts half an inch in, not further. The top of a word's
        // box comes from the font's ascent, which may differ by a fraction of
        // a point from the ascent the line was laid out with.
        QPointF start(area.right(), area.bottom());
        for (const SWord& word : words)
            if (word.nPage == 1)
                start = QPointF(std::min(start.x(), word.box.left()), std::min(start.y(), word.box.top()));
        // Now relative to the printable area's corner, so the ideal value is (36, 36).
        start -= area.topLeft();
        QVERIFY2(start.x() >= kHalfInch && start.x() < kHalfInch + 3 && start.y() > kHalfInch - 1 &&
                     start.y() < kHalfInch + 3,
                 qPrintable(QStringLiteral("text starts at (%1, %2) from the printable area's corner")
                                .arg(start.x()).arg(start.y())));
        // Words of every page are checked here, while the start was taken from page 1 alone. The
        // top edge is left out, as its position depends on the font's ascent.
        for (const SWord& word : words)
        {
            const QString strWhere = QStringLiteral("%1 on page %2 at (%3, %4)-(%5, %6), printable area (%7, %8)-(%9, %10)")
                                         .arg(word.strText).arg(word.nPage)
                                         .arg(word.box.left()).arg(word.box.top()).arg(word.box.right()).arg(word.box.bottom())
                                         .arg(area.left()).arg(area.top()).arg(area.right()).arg(area.bottom());
            QVERIFY2(word.box.left() >= area.left() + kHalfInch, qPrintable(strWhere));
            QVERIFY2(word.box.right() <= area.right() - kHalfInch, qPrintable(strWhere));
            QVERIFY2(word.box.bottom() <= area.bottom() - kHalfInch, qPrintable(strWhere));
        }
    }

    void pageIsFilledDownToHalfAnInchAboveTheBottom()
    {
        if (const char* pszWhy = WhyNoPoppler())
            QSKIP(pszWhy);
        QVERIFY(Printer().setPageMargins(QMarginsF(54, 72, 90, 45), QPageLayout::Point));
        // 200 lines need more than one page, so page 1 has to be full.
        Open(ManyLines(200));
        Print(true);
        const QRectF area = PrintableArea();
        double dLowest = 0;
        double dLineHeight = 0;
        for (const SWord& word : PdfWords())
        {
            if (word.nPage != 1)
                continue;
            // Coordinates grow downwards, so the lowest word has the greatest bottom.
            dLowest = std::max(dLowest, word.box.bottom());
            // The tallest box stands for the line height. With 12 points, the lowest word must end
            // less than 24 points above the limit.
            dLineHeight = std::max(dLineHeight, word.box.height());
        }
        QVERIFY(dLineHeight > 0);
        // The next line would have crossed the limit.
        QVERIFY2(dLowest > area.bottom() - kHalfInch - 2 * dLineHeight,
                 qPrintable(QStringLiteral("lowest word ends at %1, limit %2").arg(dLowest).arg(area.bottom() - kHalfInch)));
    }

    void longLineGoesOnInTheNextLineInsteadOfBeingCut()
    {
        if (const char* pszWhy = WhyNoPoppler())
            QSKIP(pszWhy);
        const QByteArray line = LongLine(80);
        Open(line);
        Print(true);
        const QString strPrinted = PdfText();
        qsizetype nAt = 0;
        // Each search starts at the previous match, so the words must appear in their order as
        // well as all be there.
        for (const QByteArray& word : line.trimmed().split(' '))
        {
            nAt = strPrinted.indexOf(QString::fromLatin1(word), nAt);
            QVERIFY2(nAt >= 0, word.constData());
        }
        // Trimming removes the line ends and the form feed after the text, so a line feed that
        // remains lies between words and proves the wrap.
        QVERIFY(strPrinted.trimmed().count(QLatin1Char('\n')) > 0);
    }

    void printedPdfHoldsTheSourceLinesAndNothingElse()
    {
        if (const char* pszWhy = WhyNoPoppler())
            QSKIP(pszWhy);
        Open(kShortProgram);
        Print(true);
        QVERIFY(QFile::exists(m_strPdf));
        // No line numbers, headers or footers beside the text.
        QStringList printed;
        // simplified() takes away the indent that -layout makes from the page margin, and the form
        // feed at the page's end. Spacing inside a line is therefore not compared exactly.
        for (const QString& strLine : PdfText().split(QLatin1Char('\n')))
            if (!strLine.simplified().isEmpty())
                printed << strLine.simplified();
        QStringList source;
        for (const QByteArray& line : kShortProgram.trimmed().split('\n'))
            source << QString::fromUtf8(line).simplified();
        QCOMPARE(printed, source);
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void printingLeavesTheScreenMarginsAsTheyWere()
    {
        Open(ManyLines(20));
        QList<long> widths;
        // The widths are read before printing and compared afterwards. The paper shows no line
        // numbers, so whatever printing does to these margins must be undone by the end.
        for (unsigned long nMargin = 0; nMargin < 5; ++nMargin)
            widths << m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, nMargin);
        Print(true);
        for (unsigned long nMargin = 0; nMargin < 5; ++nMargin)
            QCOMPARE(m_pShell->Edit().SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, nMargin), widths[nMargin]);
    }

    void printerThatCannotStartSaysSo()
    {
        // As without a print system: the painter never starts.
        Printer().setOutputFileName(m_pShell->File(QStringLiteral("no/such/folder/printed.pdf")));
        Open(kShortProgram);
        // Print() also requires Execute() to return true: the command counts as run, and the
        // failure is told in the message box.
        Print(true);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes.size(), 1);
        QCOMPARE(m_pShell->m_Prompts.m_Boxes[0].strText, QStringLiteral("The document could not be printed."));
        QVERIFY(!Printer().PrintText(m_pShell->Edit()));
    }

    void emptyTextPrintsOneBlankPage()
    {
        if (const char* pszWhy = WhyNoPoppler())
            QSKIP(pszWhy);
        // Called directly, because the print command is disabled while the editor is empty.
        QVERIFY(Printer().PrintText(m_pShell->Edit()));
        QCOMPARE(PdfPages(), 1);
        QCOMPARE(PdfText().trimmed(), QString());
    }

    void cancelledPrintDialogPrintsNothing()
    {
        Open(kShortProgram);
        Print(false);
        // init() only names the file, so its absence shows that no printing began. Execute() still
        // returns true after a cancel, as Print() checks.
        QVERIFY(!QFile::exists(m_strPdf));
        QVERIFY(m_pShell->m_Prompts.m_Boxes.isEmpty());
    }

    void printIsEnabledOnlyWhileTheEditorHoldsText_data()
    {
        QTest::addColumn<bool>("bErrorViewActive");
        QTest::newRow("edit view active") << false;
        QTest::newRow("message view active") << true;
    }
    void printIsEnabledOnlyWhileTheEditorHoldsText()
    {
        QFETCH(bool, bErrorViewActive);
        // The cast gives both branches one pointer type, which the conditional operator needs.
        QWidget* pActive = bErrorViewActive ? static_cast<QWidget*>(&m_pShell->Errors()) : &m_pShell->Edit();
        m_pShell->Frame().SetActiveView(pActive);
        QVERIFY(!m_pShell->Router().IsEnabled(ID_FILE_PRINT));
        // A disabled command must refuse to run, not just look disabled: no dialog may appear.
        QVERIFY(!m_pShell->Router().Execute(ID_FILE_PRINT));
        QCOMPARE(m_pShell->m_Prompts.m_nPrintDialogs, 0);
        m_pShell->Type(QStringLiteral("HALT"));
        // Set again, so that the second check is made with this row's view active wherever typing
        // left it.
        m_pShell->Frame().SetActiveView(pActive);
        QVERIFY(m_pShell->Router().IsEnabled(ID_FILE_PRINT));
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(EditPrinterTest)
#include "EditPrinterTest.moc"
