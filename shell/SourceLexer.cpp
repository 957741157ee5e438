/*
 * Colours the text of a QScintilla editor line by line, with one shared base and a line colourer
 * for source text and another for rows of digits. Scintilla asks for a range through styleText,
 * which hands whole lines to StyleLines, and that asks the subclass's StyleLine for a style per
 * byte. Large stretches far above the screen are marked plain and noted in m_Skipped, and view
 * updates colour them once they come near the screen. Edits shift those noted ranges, so they must
 * be seen from the moment the editor is set. Colours follow the palette only after ApplyPalette is
 * called.
 */
#include "SourceLexer.h"

#include "converter/Converter.h"
#include "converter/RowRules.h"
#include "reader/LineScanner.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace
{
// The colour of each style on a light and on a dark background.
struct SStyleColours
{
    ESourceStyle eStyle;
    const char* pszName;
    // In either colour, 0 stands for the palette's own text colour, not for black.
    QRgb light;
    QRgb dark;
    bool bBold;
    bool bItalic;
};

const SStyleColours kStyles[] = {
    {STYLE_TEXT, "Text", 0, 0, false, false},
    {STYLE_OPCODE, "Opcode", 0x0033b3, 0x7aa7ff, true, false},
    {STYLE_TRAP_ALIAS, "Trap alias", 0x871094, 0xd88ee0, true, false},
    {STYLE_DIRECTIVE, "Directive", 0x9e5a00, 0xe6b450, true, false},
    {STYLE_REGISTER, "Register", 0x00707a, 0x5fd7d7, false, false},
    {STYLE_NUMBER, "Number", 0x1750eb, 0x8fb8ff, false, false},
    {STYLE_STRING, "String", 0x067d17, 0x8fd18f, false, false},
    {STYLE_LABEL, "Label", 0x6b4f00, 0xe0c88c, false, false},
    {STYLE_PUNCTUATION, "Punctuation", 0, 0, false, false},
    {STYLE_COMMENT, "Comment", 0x6f737a, 0x9aa0a6, false, true},
    {STYLE_BAD, "Rejected", 0xc40000, 0xff7070, false, false},
};

// Classes without a case here fall through to plain text.
ESourceStyle StyleOf(ETokenClass eClass)
{
    switch (eClass)
    {
    case ETokenClass::opcode: return STYLE_OPCODE;
    case ETokenClass::trapAlias: return STYLE_TRAP_ALIAS;
    case ETokenClass::directive: return STYLE_DIRECTIVE;
    case ETokenClass::registerName: return STYLE_REGISTER;
    case ETokenClass::number: return STYLE_NUMBER;
    case ETokenClass::string: return STYLE_STRING;
    case ETokenClass::label: return STYLE_LABEL;
    case ETokenClass::punctuation: return STYLE_PUNCTUATION;
    case ETokenClass::comment: return STYLE_COMMENT;
    case ETokenClass::bad: return STYLE_BAD;
    }
    return STYLE_TEXT;
}
} // namespace

CLexerBase::CLexerBase(const QFont& font, QObject* pParent)
    : QsciLexerCustom(pParent)
{
    setDefaultFont(font);
    for (const SStyleColours& style : kStyles)
    {
        QFont styleFont = font;
        styleFont.setBold(style.bBold);
        styleFont.setItalic(style.bItalic);
        setFont(styleFont, style.eStyle);
    }
}

// The names must not be empty: QScintilla passes over a style with an empty description when it
// applies a lexer's fonts and colours.
QString CLexerBase::description(int nStyle) const
{
    for (const SStyleColours& style : kStyles)
        if (style.eStyle == nStyle)
            return QString::fromLatin1(style.pszName);
    return QString();
}

void CLexerBase::ApplyPalette(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // The theme is judged by contrast alone: a base of lightness 30 under text of 220 is dark.
    // Equal values count as light.
    const bool bDark = base.lightness() < text.lightness();
    setDefaultColor(text);
    setDefaultPaper(base);
    setPaper(base, -1);
    for (const SStyleColours& style : kStyles)
    {
        const QRgb rgb = bDark ? style.dark : style.light;
        // QColor ignores the alpha byte of a QRgb, so the table's values without one still come
        // out opaque.
        setColor(rgb == 0 ? text : QColor(rgb), style.eStyle);
    }
}

