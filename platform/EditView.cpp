#include "EditView.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
struct SInvisibleCharacter
{
    char16_t cCode;
    const char* pszName;
};

// Unicode's short names for them.
const SInvisibleCharacter kInvisibleCharacters[] = {
    {u'\u00A0', "NBSP"}, {u'\u00AD', "SHY"},  {u'\u200B', "ZWSP"}, {u'\u200C', "ZWNJ"},
    {u'\u200D', "ZWJ"},  {u'\u200E', "LRM"},  {u'\u200F', "RLM"},  {u'\u2028', "LSEP"},
    {u'\u2029', "PSEP"}, {u'\u202F', "NNBSP"}, {u'\u2060', "WJ"},   {u'\uFEFF', "BOM"},
};
// QScintilla's own accessible counts the characters from the start of the
// text to the caret on every edit and every repaint, which makes typing in
// a large file slow. While no assistive technology listens, the editor gets
// a plain accessible instead.
QAccessibleInterface* PlainEditorAccessible(const QString&, QObject* pObject)
{
    if (QAccessible::isActive() || qobject_cast<CEditView*>(pObject) == nullptr)
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(pObject), QAccessible::EditableText);
}

// The editor's own keys: those of a plain edit field, plus redo and the
// indenting of a selected block. Every other binding of QScintilla's
// (cutting, copying, deleting, duplicating or swapping lines, changing case,
// rectangular selections, paragraph and word-part moves, line scrolls, zoom,
// and overtype on Insert) is released, so that no key changes the text, the
// clipboard or the view unasked. Undo, cut, copy and paste stay bound here;
// their keys are the window's accelerators.
constexpr QsciCommand::Command kKeptCommands[] = {
    QsciCommand::LineDown, QsciCommand::LineDownExtend, QsciCommand::LineUp, QsciCommand::LineUpExtend,
    QsciCommand::CharLeft, QsciCommand::CharLeftExtend, QsciCommand::CharRight, QsciCommand::CharRightExtend,
    QsciCommand::WordLeft, QsciCommand::WordLeftExtend, QsciCommand::WordRight, QsciCommand::WordRightExtend,
    QsciCommand::VCHome, QsciCommand::VCHomeExtend, QsciCommand::LineEnd, QsciCommand::LineEndExtend,
    QsciCommand::DocumentStart, QsciCommand::DocumentStartExtend, QsciCommand::DocumentEnd,
    QsciCommand::DocumentEndExtend, QsciCommand::PageUp, QsciCommand::PageUpExtend, QsciCommand::PageDown,
    QsciCommand::PageDownExtend, QsciCommand::Delete, QsciCommand::DeleteBack, QsciCommand::DeleteWordLeft,
    QsciCommand::DeleteWordRight, QsciCommand::SelectAll, QsciCommand::Newline, QsciCommand::Tab,
    QsciCommand::Backtab, QsciCommand::Cancel, QsciCommand::Undo, QsciCommand::Redo, QsciCommand::SelectionCut,
    QsciCommand::SelectionCopy, QsciCommand::Paste,
};
} // namespace

CEditView::CEditView(QWidget* pParent)
    : QsciScintilla(pParent)
{
    static const bool bFactoryInstalled = (QAccessible::installFactory(PlainEditorAccessible), true);
    Q_UNUSED(bFactoryInstalled);
    // Only the notices before an edit are asked for: QScintilla also counts
    // characters from the start for every notice after one (for assistive
    // technology), unless one listens.
    unsigned long nEvents = SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE;
    if (QAccessible::isActive())
        nEvents |= SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT;
    SendScintilla(SCI_SETMODEVENTMASK, nEvents);
    setUtf8(true);
    // Such a character shows by name in a box, as a control character
    // does: "found '.ORIG'" for a byte-order mark would say nothing.
    for (const SInvisibleCharacter& character : kInvisibleCharacters)
        SendScintilla(SCI_SETREPRESENTATION, QString(QChar(character.cCode)).toUtf8().constData(), character.pszName);
    setEolMode(EolUnix);
    // Lines never wrap: both scroll bars, as in a plain text control.
    setWrapMode(WrapNone);
    SendScintilla(SCI_SETHSCROLLBAR, 1);
    // The horizontal range covers the longest line from the start: a load
    // measures its lines (EndLoad). It then follows the lines as they are
    // drawn, so that typing a longer line widens it; short lines leave
    // nothing to scroll to.
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    for (int nMargin = 0; nMargin < 5; ++nMargin)
        setMarginWidth(nMargin, 0);
    setTabWidth(8);
    setIndentationsUseTabs(true);
    setAutoIndent(false);
    // The Insert key is released with the others: it only flips the view's
    // overwrite state, and characters are always inserted.
    for (QsciCommand* pCommand : standardCommands()->commands())
    {
        if (std::find(std::begin(kKeptCommands), std::end(kKeptCommands), pCommand->command()) ==
            std::end(kKeptCommands))
        {
            pCommand->setKey(0);
            pCommand->setAlternateKey(0);
        }
    }
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int nPosition, int nType, const char*, int nLength, int, int, int, int, int, int) {
                OnModified(nPosition, nType, nLength);
            });
    // Menus and other windows open over the editor's tooltips.
    qApp->installEventFilter(this);
}

