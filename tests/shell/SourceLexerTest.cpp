// Colouring: assembly source through the assembler's own scanner, rows of
// digits by the converter's row rules, and colours readable on light and
// dark themes.

#include "ShellFixture.h"
#include "shell/SourceLexer.h"

#include <QTest>

namespace
{
// One letter a byte for the style over it, as in the reader's line tests:
// . text, o opcode, t trap alias, d directive, r register, n number,
// s string, l label, p comma, c comment, b rejected.
char Letter(int nStyle)
{
    // The index into this string is the style number, so the letters have to stand in the order of
    // the STYLE_ constants, with one for each style.
    static const char kLetters[] = ".otdrnslpcb";
    // A style outside the range becomes '?', a letter that no expected string holds, so the
    // comparison fails instead of reading past the array. The bound is STYLE_COUNT and not the
    // array's length: a new style needs its letter above.
    return nStyle >= 0 && nStyle < STYLE_COUNT ? kLetters[nStyle] : '?';
}

// Relative luminance as the web's contrast rules define it: 0 for black, 1 for white, since the
// three weights add up to 1.
double Luminance(const QColor& colour)
{
    // Undoes the sRGB curve before the channels are weighted; very dark values lie on its straight
    // piece, the others on the power curve.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The order of the arguments does not matter, as the lighter colour is always divided by the
// darker. Black on white gives 1.05 / 0.05 = 21, two equal colours give 1.
double Contrast(const QColor& first, const QColor& second)
{
    // The 0.05 is part of the ratio's definition and also keeps the divisor above zero for black.
    const double a = Luminance(first) + 0.05;
    const double b = Luminance(second) + 0.05;
    return a > b ? a / b : b / a;
}
} // namespace

class SourceLexerTest : public QObject
{
    Q_OBJECT

private:
    // Lives from init() to cleanup(), so every data row gets a program of its own and no document
    // or lexer is carried over.
    std::unique_ptr<CShellFixture> m_pShell;

    // The styles of the first line of the file, one letter a byte.
    QString Styles(const QString& strName, const QByteArray& bytes)
    {
        const QString strPath = m_pShell->Write(strName, bytes);
        // QVERIFY cannot be used in a function that returns a value, so a failed open comes back
        // as text that matches no expected styles and shows up in the caller's comparison.
        if (!OpenDocumentFile(m_pShell->Doc(), strPath))
            return QStringLiteral("(not opened)");
        CVIRuviView& edit = m_pShell->Edit();
        // Scintilla colours lazily, as text is shown. The range 0 to -1 is the whole document, so
        // the styles read below do not depend on what was painted.
        edit.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        // The position before the line-end characters: neither CR nor LF gets a letter in the
        // result.
        const long nEnd = edit.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL);
        QString strStyles;
        for (long i = 0; i < nEnd; ++i)
            strStyles += QLatin1Char(Letter(static_cast<int>(edit.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(i)))));
        return strStyles;
    }