namespace
{
// Lines before the first one on screen that are still coloured at once, and
// the least text that is worth leaving plain.
constexpr long kLinesAhead = 200;
constexpr long kLeastSkipped = 64 * 1024;
} // namespace

void CLexerBase::setEditor(QsciScintilla* pEditor)
{
    // This must come before the base call, while editor() is still the old one. Without it,
    // setting the same editor again would run both handlers twice for each notification.
    if (editor() != nullptr)
        disconnect(editor(), nullptr, this, nullptr);
    // The ranges are positions in the old editor's text and mean nothing in another.
    m_Skipped.clear();
    QsciLexerCustom::setEditor(pEditor);
    if (pEditor == nullptr)
        return;
    connect(pEditor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { StyleSkippedInView(); });
    connect(pEditor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int nPosition, int nType, const char*, int nLength, int, int, int, int, int, int) {
                OnEdit(nPosition, nType, nLength);
            });
}

void CLexerBase::styleText(int nStart, int nEnd)
{
    QsciScintilla* pEditor = editor();
    if (pEditor == nullptr || nEnd <= nStart)
        return;
    using Sci = QsciScintillaBase;
    long nFirstLine = pEditor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(nStart));
    // nEnd is exclusive: a range that stops at the start of a line must not pull that line in.
    const long nLastLine = pEditor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(nEnd - 1));
    const long nVisible = pEditor->SendScintilla(
        Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(pEditor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)));
    const long nKeepFrom = std::min(nLastLine, nVisible - kLinesAhead);
    if (nKeepFrom > nFirstLine)
    {
        const long nFrom = pEditor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nFirstLine));
        const long nTo = pEditor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nKeepFrom));
        if (nTo - nFrom >= kLeastSkipped)
        {
            // The skipped stretch is still given a style, so that Scintilla counts it as done and
            // does not ask again. From here on only m_Skipped knows that its colours are owed.
            startStyling(static_cast<int>(nFrom));
            setStyling(static_cast<int>(nTo - nFrom), STYLE_TEXT);
            m_Skipped.emplace_back(nFrom, nTo);
            std::sort(m_Skipped.begin(), m_Skipped.end());
            nFirstLine = nKeepFrom;
        }
    }
    StyleLines(nFirstLine, nLastLine);
}

// Colours whole lines, both ends included. Each setStyling goes on where the one before ended, so
// the lengths given for a line must add up to exactly its bytes and its line end, or all later
// colours shift.
void CLexerBase::StyleLines(long nFirstLine, long nLastLine)
{
    QsciScintilla* pEditor = editor();
    using Sci = QsciScintillaBase;
    const long nFrom = pEditor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nFirstLine));
    startStyling(static_cast<int>(nFrom));
    for (long nLine = nFirstLine; nLine <= nLastLine; ++nLine)
    {
        const long nLineStart = pEditor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nLine));
        const long nLineEnd = pEditor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(nLine));
        const long nNext = pEditor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(nLine + 1));
        // 2 for CR LF, 1 for a single line feed, and 0 on the last line, where no next line starts
        // further on.
        const long nBreak = (nNext > nLineEnd ? nNext : nLineEnd) - nLineEnd;
        const std::size_t nLength = static_cast<std::size_t>(nLineEnd - nLineStart);
        // A very long line gets single styles only for its first bytes; one style covers the
        // remainder.
        const std::size_t nStyled = std::min(nLength, kMaxStyledBytes);
        m_Styles.assign(nStyled, static_cast<char>(STYLE_TEXT));
        char nRest = STYLE_TEXT;
        if (nLength != 0)
        {
            const char* pLine = reinterpret_cast<const char*>(pEditor->SendScintilla(
                Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(nLineStart), static_cast<long>(nStyled)));
            // nLength is the full line, but the pointer was asked for only nStyled bytes:
            // StyleLine must not read past styles.size().
            nRest = StyleLine(pLine, nLength, m_Styles);
        }
        // Runs of one style, then the rest of a long line, then the line end.
        std::size_t nRun = 0;
        // Going one step past the last byte closes the final run: three opcode bytes and two plain
        // ones give a run of 3 at i = 3 and one of 2 at i = 5.
        for (std::size_t i = 1; i <= nStyled; ++i)
            if (i == nStyled || m_Styles[i] != m_Styles[nRun])
            {
                setStyling(static_cast<int>(i - nRun), m_Styles[nRun]);
                nRun = i;
            }
        if (nLength > nStyled)
            setStyling(static_cast<int>(nLength - nStyled), nRest);
        if (nBreak > 0)
            setStyling(static_cast<int>(nBreak), STYLE_TEXT);
    }
}