bool CEditView::eventFilter(QObject* pObject, QEvent* pEvent)
{
    const QEvent::Type type = pEvent->type();
    if (type == QEvent::Show)
    {
        // A tooltip up when a menu opens goes. One that comes up while a
        // menu is open or the window is not active (a pause of the mouse
        // over the editor can end after Alt opened a menu) goes at once.
        if (qobject_cast<QMenu*>(pObject) != nullptr)
            QToolTip::hideText();
        else if (pObject->inherits("QTipLabel") && (QApplication::activePopupWidget() != nullptr || !isActiveWindow()))
            QTimer::singleShot(0, this, [] { QToolTip::hideText(); });
    }
    else if (type == QEvent::WindowDeactivate && pObject == window())
    {
        QToolTip::hideText();
    }
    return QsciScintilla::eventFilter(pObject, pEvent);
}

QByteArray CEditView::GetTextBytes() const
{
    const long nLength = SendScintilla(SCI_GETLENGTH);
    if (nLength <= 0)
        return QByteArray();
    const char* pText = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArray(pText, static_cast<qsizetype>(nLength));
}

void CEditView::SetTextBytes(const QByteArray& bytes)
{
    BeginLoad(bytes.size());
    AppendBytes(bytes.constData(), bytes.size());
    EndLoad();
}

void CEditView::BeginLoad(qint64 nSizeHint)
{
    ++m_nSettingText;
    m_bLineEndSeen = m_bCrLf = false;
    m_cLastByte = 0;
    m_nColumns = m_nWidestColumns = 0;
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_CLEARALL);
    // Tracking only widens the range: a new text starts it again.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    // Room for the text and for some typing: the first edit then moves the
    // gap instead of copying the whole text into a larger buffer.
    if (nSizeHint > 0)
        SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(nSizeHint + nSizeHint / 16 + 65536));
}

void CEditView::AppendBytes(const char* pBytes, qint64 nLength)
{
    if (nLength <= 0)
        return;
    if (!m_bLineEndSeen)
    {
        // The first line end decides the style of the typed ones.
        if (const void* pFeed = std::memchr(pBytes, '\n', static_cast<std::size_t>(nLength)))
        {
            const qint64 nAt = static_cast<const char*>(pFeed) - pBytes;
            const char cBefore = nAt > 0 ? pBytes[nAt - 1] : m_cLastByte;
            m_bCrLf = cBefore == '\r' && (nAt > 0 || GetWindowTextLength() > 0);
            m_bLineEndSeen = true;
        }
        m_cLastByte = pBytes[nLength - 1];
    }
    MeasureColumns(pBytes, nLength);
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(nLength), pBytes);
}

void CEditView::MeasureColumns(const char* pBytes, qint64 nLength)
{
    // Lines are found with memchr and their tabs counted in a loop the
    // compiler vectorises; only a line that could be wider than the widest
    // so far (its bytes plus 7 for each tab) is walked character by
    // character. A large file costs little more than its search for line
    // feeds.
    const char* p = pBytes;
    const char* const pEnd = pBytes + nLength;
    while (p < pEnd)
    {
        const char* pFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(pEnd - p)));
        const char* pStop = pFeed != nullptr ? pFeed : pEnd;
        const qint64 nBytes = pStop - p;
        const qint64 nTabs = std::count(p, pStop, '\t');
        // The part of the line in an earlier piece has its columns; this
        // part adds at most its bytes and 7 more for each tab (a tab moves
        // on by at most 8 columns).
        if (m_nColumns + nBytes + 7 * nTabs > m_nWidestColumns)
        {
            qint64 nColumns = m_nColumns;
            for (const char* q = p; q < pStop; ++q)
            {
                const unsigned char c = static_cast<unsigned char>(*q);
                if (c == '\t')
                    nColumns = (nColumns / 8 + 1) * 8;
                else if ((c & 0xC0) != 0x80 && c != '\r')
                    ++nColumns;
            }
            m_nColumns = nColumns;
            m_nWidestColumns = std::max(m_nWidestColumns, nColumns);
        }
        else
        {
            // Not the widest: only an upper bound is kept for the rest of it.
            m_nColumns += nBytes + 7 * nTabs;
        }
        if (pFeed == nullptr)
            break;
        m_nColumns = 0;
        p = pFeed + 1;
    }
}