private slots:
    void init()
    {
        m_pShell.reset(new CShellFixture);
        QVERIFY(m_pShell->Start());
    }
    void cleanup() { m_pShell.reset(); }

    void sourceIsColouredAsTheAssemblerReadsIt_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("strStyles");
        QTest::newRow("statement") << QByteArray("LOOP ADD R1, R1, #-1 ; count\n")
                                   << QStringLiteral("llll.ooo.rrp.rrp.nnn.ccccccc");
        // The string takes five letters, its quotes included; only the second semicolon, outside
        // the quotes, starts the comment.
        QTest::newRow("semicolon inside a string") << QByteArray(".STRINGZ \"a;b\" ; c\n")
                                                   << QStringLiteral("dddddddd.sssss.ccc");
        // An x starts a hexadecimal number only when digits follow, as in x3000 below.
        QTest::newRow("x alone is a label") << QByteArray("x\n") << QStringLiteral("l");
        // The first row's #-1 is a number; without a digit after the sign both bytes are rejected,
        // not only the sign.
        QTest::newRow("#- is rejected") << QByteArray("ADD R0, R0, #-\n") << QStringLiteral("ooo.rrp.rrp.bb");
        // R8 is still coloured as a register, while R1X, with a letter after the digit, is a label
        // as a whole.
        QTest::newRow("label that looks like a register") << QByteArray("R8 R1X\n") << QStringLiteral("rr.lll");
        // PUTS keeps its colour after an operand: a word is coloured by what it is, not by its
        // place in the line.
        QTest::newRow("trap alias and directive") << QByteArray(".ORIG x3000 PUTS\n") << QStringLiteral("ddddd.nnnnn.tttt");
        // Three letters for three bytes: the comment stops before the CR, and HALT on the second
        // line is not read.
        QTest::newRow("comment ends at the line end") << QByteArray("; c\r\nHALT\r\n") << QStringLiteral("ccc");
        QTest::newRow("invalid UTF-8 is a rejected word") << QByteArray("\xff\xfe HALT\n") << QStringLiteral("bb.tttt");
    }
    void sourceIsColouredAsTheAssemblerReadsIt()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, strStyles);
        QCOMPARE(Styles(QStringLiteral("prog.asm"), line), strStyles);
    }

    void typingRestylesTheEditedLine()
    {
        QCOMPARE(Styles(QStringLiteral("prog.asm"), "HALT\n"), QStringLiteral("tttt"));
        CVIRuviView& edit = m_pShell->Edit();
        // Position 4 lies between the T and the line end, so the typed letter joins the word.
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 4UL);
        m_pShell->Type(QStringLiteral("X"));
        // The first byte is compared below, not the typed one: the new style must reach back to
        // the start of the word.
        edit.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        // "HALTX" is a label now.
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL), long(STYLE_LABEL));
    }

    void linesSkippedOnTheWayAreColouredWhenTheyComeIntoView()
    {
        // Far more text before the end than is worth colouring at once.
        QByteArray bytes;
        // Each line has 23 bytes, 460000 in all.
        for (int i = 0; i < 20000; ++i)
            bytes += "        ADD R1, R1, #1\n";
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), m_pShell->Write(QStringLiteral("long.asm"), bytes)));
        CVIRuviView& edit = m_pShell->Edit();
        // Only reads the style and colours nothing itself. The 8 skips the leading blanks, so the
        // byte looked at is the A of ADD.
        const auto styleOfLine = [&edit](int nLine) {
            const long nStart = edit.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nLine));
            return edit.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(nStart + 8));
        };
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 19990UL);
        // Colouring follows from painting, which needs the event loop; QTRY_COMPARE keeps it
        // running until the style is there or the time is up.
        QTRY_COMPARE(styleOfLine(19990), long(STYLE_OPCODE));
        // A line in the middle was passed over; it is coloured once shown.
        QCOMPARE(styleOfLine(10000), long(STYLE_TEXT));
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 10000UL);
        QTRY_COMPARE(styleOfLine(10000), long(STYLE_OPCODE));
        // Edits before a passed-over range move it with the text.
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
        m_pShell->Type(QStringLiteral("; a\n"));
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 5001UL);
        QTRY_COMPARE(styleOfLine(5001), long(STYLE_OPCODE));
    }

    // A line longer than the lexer scans is coloured up to a bound and
    // plainly after it (a comment to its end), so that no line costs more;
    // a token that the bytes past the bound could change is plain too.
    void longLineIsColouredUpToABound_data()
    {
        // Taken from the lexer's own constant, so the lines still pass the bound when it is
        // changed.
        const int nLong = static_cast<int>(CLexerBase::kMaxStyledBytes) + 5000;
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("strStart");
        QTest::addColumn<QChar>("rest");
        // The word starts well inside the bound but ends past it, so it is plain from its first
        // letter, not just from the bound on.
        QTest::newRow("word past the bound") << "HALT " + QByteArray(nLong, 'A') << QStringLiteral("tttt.") << QChar('.');
        // Nothing that follows on the line can turn a comment into something else, so it keeps its
        // colour past the bound as well.
        QTest::newRow("comment to the line end") << "HALT ; " + QByteArray(nLong, 'c') << QStringLiteral("tttt.") << QChar('c');
        QByteArray words;
        while (words.size() < nLong)
            words += "a ";
        // The quote is never closed. As a closing one could still come after the bound, the text
        // is plain from the quote itself.
        QTest::newRow("string that may close past the bound") << "ADD \"" + words << QStringLiteral("ooo.") << QChar('.');
        // The size is given with the fill byte, so the NULs count as part of the line and do not
        // end it.
        QTest::newRow("NULs past the bound") << "ADD " + QByteArray(nLong, '\0') << QStringLiteral("ooo.") << QChar('.');
    }
    void longLineIsColouredUpToABound()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, strStart);
        QFETCH(QChar, rest);
        // The rest letter is repeated up to the line's full length, so the comparison covers every
        // byte, also those far past the bound.
        QCOMPARE(Styles(QStringLiteral("prog.asm"), line + "\n"), strStart + QString(line.size() - strStart.size(), rest));
    }

    void longLineOfShortTokensIsColouredUpToTheBound()
    {
        const int nBound = static_cast<int>(CLexerBase::kMaxStyledBytes);
        QByteArray line;
        while (line.size() < nBound + 5000)
            line += "R1, ";
        const QString strStyles = Styles(QStringLiteral("prog.asm"), line + "\n");
        // One letter for each byte without the line break; the two slices below rely on this.
        QCOMPARE(strStyles.size(), line.size());
        QString strColoured;
        // Grows by four letters and stops 5 to 8 bytes before the bound, or right at the 8. The
        // last bytes before the bound are left unchecked, as a token there may already be plain.
        while (strColoured.size() < nBound - 8)
            strColoured += QStringLiteral("rrp.");
        QCOMPARE(strStyles.left(strColoured.size()), strColoured);
        QCOMPARE(strStyles.mid(nBound), QString(strStyles.size() - nBound, QLatin1Char('.')));
    }

    void rowsAreColouredByTheRowRules_data()
    {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("strStyles");
        // The blanks between the groups of four are allowed and stay plain text.
        QTest::newRow("good binary row") << QStringLiteral("rows.bin") << QByteArray("0011 0000 0000 0000 ; origin\n")
                                         << QStringLiteral("nnnn.nnnn.nnnn.nnnn.cccccccc");
        // A row needs all sixteen digits. With four, the digits that are there are rejected too.
        QTest::newRow("short binary row") << QStringLiteral("rows.bin") << QByteArray("0011\n") << QStringLiteral("bbbb");
        // One wrong digit at the very end rejects all sixteen: a row is judged as a whole, not
        // digit by digit.
        QTest::newRow("hex digit in a binary row") << QStringLiteral("rows.bin") << QByteArray("001100000000000F\n")
                                                   << QStringLiteral("bbbbbbbbbbbbbbbb");
        // A comment may follow the last digit without a blank.
        QTest::newRow("good hex row") << QStringLiteral("rows.hex") << QByteArray("F025;halt\n") << QStringLiteral("nnnnccccc");
        QTest::newRow("bad hex digit") << QStringLiteral("rows.hex") << QByteArray("F0G5\n") << QStringLiteral("bbbb");
    }
    void rowsAreColouredByTheRowRules()
    {
        // The extension of the name decides which row rules are used, so it is part of the data.
        QFETCH(QString, strName);
        QFETCH(QByteArray, line);
        QFETCH(QString, strStyles);
        QCOMPARE(Styles(strName, line), strStyles);
    }

    void lexerFollowsTheFileKind()
    {
        // Called only to open the file; the styles it returns are not needed.
        Styles(QStringLiteral("rows.hex"), "F025\n");
        QCOMPARE(QString::fromLatin1(m_pShell->Edit().Lexer()->language()), QStringLiteral("LC-3 hexadecimal rows"));
        // The new document has no extension to go by and must fall back to assembly, not keep the
        // lexer of the rows file.
        QVERIFY(FileNew(m_pShell->Doc()));
        QCOMPARE(QString::fromLatin1(m_pShell->Edit().Lexer()->language()), QStringLiteral("LC-3 assembly"));
    }

    void coloursStayReadableOnLightAndDarkThemes_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("base");
        QTest::newRow("light") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("dark") << QColor(0xe0, 0xe0, 0xe0) << QColor(0x1e, 0x1e, 0x1e);
    }
    void coloursStayReadableOnLightAndDarkThemes()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, base);
        QPalette palette;
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Base, base);
        // Tested without the editor, as the colours depend only on the palette handed over.
        CSourceLexer lexer(QFont(), nullptr);
        lexer.ApplyPalette(palette);
        // Covers plain text as well as the coloured styles; on failure the message names the style
        // by its description.
        for (int nStyle = 0; nStyle < STYLE_COUNT; ++nStyle)
            QVERIFY2(Contrast(lexer.color(nStyle), base) >= 3.0, qPrintable(lexer.description(nStyle)));
    }

    void lineNumbersCountLinesAsTheAssemblerDoes()
    {
        CVIRuviView& edit = m_pShell->Edit();
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), m_pShell->Write(QStringLiteral("prog.asm"), "a\rb\nc\n")));
        // Three lines for the editor, two and the empty last one for the assembler.
        QCOMPARE(edit.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT), 4L);
        const auto marginText = [&edit](int nLine) {
            // Filled with zeros, so the text ends properly even where the margin is empty.
            char text[32] = {};
            edit.SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, static_cast<unsigned long>(nLine), static_cast<void*>(text));
            return QByteArray(text);
        };
        QCOMPARE(marginText(0), QByteArray("1"));
        QCOMPARE(marginText(1), QByteArray(""));
        QCOMPARE(marginText(2), QByteArray("2"));
        QCOMPARE(marginText(3), QByteArray("3"));
        QVERIFY(edit.marginWidth(0) > 0);
    }

    void lineNumberMarginFitsTheFile()
    {
        CVIRuviView& edit = m_pShell->Edit();
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), m_pShell->Write(QStringLiteral("short.asm"), "HALT\n")));
        const int nNarrow = edit.marginWidth(0);
        // 100000 line breaks make 100001 lines, so the margin has to hold six digits instead of
        // one.
        QVERIFY(OpenDocumentFile(m_pShell->Doc(), m_pShell->Write(QStringLiteral("long.asm"), QByteArray(100000, '\n'))));
        QVERIFY(edit.marginWidth(0) > nNarrow);
    }
};

// Makes a QApplication, which the widgets need. The include after it is required because a class
// with Q_OBJECT is declared in a source file.
QTEST_MAIN(SourceLexerTest)
#include "SourceLexerTest.moc"