void CLexerBase::StyleSkippedInView()
{
    QsciScintilla* pEditor = editor();
    if (pEditor == nullptr || m_Skipped.empty())
        return;
    using Sci = QsciScintillaBase;
    const long nFirst = pEditor->SendScintilla(
        Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(pEditor->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)));
    const long nLast = nFirst + pEditor->SendScintilla(Sci::SCI_LINESONSCREEN) + 1;
    const long nViewFrom = pEditor->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(std::max(0L, nFirst - kLinesAhead)));
    const long nViewTo = pEditor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(nLast));
    std::vector<std::pair<long, long>> kept;
    std::vector<std::pair<long, long>> due;
    for (const auto& [nFrom, nTo] : m_Skipped)
    {
        // Ranges are half open, so one that merely touches the view is not in it.
        if (nTo <= nViewFrom || nFrom >= nViewTo)
        {
            kept.emplace_back(nFrom, nTo);
            continue;
        }
        if (nFrom < nViewFrom)
            kept.emplace_back(nFrom, nViewFrom);
        // This remainder starts at a line's end, not at a line's start. StyleLines works on whole
        // lines, so that line is simply coloured again later.
        if (nTo > nViewTo)
            kept.emplace_back(nViewTo, nTo);
        // With a view of 10000 to 20000, a skipped range of 5000 to 15000 keeps 5000 to 10000 and
        // has 10000 to 15000 coloured now.
        due.emplace_back(std::max(nFrom, nViewFrom), std::min(nTo, nViewTo));
    }
    if (due.empty())
        return;
    // The list is replaced before any styling, so that a notification arriving meanwhile does not
    // find the same ranges due again.
    m_Skipped = std::move(kept);
    // Scintilla counts what lies behind the last styled position as not yet
    // styled; it asks for it again and gets it at once.
    for (const auto& [nFrom, nTo] : due)
        StyleLines(pEditor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(nFrom)),
                   pEditor->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::max(nFrom, nTo - 1))));
}

void CLexerBase::OnEdit(int nPosition, int nType, int nLength)
{
    // The plain ranges move with the text.
    const long nAt = nPosition;
    const long nCount = nLength;
    // For a range of 100 to 200, 10 bytes put in at 100 move it to 110 to 210, at 150 they stretch
    // it to 100 to 210, and at 200 they leave it alone.
    if (nType & QsciScintillaBase::SC_MOD_BEFOREINSERT)
    {
        for (auto& range : m_Skipped)
        {
            if (nAt <= range.first)
                range.first += nCount;
            if (nAt < range.second)
                range.second += nCount;
        }
    }
    else if (nType & QsciScintillaBase::SC_MOD_BEFOREDELETE)
    {
        // A position inside the deleted text falls back to its start: deleting 50 bytes at 80
        // turns 100 to 200 into 80 to 150.
        const auto map = [nAt, nCount](long nPos) { return nPos <= nAt ? nPos : nPos >= nAt + nCount ? nPos - nCount : nAt; };
        for (auto& range : m_Skipped)
            range = {map(range.first), map(range.second)};
        // A range deleted whole has both ends at one position and is dropped.
        m_Skipped.erase(std::remove_if(m_Skipped.begin(), m_Skipped.end(),
                                       [](const auto& range) { return range.first >= range.second; }),
                        m_Skipped.end());
    }
}