void CEditView::SetScrollWidthFromColumns()
{
    // The widest characters of any style (bold text may be wider), measured
    // over a run, as characters may be a fraction of a pixel wide.
    constexpr int kRun = 64;
    static const QByteArray run(kRun, 'M');
    long nRunWidth = 0;
    for (unsigned long nStyle = 0; nStyle <= STYLE_DEFAULT; ++nStyle)
        nRunWidth = std::max(nRunWidth, SendScintilla(SCI_TEXTWIDTH, nStyle, run.constData()));
    // Rounded up, with room for the caret after the last character.
    const qint64 nWidth = ((m_nWidestColumns + 1) * nRunWidth + kRun - 1) / kRun;
    SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(std::clamp<qint64>(nWidth, 1, 0x3FFFFFFF)));
}

int CEditView::ScrollWidth() const
{
    return static_cast<int>(SendScintilla(SCI_GETSCROLLWIDTH));
}

void CEditView::resizeEvent(QResizeEvent* pEvent)
{
    // The text area's size the last time: the event may be the area's own
    // or the frame's, which has been laid out already.
    const int nLineHeight = GetLineHeight();
    const int nOldLines = nLineHeight > 0 ? m_nViewportHeight / nLineHeight : 0;
    m_nViewportHeight = viewport()->height();
    const long nCaretLine = SendScintilla(SCI_VISIBLEFROMDOCLINE,
                                          static_cast<unsigned long>(SendScintilla(
                                              SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)))));
    const long nFirst = GetFirstVisibleLine();
    const bool bCaretInView = nCaretLine >= nFirst && nCaretLine < nFirst + nOldLines;
    QsciScintilla::resizeEvent(pEvent);
    if (!bCaretInView)
        return;
    const long nLines = SendScintilla(SCI_LINESONSCREEN);
    const long nNowFirst = GetFirstVisibleLine();
    if (nLines > 0 && nCaretLine >= nNowFirst + nLines)
        LineScroll(static_cast<int>(nCaretLine - (nNowFirst + nLines) + 1));
}

void CEditView::EndLoad()
{
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    setEolMode(m_bCrLf ? EolWindows : EolUnix);
    SetScrollWidthFromColumns();
    SendScintilla(SCI_GOTOPOS, 0UL);
    --m_nSettingText;
}

long CEditView::GetWindowTextLength() const
{
    return SendScintilla(SCI_GETLENGTH);
}

int CEditView::GetFirstVisibleLine() const
{
    return static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
}

void CEditView::LineScroll(int nLines)
{
    SendScintilla(SCI_LINESCROLL, 0UL, static_cast<long>(nLines));
}

int CEditView::DisplayLineFromChar(long nChar) const
{
    const long nDocLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(nChar));
    return static_cast<int>(SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(nDocLine)));
}

int CEditView::GetLineCount() const
{
    Settle();
    if (m_nLoneCarriageReturns == 0)
        return static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
    const long nLength = GetWindowTextLength();
    const char* pText = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return static_cast<int>(std::count(pText, pText + nLength, '\n')) + 1;
}

long CEditView::LineIndex(int nLine) const
{
    Settle();
    if (nLine < 0)
        return -1;
    if (m_nLoneCarriageReturns == 0)
    {
        if (nLine >= SendScintilla(SCI_GETLINECOUNT))
            return -1;
        return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(nLine));
    }
    const long nLength = GetWindowTextLength();
    const char* pText = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    const char* p = pText;
    const char* const pEnd = pText + nLength;
    for (int i = 0; i < nLine; ++i)
    {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(pEnd - p)));
        if (p == nullptr)
            return -1;
        ++p;
    }
    return static_cast<long>(p - pText);
}

