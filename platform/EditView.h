#pragma once
// The editor widget over QScintilla with the edit-control operations the
// views and go-to-line use. The text is bytes: it goes in and out through
// Scintilla's byte interface with explicit lengths, so NULs, lone CRs and
// invalid UTF-8 survive unchanged.
//
// Lines are the assembler's: counted by line feeds. Scintilla also ends a
// line at a lone CR; while the text holds none, its own line index is used,
// otherwise the line feeds are counted in the text.

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

class CEditView : public QsciScintilla
{
    Q_OBJECT
public:
    explicit CEditView(QWidget* pParent = nullptr);

    // The name of the box in which a character shows that draws nothing, or
    // what looks like a blank, but is no blank to the assembler (the
    // byte-order mark some editors write first, a no-break space pasted
    // from a web page or a PDF): in the editor and in the message list
    // alike, so that a word it stands in is seen to differ. Null for any
    // other character.
    static const char* InvisibleCharacterName(char16_t c);

    QByteArray GetTextBytes() const;
    // Replaces the text, empties the undo history and takes the file's
    // line-end style for typed line breaks (CR LF when the first line end is
    // CR LF, else LF). Not an edit: contentsEdited is not emitted.
    void SetTextBytes(const QByteArray& bytes);
    long GetWindowTextLength() const;
    // A load in pieces: the same as SetTextBytes of all the pieces together.
    void BeginLoad(qint64 nSizeHint);
    void AppendBytes(const char* pBytes, qint64 nLength);
    void EndLoad();

    // Display lines: the first one on screen, and a vertical scroll.
    int GetFirstVisibleLine() const;
    void LineScroll(int nLines);
    // The display line that shows a character.
    int DisplayLineFromChar(long nChar) const;

    // Assembler lines, 0-based.
    int GetLineCount() const;
    // Position of the line's first character; -1 for a line past the end.
    long LineIndex(int nLine) const;
    // Characters of the line without its line end.
    long LineLength(int nLine) const;
    // Length of the line's own line end: 2 for CR LF, 1 for LF, 0 at the end.
    long LineBreakLength(int nLine) const;
    // The line of a character; -1: of the caret, or of the selection's start.
    int LineFromChar(long nChar = -1) const;

    void SetSel(long nStart, long nEnd);
    // Removes the selection, leaving the caret where it is.
    void RemoveSel();
    // Scrolls the caret into view, and the selection as far as it fits; a
    // selection wider than the view shows its start, and the caret goes
    // there, so that it is always in view.
    void ScrollCaret();

    // Height of the text area and of one line, in pixels.
    int GetClientHeight() const;
    int GetLineHeight() const;

    bool HasSelection() const;
    // The horizontal range: as wide as the longest line of the text, in
    // pixels; widened further as lines are drawn or typed.
    int ScrollWidth() const;
    // Whether the editor breaks lines where the assembler does not.
    bool HasLoneCarriageReturns() const;

    // Leaves the key to the window's accelerators: the editor drops its own
    // binding of it, so the key reaches the command and not the editor.
    void ReleaseKey(QKeyCombination keys);

    // Searching, in bytes. Finds the next match after the selection (or the
    // one before it, upwards) and selects it; false when there is none.
    struct SSearch
    {
        QByteArray what;
        bool bMatchCase = false;
        bool bWholeWord = false;
        bool bDown = true;
    };
    bool FindText(const SSearch& search);
    // Replaces the selection when it is a match, then finds the next one.
    bool ReplaceAndFind(const SSearch& search, const QByteArray& with);
    // Replaces every match in the text as one undo step; the number replaced.
    int ReplaceAll(const SSearch& search, const QByteArray& with);

signals:
    // The user changes the text (typing, pasting, undo): not a load. Sent
    // as the change is made.
    void contentsEdited();
    // Any change of the text, loads included.
    void textModified();

protected:
    bool event(QEvent* pEvent) override;
    // Keeps the caret's line in view when the text area shrinks, as it does
    // when the horizontal scroll bar appears.
    void resizeEvent(QResizeEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    // Hides the editor's tooltips under menus and when the window loses the
    // focus; installed on the application.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    int SearchFlags(const SSearch& search) const;
    // The first match from nFrom towards nTo (backwards when nTo is the
    // smaller), set as the target; -1 when there is none.
    long SearchRange(const SSearch& search, long nFrom, long nTo);
    bool SelectionMatches(const SSearch& search);
    void OnModified(int nPosition, int nType, int nLength);
    // Brings the count of lone CRs up to date after the last edit.
    void Settle() const;
    long LoneCarriageReturns(long nFrom, long nTo) const;
    long LineEnd(long nStart) const;
    // Widest line of a load, in columns: tabs to the next multiple of 8,
    // one column for each character.
    void MeasureColumns(const char* pBytes, qint64 nLength);
    void SetScrollWidthFromColumns();

    QList<QKeyCombination> m_ReleasedKeys;
    // Lone CRs in the text. Scintilla tells of an edit before it is made;
    // the characters the edit leaves behind are counted at the next use.
    mutable long m_nLoneCarriageReturns = 0;
    mutable bool m_bPending = false;
    mutable long m_nPendingFrom = 0;
    mutable long m_nPendingTo = 0;
    int m_nSettingText = 0;
    // While loading: whether the first line end was seen, and the last byte.
    bool m_bLineEndSeen = false;
    bool m_bCrLf = false;
    char m_cLastByte = 0;
    // While loading: the columns of the line read so far (exact, or a bound
    // from above for a line that cannot be the widest) and the widest line.
    qint64 m_nColumns = 0;
    qint64 m_nWidestColumns = 0;
    // The text area's height as the caret was last kept in view.
    int m_nViewportHeight = 0;
};