char CSourceLexer::StyleLine(const char* pLine, std::size_t nLength, std::vector<char>& styles)
{
    const std::size_t nScanned = styles.size();
    std::vector<SLineToken> tokens;
    ScanLine(pLine, nScanned, tokens);
    if (nScanned < nLength)
    {
        // Only the first bytes of a long line were scanned, and the bytes
        // after them could change the last tokens: a token may go on past
        // them, a few bytes more may turn a word into another ("0x" and a
        // digit), and a double quote looks for its closing one to the line
        // end. Those tokens, and all after them, stay plain.
        constexpr std::size_t kLookahead = 4;
        const auto bChanged = [pLine, nScanned](const SLineToken& token) {
            const char* pText = pLine + token.nStart;
            // More bytes cannot change a comment, so it is kept even when it touches the end of
            // the scanned part.
            if (token.eClass == ETokenClass::comment)
                return false;
            // With 1000 bytes scanned, a token ending at 996 stays and one ending at 997 goes. A
            // double-quoted string whose last quote follows a backslash goes too, wherever it
            // ends.
            return token.nStart + token.nLength + kLookahead > nScanned ||
                   (pText[0] == '"' && (token.eClass != ETokenClass::string || pText[token.nLength - 2] == '\\'));
        };
        // A comment behind a dropped token is dropped with it, and the rest of the line is then
        // returned as plain.
        tokens.erase(std::find_if(tokens.begin(), tokens.end(), bChanged), tokens.end());
    }
    // Bytes between tokens keep the plain style that StyleLines filled in.
    for (const SLineToken& token : tokens)
        std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(token.nStart), token.nLength,
                    static_cast<char>(StyleOf(token.eClass)));
    // A comment goes on to the line end.
    return !tokens.empty() && tokens.back().eClass == ETokenClass::comment ? STYLE_COMMENT : STYLE_TEXT;
}

CRowLexer::CRowLexer(int nBase, const QFont& font, QObject* pParent)
    : CLexerBase(font, pParent), m_nBase(nBase)
{
}

// Every row the converter reads fits in the bytes coloured one by one.
static_assert(CLexerBase::kMaxStyledBytes >= static_cast<std::size_t>(CConverter::kMaxLineLength));

char CRowLexer::StyleLine(const char* pLine, std::size_t nLength, std::vector<char>& styles)
{
    // A row: blanks and digits up to a ";" comment (or a NUL, past which the
    // converter reads nothing). It is good with exactly one word's digits.
    const int nRowDigits = RowDigitsOf(m_nBase);
    // Past this check the line fits in styles whole, which lets the loops below index both by
    // nLength.
    if (nLength > static_cast<std::size_t>(CConverter::kMaxLineLength))
    {
        // The conversion ends at a line this long.
        std::fill(styles.begin(), styles.end(), static_cast<char>(STYLE_BAD));
        return STYLE_BAD;
    }
    std::size_t nEnd = 0;
    int nDigits = 0;
    bool bBad = false;
    for (; nEnd < nLength; ++nEnd)
    {
        const ERowByte eClass = RowByteClass(pLine[nEnd], m_nBase);
        if (eClass == ERowByte::end)
            break;
        if (eClass == ERowByte::blank)
            continue;
        if (eClass == ERowByte::digit)
            ++nDigits;
        else
            bBad = true;
    }
    // No digits at all is good as well: an empty row or one with only a comment. If a word takes 6
    // digits, rows of 5 or 7 are bad.
    const bool bGood = !bBad && (nDigits == 0 || nDigits == nRowDigits);
    // One fault marks the whole row, its valid digits included; blanks stay plain.
    for (std::size_t i = 0; i < nEnd; ++i)
        if (pLine[i] != ' ' && pLine[i] != '\t')
            styles[i] = static_cast<char>(bGood ? STYLE_NUMBER : STYLE_BAD);
    // The byte that ended the row decides: everything from a ";" is a comment, everything from a
    // NUL is shown as rejected.
    if (nEnd < nLength)
        std::fill(styles.begin() + static_cast<std::ptrdiff_t>(nEnd), styles.end(),
                  static_cast<char>(pLine[nEnd] == ';' ? STYLE_COMMENT : STYLE_BAD));
    // styles covers the full line here, so no remainder takes this style.
    return STYLE_TEXT;
}