// Position of the line feed (or of the CR of a CR LF) that ends the line
// starting at nStart, or the end of the text.
long CEditView::LineEnd(long nStart) const
{
    Settle();
    const long nLength = GetWindowTextLength();
    if (m_nLoneCarriageReturns == 0)
    {
        const long nLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(nStart));
        return SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(nLine));
    }
    const char* pText = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    const void* pFeed = std::memchr(pText + nStart, '\n', static_cast<std::size_t>(nLength - nStart));
    if (pFeed == nullptr)
        return nLength;
    long nEnd = static_cast<long>(static_cast<const char*>(pFeed) - pText);
    if (nEnd > nStart && pText[nEnd - 1] == '\r')
        --nEnd;
    return nEnd;
}

long CEditView::LineLength(int nLine) const
{
    const long nStart = LineIndex(nLine);
    if (nStart < 0)
        return 0;
    return LineEnd(nStart) - nStart;
}

long CEditView::LineBreakLength(int nLine) const
{
    const long nStart = LineIndex(nLine);
    if (nStart < 0)
        return 0;
    const long nEnd = LineEnd(nStart);
    const long nLength = GetWindowTextLength();
    if (nEnd >= nLength)
        return 0;
    return SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(nEnd)) == '\r' ? 2 : 1;
}

int CEditView::LineFromChar(long nChar) const
{
    Settle();
    if (nChar < 0)
        nChar = SendScintilla(SCI_GETSELECTIONSTART);
    const long nLength = GetWindowTextLength();
    nChar = std::min(nChar, nLength);
    if (m_nLoneCarriageReturns == 0)
        return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(nChar)));
    const char* pText = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return static_cast<int>(std::count(pText, pText + nChar, '\n'));
}

void CEditView::SetSel(long nStart, long nEnd)
{
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(nStart), nEnd);
}

void CEditView::RemoveSel()
{
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
}

void CEditView::ScrollCaret()
{
    SendScintilla(SCI_SCROLLCARET);
    if (!HasSelection())
        return;
    // The caret alone, at the end of a selection, can come into view with
    // the selected text still off to the left: the selection comes into
    // view too, from its start, as far as it fits. A selection wider than
    // the view shows its start, and the caret moves to that start, the
    // same text still selected: a caret left off the right edge would be
    // typed at unseen.
    const long nStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long nEnd = SendScintilla(SCI_GETSELECTIONEND);
    const auto x = [this](long nPosition) {
        return SendScintilla(SCI_POINTXFROMPOSITION, 0UL, nPosition);
    };
    const long nOffset = SendScintilla(SCI_GETXOFFSET);
    // Where the text starts in the view: the margins.
    const long nTextLeft = x(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(
                                               SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(nStart))))) +
                           nOffset;
    const long nTextWidth = viewport()->width() - nTextLeft;
    const long nStartX = x(nStart);
    if (x(nEnd) - nStartX <= nTextWidth)
    {
        SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(nEnd), nStart);
        return;
    }
    // The anchor at the end, the caret at the start; that scrolls, by the
    // editor's own rule, only as far as the caret needs.
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(nEnd), nStart);
    const long nShownStartX = x(nStart);
    if (nShownStartX < nTextLeft || nShownStartX >= nTextLeft + nTextWidth)
        SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(
                                          std::max(0L, SendScintilla(SCI_GETXOFFSET) + nShownStartX - nTextLeft)));
}

int CEditView::GetClientHeight() const
{
    return viewport()->height();
}

int CEditView::GetLineHeight() const
{
    return static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
}

bool CEditView::HasSelection() const
{
    return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

long CEditView::LoneCarriageReturns(long nFrom, long nTo) const
{
    const long nLength = GetWindowTextLength();
    nFrom = std::max(nFrom, 0L);
    nTo = std::min(nTo, nLength);
    if (nFrom >= nTo)
        return 0;
    // One character more, to see what follows the last CR of the range.
    const long nSpan = std::min(nTo + 1, nLength) - nFrom;
    const char* pRange = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(nFrom), nSpan));
    long nCount = 0;
    const char* q = pRange;
    const char* const pEnd = pRange + (nTo - nFrom);
    while ((q = static_cast<const char*>(std::memchr(q, '\r', static_cast<std::size_t>(pEnd - q)))) != nullptr)
    {
        const long nAt = static_cast<long>(q - pRange);
        if (nAt + 1 >= nSpan || q[1] != '\n')
            ++nCount;
        ++q;
    }
    return nCount;
}

bool CEditView::HasLoneCarriageReturns() const
{
    Settle();
    return m_nLoneCarriageReturns != 0;
}

void CEditView::Settle() const
{
    if (!m_bPending)
        return;
    m_bPending = false;
    m_nLoneCarriageReturns += LoneCarriageReturns(m_nPendingFrom, m_nPendingTo);
}

void CEditView::OnModified(int nPosition, int nType, int nLength)
{
    // Only the CR just before an edit and the edited characters can change
    // their standing: they are taken out of the count before the edit, and
    // what stands there after it is counted again.
    Settle();
    const long nAt = nPosition;
    if (nType & SC_MOD_BEFOREINSERT)
    {
        m_nLoneCarriageReturns -= LoneCarriageReturns(nAt - 1, nAt);
        m_nPendingFrom = nAt - 1;
        m_nPendingTo = nAt + nLength;
    }
    else if (nType & SC_MOD_BEFOREDELETE)
    {
        m_nLoneCarriageReturns -= LoneCarriageReturns(nAt - 1, nAt + nLength);
        m_nPendingFrom = nAt - 1;
        m_nPendingTo = nAt;
    }
    else
    {
        return;
    }
    m_bPending = true;
    if (m_nSettingText == 0)
        emit contentsEdited();
    emit textModified();
}

bool CEditView::event(QEvent* pEvent)
{
    // QScintilla claims every editing key before the window's shortcuts see
    // it; a released key is left to them.
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        const auto* pKey = static_cast<QKeyEvent*>(pEvent);
        const QKeyCombination keys(pKey->modifiers() & ~Qt::KeypadModifier, Qt::Key(pKey->key()));
        if (m_ReleasedKeys.contains(keys))
        {
            pEvent->ignore();
            return false;
        }
    }
    return QsciScintilla::event(pEvent);
}

void CEditView::keyPressEvent(QKeyEvent* pEvent)
{
    // As in a plain edit field, a key with Alt is a menu's mnemonic or
    // nothing: its letter is not typed. Ctrl+Alt is AltGr on Windows, which
    // types characters.
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier))
    {
        pEvent->ignore();
        return;
    }
    QsciScintilla::keyPressEvent(pEvent);
}

void CEditView::ReleaseKey(QKeyCombination keys)
{
    m_ReleasedKeys.append(keys);
    long nKey;
    const Qt::Key key = keys.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        nKey = 'A' + (key - Qt::Key_A);
    else if (key == Qt::Key_Insert)
        nKey = SCK_INSERT;
    else if (key == Qt::Key_Delete)
        nKey = SCK_DELETE;
    else if (key == Qt::Key_Backspace)
        nKey = SCK_BACK;
    else if (key == Qt::Key_Tab)
        nKey = SCK_TAB;
    else
        return;    // a key the editor does not bind
    long nModifiers = 0;
    if (keys.keyboardModifiers() & Qt::ShiftModifier)
        nModifiers |= SCMOD_SHIFT;
    if (keys.keyboardModifiers() & Qt::ControlModifier)
        nModifiers |= SCMOD_CTRL;
    if (keys.keyboardModifiers() & Qt::AltModifier)
        nModifiers |= SCMOD_ALT;
    SendScintilla(SCI_CLEARCMDKEY, static_cast<unsigned long>(nKey | (nModifiers << 16)));
}

int CEditView::SearchFlags(const SSearch& search) const
{
    return (search.bMatchCase ? SCFIND_MATCHCASE : 0) | (search.bWholeWord ? SCFIND_WHOLEWORD : 0);
}

namespace
{
// Scintilla folds the case of ASCII letters only; a search for other
// letters without Match case is made here, over the bytes.
bool NeedsUnicodeFolding(const CEditView::SSearch& search)
{
    if (search.bMatchCase)
        return false;
    for (const char c : search.what)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// The length of the UTF-8 sequence starting with the byte; 1 for a byte
// that starts none (it stands for itself).
int SequenceLength(const QByteArray& text, qsizetype nAt)
{
    const unsigned char c = static_cast<unsigned char>(text[nAt]);
    const int nLength = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    if (nAt + nLength > text.size())
        return 1;
    for (int i = 1; i < nLength; ++i)
        if ((static_cast<unsigned char>(text[nAt + i]) & 0xC0) != 0x80)
            return 1;
    return nLength;
}

bool IsWordByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

// The end of a match of the folded needle at nAt, or -1.
qsizetype FoldedMatchEnd(const QByteArray& text, qsizetype nAt, const QString& needle)
{
    qsizetype nPos = nAt;
    qsizetype nMatched = 0;
    while (nMatched < needle.size())
    {
        if (nPos >= text.size())
            return -1;
        const int nBytes = SequenceLength(text, nPos);
        const QString folded = QString::fromUtf8(text.constData() + nPos, nBytes).toCaseFolded();
        if (needle.mid(nMatched, folded.size()) != folded)
            return -1;
        nMatched += folded.size();
        nPos += nBytes;
    }
    return nPos;
}
} // namespace

long CEditView::SearchRange(const SSearch& search, long nFrom, long nTo)
{
    if (!NeedsUnicodeFolding(search))
    {
        SendScintilla(SCI_SETSEARCHFLAGS, static_cast<unsigned long>(SearchFlags(search)));
        // Scintilla searches backwards when the target runs from the end to the start.
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(nFrom), nTo);
        return SendScintilla(SCI_SEARCHINTARGET, static_cast<uintptr_t>(search.what.size()),
                             search.what.constData());
    }
    const QByteArray text = GetTextBytes();
    const QString needle = QString::fromUtf8(search.what).toCaseFolded();
    const bool bDown = nFrom <= nTo;
    const long nLow = bDown ? nFrom : nTo;
    const long nHigh = bDown ? nTo : nFrom;
    const auto matchEnd = [&](qsizetype nAt) -> long {
        // Only where a character starts, and whole words when asked.
        if ((static_cast<unsigned char>(text[nAt]) & 0xC0) == 0x80)
            return -1;
        const qsizetype nEnd = FoldedMatchEnd(text, nAt, needle);
        if (nEnd < 0 || nEnd > nHigh)
            return -1;
        if (search.bWholeWord && ((nAt > 0 && IsWordByte(text[nAt - 1])) || (nEnd < text.size() && IsWordByte(text[nEnd]))))
            return -1;
        return static_cast<long>(nEnd);
    };
    for (long i = bDown ? nLow : nHigh - 1; bDown ? i < nHigh : i >= nLow; i += bDown ? 1 : -1)
    {
        const long nEnd = matchEnd(i);
        if (nEnd >= 0)
        {
            SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(i), nEnd);
            return i;
        }
    }
    return -1;
}

bool CEditView::FindText(const SSearch& search)
{
    if (search.what.isEmpty())
        return false;
    const long nLength = GetWindowTextLength();
    const long nSelStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long nSelEnd = SendScintilla(SCI_GETSELECTIONEND);
    const long nFound = search.bDown ? SearchRange(search, nSelEnd, nLength) : SearchRange(search, nSelStart, 0);
    if (nFound < 0)
        return false;
    const long nEnd = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(nFound), nEnd);
    return true;
}

bool CEditView::SelectionMatches(const SSearch& search)
{
    const long nSelStart = SendScintilla(SCI_GETSELECTIONSTART);
    const long nSelEnd = SendScintilla(SCI_GETSELECTIONEND);
    if (nSelStart == nSelEnd || search.what.isEmpty())
        return false;
    const long nFound = SearchRange(search, nSelStart, nSelEnd);
    return nFound == nSelStart && SendScintilla(SCI_GETTARGETEND) == nSelEnd;
}

bool CEditView::ReplaceAndFind(const SSearch& search, const QByteArray& with)
{
    if (SelectionMatches(search))
    {
        // The target is the selection: replace it and go on after it.
        SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(SendScintilla(SCI_GETSELECTIONSTART)),
                      SendScintilla(SCI_GETSELECTIONEND));
        SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(with.size()), with.constData());
        const long nEnd = SendScintilla(SCI_GETTARGETEND);
        const long nStart = SendScintilla(SCI_GETTARGETSTART);
        if (search.bDown)
            SendScintilla(SCI_SETSEL, static_cast<unsigned long>(nEnd), nEnd);
        else
            SendScintilla(SCI_SETSEL, static_cast<unsigned long>(nStart), nStart);
    }
    return FindText(search);
}

int CEditView::ReplaceAll(const SSearch& search, const QByteArray& with)
{
    if (search.what.isEmpty())
        return 0;
    int nCount = 0;
    long nFrom = 0;
    SendScintilla(SCI_BEGINUNDOACTION);
    while (SearchRange(search, nFrom, GetWindowTextLength()) >= 0)
    {
        SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(with.size()), with.constData());
        nFrom = SendScintilla(SCI_GETTARGETEND);
        ++nCount;
    }
    SendScintilla(SCI_ENDUNDOACTION);
    return nCount;
}

const char* CEditView::InvisibleCharacterName(char16_t c)
{
    for (const SInvisibleCharacter& character : kInvisibleCharacters)
        if (character.cCode == c)
            return character.pszName;
    return nullptr;
}
