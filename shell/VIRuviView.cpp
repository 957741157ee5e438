/*
 * Joins the Scintilla editor to the document, the command router, the three lexers, the find
 * dialog and the printer. Text comes in and goes out as raw bytes through SerializeRaw; each edit
 * marks the document modified and queues a renumbering of the margin, and a change of title picks
 * the lexer for the file's kind. Commands reach the view through handlers set in RegisterCommands,
 * which has to run before CreateContextMenu can give a filled menu. The find dialog sends its
 * requests back by signals, and the last search is kept here so that it can be repeated once the
 * dialog is gone.
 */
#include "VIRuviView.h"

#include "CommandTable.h"
#include "LCDoc.h"
#include "SourceLexer.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"
#include "platform/Document.h"
#include "platform/EditPrinter.h"
#include "platform/FindReplaceDialog.h"
#include "platform/Prompts.h"
#include "translate/FileKind.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

namespace
{
const char kFileTooLarge[] = "The file is too large to open.";
// Markers and indicators of the two kinds of error.
constexpr int kErrorMarker = 0;
constexpr int kLiveMarker = 1;
constexpr int kErrorIndicator = 8;
constexpr int kLiveIndicator = 9;
constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;

const char kCannotFind[] = "Cannot find \"%1\"";
const char kCannotPrint[] = "The document could not be printed.";
} // namespace

CVIRuviView::CVIRuviView(CLCDoc& document, QWidget* pParent)
    : CEditView(pParent), m_Document(document),
      m_ErrorMarkers(*this, kErrorMarker, kErrorIndicator, QColor(0xd0, 0x20, 0x20)),
      m_LiveMarkers(*this, kLiveMarker, kLiveIndicator, QColor(0xe0, 0x90, 0x00))
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    // All three lexers are made before ApplyPalette runs, because it colours each of them and not
    // just the one in use.
    m_pSourceLexer = new CSourceLexer(font, this);
    m_pBinaryLexer = new CRowLexer(2, font, this);
    m_pHexLexer = new CRowLexer(16, font, this);
    setLexer(m_pSourceLexer);
    ApplyPalette();

    setMarginType(kNumberMargin, NumberMargin);
    setMarginType(kSymbolMargin, SymbolMargin);
    setMarginWidth(kSymbolMargin, 14);
    // The mask has one bit for each marker number, here 1 | 2 = 3, so both kinds of error show in
    // this margin; the mask of 0 below keeps them out of the number margin.
    setMarginMarkerMask(kSymbolMargin, (1 << kErrorMarker) | (1 << kLiveMarker));
    setMarginMarkerMask(kNumberMargin, 0);
    // The numbers follow the text once the edit is made.
    connect(this, &CEditView::textModified, this, [this] {
        // One edit can send several textModified signals. The flag lets the first of them queue
        // the update and the others pass, so the margin is renumbered once when control is back in
        // the event loop.
        if (!m_bNumbersPending)
        {
            m_bNumbersPending = true;
            QTimer::singleShot(0, this, [this] {
                m_bNumbersPending = false;
                UpdateLineNumbers();
            });
        }
    });
    UpdateLineNumbers();

    SendScintilla(SCI_SETMOUSEDWELLTIME, 400UL);
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, &CVIRuviView::OnDwellStart);
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
    connect(&m_Document, &CDocument::titleChanged, this, [this] { ChooseLexer(m_Document.GetPathName()); });
    for (const SAccelerator& accelerator : AcceleratorTable())
        ReleaseKey(accelerator.keys);
    // The frame's caption follows the flag.
    connect(this, &CEditView::contentsEdited, this, [this] { m_Document.SetModifiedFlag(true); });
}

// Storing hands over the editor's bytes and always succeeds here. Loading returns false after
// telling the user when the text is over kLargestText.
bool CVIRuviView::SerializeRaw(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.Bytes() = GetTextBytes();
        return true;
    }
    const auto refuse = [this] {
        AppMessageBox(m_Document.Prompts(), m_Document.GetOwner(), QString::fromLatin1(kFileTooLarge));
        return false;
    };
    // A size known to be too large is refused before anything is touched, so the old text and its
    // markers stay. A file found too large only while it is read leaves the view empty instead.
    if (ar.SizeHint() > kLargestText)
        return refuse();
    // The markers belong to the lines of the text that is about to be replaced.
    ClearMarkers();
    BeginLoad(ar.SizeHint());
    std::vector<char> buffer(1 << 20);
    qint64 nTotal = 0;
    bool bTooLarge = false;
    while (const qint64 nRead = ar.Read(buffer.data(), static_cast<qint64>(buffer.size())))
    {
        // The total is checked before the piece is appended, so the editor never receives more
        // than the limit of 1,073,741,823 bytes. With full pieces of 1,048,576 bytes, 1,023 are
        // taken and the 1,024th, which would pass the limit by one byte, is refused.
        nTotal += nRead;
        // A file that grows while it is read, or a FIFO, says no size.
        if (nTotal > kLargestText)
        {
            bTooLarge = true;
            break;
        }
        AppendBytes(buffer.data(), nRead);
    }
    // Ends the load on both ways out of the loop, before the text is emptied or the lines are
    // counted.
    EndLoad();
    if (bTooLarge)
    {
        SetTextBytes(QByteArray());
        return refuse();
    }
    UpdateLineNumbers();
    return true;
}

void CVIRuviView::keyPressEvent(QKeyEvent* pEvent)
{
    // Shift+Insert and Ctrl+Insert are accelerators and never come here.
    if (pEvent->key() == Qt::Key_Insert)
    {
        // The flag follows the editor's own overtype state, which Scintilla switches when the base
        // class gets the same key below. The signal goes out before that, so a receiver should
        // read IsOverwrite and not ask the editor.
        m_bOverwrite = !m_bOverwrite;
        emit overwriteChanged();
    }
    CEditView::keyPressEvent(pEvent);
}

// Runs at each change of the document's title. When the kind of file asks for the lexer already in
// use, nothing is done, so saving under another name of the same kind costs no restyling.
void CVIRuviView::ChooseLexer(const QString& strPath)
{
    const EFileKind eKind = FileKindOf(strPath.toStdString());
    CLexerBase* pLexer = m_pSourceLexer;
    if (eKind == EFileKind::rows2)
        pLexer = m_pBinaryLexer;
    else if (eKind == EFileKind::rows16)
        pLexer = m_pHexLexer;
    if (lexer() != pLexer)
    {
        setLexer(pLexer);
        ApplyPalette();
        // A lexer brings its own margins' look: the numbers are set again.
        m_nNumberedLines = -1;
        // The count of -1 matches no text, so the width is measured again even though the number
        // of lines is the same.
        UpdateLineNumbers();
    }
}

CLexerBase* CVIRuviView::Lexer() const
{
    // The cast holds because this class passes only its own three lexers to setLexer, and each is
    // a CLexerBase.
    return static_cast<CLexerBase*>(lexer());
}

void CVIRuviView::ClearMarkers()
{
    m_ErrorMarkers.Clear();
    m_LiveMarkers.Clear();
}

QString CVIRuviView::MarkerMessagesOn(int nDisplayLine) const
{
    QString strMessages = m_ErrorMarkers.MessagesOn(nDisplayLine);
    const QString strLive = m_LiveMarkers.MessagesOn(nDisplayLine);
    // An error found by both the translate command and the live check is shown once. With "A" from
    // the first and "B" from the second the result is "A", a line break and "B"; with "A" from
    // both it is "A". The test is for contained text, so a live message that is part of the other
    // is dropped as well.
    if (!strLive.isEmpty() && !strMessages.contains(strLive))
        strMessages += (strMessages.isEmpty() ? QString() : QStringLiteral("\n")) + strLive;
    return strMessages;
}

void CVIRuviView::OnDwellStart(int, int nX, int nY)
{
    // The position sent with the signal is ignored. The one nearest to the point is asked for
    // instead, so that a pointer past the end of a line still finds that line.
    const long nPosition = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(nX), static_cast<long>(nY));
    const int nDisplayLine = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(nPosition)));
    const QString strMessages = MarkerMessagesOn(nDisplayLine);
    if (!strMessages.isEmpty())
        QToolTip::showText(viewport()->mapToGlobal(QPoint(nX, nY)), strMessages, this);
}

void CVIRuviView::UpdateLineNumbers()
{
    // Numbered as the assembler counts: where the editor breaks a line at a
    // lone CR, the part after it has no number of its own.
    const int nDisplayLines = static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
    const int nLines = GetLineCount();
    // Without lone CRs the editor's lines are the assembler's lines and Scintilla's own numbering
    // serves. Otherwise each display line gets its number as margin text, written anew at every
    // update.
    if (!HasLoneCarriageReturns())
    {
        if (marginType(kNumberMargin) != NumberMargin)
            setMarginType(kNumberMargin, NumberMargin);
    }
    else
    {
        setMarginType(kNumberMargin, TextMarginRightJustified);
        int nLine = 0;
        for (int i = 0; i < nDisplayLines; ++i)
        {
            // For "a", CR, "b", LF, "c" the display lines start at 0, 2 and 4. The byte before 2
            // is a CR and the one before 4 an LF, so the margin reads 1, blank, 2. After a CR LF
            // pair the preceding byte is an LF, so such lines are numbered as usual.
            const long nStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(i));
            const bool bStartsLine = nStart == 0 || SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(nStart - 1)) == '\n';
            if (bStartsLine)
                ++nLine;
            const QByteArray number = bStartsLine ? QByteArray::number(nLine) : QByteArray();
            SendScintilla(SCI_MARGINSETTEXT, static_cast<unsigned long>(i), number.constData());
            SendScintilla(SCI_MARGINSETSTYLE, static_cast<unsigned long>(i), static_cast<long>(STYLE_LINENUMBER));
        }
    }
    // Only the width is skipped here: it depends on the number of lines alone, while the margin
    // texts above can change without it.
    if (nLines == m_nNumberedLines)
        return;
    m_nNumberedLines = nLines;
    // Wide enough for the largest number, and never narrower than two digits.
    const QByteArray widest = "_" + QByteArray(std::max(2, static_cast<int>(QByteArray::number(nLines).size())), '9');
    // Seven lines measure "_99" and 1200 lines measure "_9999"; the underscore leaves some room
    // beside the digits.
    setMarginWidth(kNumberMargin, static_cast<int>(SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER), widest.constData())));
}

void CVIRuviView::ApplyPalette()
{
    const QPalette& colours = palette();
    // The lexers not in use are coloured too, so that they have the current theme when ChooseLexer
    // switches to them.
    for (CLexerBase* pLexer : {m_pSourceLexer, m_pBinaryLexer, m_pHexLexer})
        pLexer->ApplyPalette(colours);
    // The caret, the selection and the margins follow the theme as well.
    setCaretForegroundColor(colours.color(QPalette::Text));
    setSelectionBackgroundColor(colours.color(QPalette::Highlight));
    setSelectionForegroundColor(colours.color(QPalette::HighlightedText));
    setMarginsBackgroundColor(colours.color(QPalette::Window));
    setMarginsForegroundColor(colours.color(QPalette::WindowText));
}

void CVIRuviView::changeEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::PaletteChange)
        ApplyPalette();
    CEditView::changeEvent(pEvent);
}

// Printing has no rule of its own: the document enables it by the same rule as its translate
// commands.
void CVIRuviView::OnUpdateFilePrint(CCmdUI& cmdUI)
{
    m_Document.OnUpdateTranslate(cmdUI);
}

// Each handler holds a pointer to this view and most update functions a copy of isActiveView, so
// the view must live as long as the router can call them.
void CVIRuviView::RegisterCommands(CCommandRouter& router, std::function<bool()> isActiveView)
{
    m_pRouter = &router;
    router.SetHandler(
        ID_EDIT_UNDO, [this] { undo(); },
        [this, isActiveView](CCmdUI& cmdUI) { cmdUI.Enable(isActiveView() && isUndoAvailable()); });
    router.SetHandler(
        ID_EDIT_CUT, [this] { cut(); },
        [this, isActiveView](CCmdUI& cmdUI) { cmdUI.Enable(isActiveView() && HasSelection()); });
    router.SetHandler(
        ID_EDIT_COPY, [this] { copy(); },
        [this, isActiveView](CCmdUI& cmdUI) { cmdUI.Enable(isActiveView() && HasSelection()); });
    router.SetHandler(
        ID_EDIT_PASTE, [this] { paste(); },
        [this, isActiveView](CCmdUI& cmdUI) {
            const QClipboard* pClipboard = QApplication::clipboard();
            cmdUI.Enable(isActiveView() && pClipboard && !pClipboard->text().isEmpty());
        });
    // Shared by Find and Replace, which need some text to search; Repeat needs an earlier search
    // as well.
    const auto needText = [this, isActiveView](CCmdUI& cmdUI) {
        cmdUI.Enable(isActiveView() && GetWindowTextLength() != 0);
    };
    router.SetHandler(ID_EDIT_FIND, [this] { OnEditFind(); }, needText);
    router.SetHandler(ID_EDIT_REPLACE, [this] { OnEditReplace(); }, needText);
    router.SetHandler(
        ID_EDIT_REPEAT, [this] { OnEditRepeat(); },
        [this, isActiveView](CCmdUI& cmdUI) {
            cmdUI.Enable(isActiveView() && GetWindowTextLength() != 0 && !m_LastSearch.what.isEmpty());
        });
    router.SetHandler(
        ID_FILE_PRINT, [this] { OnFilePrint(); }, [this](CCmdUI& cmdUI) { OnUpdateFilePrint(cmdUI); });
    // The selection, the text and the clipboard are what the conditions above read, so a change in
    // any of them asks for the command states to be worked out again.
    connect(this, &QsciScintilla::selectionChanged, &router, &CCommandRouter::RequestUpdate);
    connect(this, &CEditView::textModified, &router, &CCommandRouter::RequestUpdate);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, &router, &CCommandRouter::RequestUpdate);
}

QMenu* CVIRuviView::CreateContextMenu()
{
    auto* pMenu = new QMenu(this);
    const SMenu* pEdit = FindMenu(ID_EDIT_UNDO);
    // Until RegisterCommands has given the view its router, the menu comes back empty, not null.
    if (pEdit == nullptr || m_pRouter == nullptr)
        return pMenu;
    for (const int nID : pEdit->items)
    {
        // An ID of 0 in the menu table stands for a separator.
        if (nID == 0)
        {
            pMenu->addSeparator();
            continue;
        }
        // The items are made for this menu alone (bound to the router, they
        // would outlive it), and their state is asked now, as the Edit menu
        // asks it when it opens. They belong to the view, so that their
        // prompts reach the frame's status bar.
        auto* pAction = new QAction(QString::fromLatin1(FindCommand(nID)->pszMenuText), this);
        // As a child of the view the action would outlive the menu, and every right click would
        // leave another set behind; it is therefore deleted along with its menu.
        connect(pMenu, &QObject::destroyed, pAction, &QObject::deleteLater);
        pMenu->addAction(pAction);
        pAction->setStatusTip(CommandPrompt(nID));
        pAction->setEnabled(m_pRouter->IsEnabled(nID));
        // The router is the connection's context, so the connection ends with it and the captured
        // pointer is not used after that.
        connect(pAction, &QAction::triggered, m_pRouter, [pRouter = m_pRouter, nID] { pRouter->Execute(nID); });
    }
    return pMenu;
}

void CVIRuviView::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QPoint where = pEvent->globalPos();
    // From the keyboard (the menu key, Shift+F10) the menu opens at the caret.
    if (pEvent->reason() == QContextMenuEvent::Keyboard)
    {
        // The point is taken at the top of the caret's line and moved down by the height of one
        // line, so that the menu does not cover that line: y = 40 with a height of 16 gives 56.
        const long nPosition = SendScintilla(SCI_GETCURRENTPOS);
        const int nX = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, nPosition));
        const int nY = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, nPosition));
        where = viewport()->mapToGlobal(QPoint(nX, nY + static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL))));
    }
    QMenu* pMenu = CreateContextMenu();
    // popup returns while the menu is still open, so the menu cannot be deleted here and has to
    // delete itself when it closes.
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(where);
    pEvent->accept();
}

void CVIRuviView::OnFilePrint()
{
    // A missing printer or a cancelled dialog ends the command without a message; a failure after
    // that is reported by PrintDirect.
    if (m_pPrinter == nullptr || !m_Document.Prompts().PrintDialog(m_Document.GetOwner(), *m_pPrinter))
        return;
    PrintDirect();
}

bool CVIRuviView::PrintDirect()
{
    if (m_pPrinter != nullptr && m_pPrinter->PrintText(*this))
        return true;
    AppMessageBox(m_Document.Prompts(), m_Document.GetOwner(), QString::fromLatin1(kCannotPrint));
    return false;
}

void CVIRuviView::ShowFindDialog(bool bReplace)
{
    // At most one dialog is kept. One of the other kind is replaced, and one of the same kind is
    // filled again and brought to the front.
    if (m_pFindDialog != nullptr && m_pFindDialog->IsReplace() != bReplace)
    {
        m_pFindDialog->deleteLater();
        m_pFindDialog = nullptr;
    }
    if (m_pFindDialog == nullptr)
    {
        m_pFindDialog = new CFindReplaceDialog(bReplace, window());
        m_pFindDialog->setAttribute(Qt::WA_DeleteOnClose);
        // A replaced dialog is destroyed only later, when m_pFindDialog may already point to its
        // successor. Comparing with the captured pointer keeps the old dialog's end from clearing
        // the new one.
        connect(m_pFindDialog, &QObject::destroyed, this, [this, pDialog = m_pFindDialog] {
            if (m_pFindDialog == pDialog)
                m_pFindDialog = nullptr;
        });
        connect(m_pFindDialog, &QDialog::rejected, m_pFindDialog, &QWidget::close);
        connect(m_pFindDialog, &CFindReplaceDialog::findNext, this, &CVIRuviView::OnFindNext);
        connect(m_pFindDialog, &CFindReplaceDialog::replaceCurrent, this, &CVIRuviView::OnReplaceCurrent);
        connect(m_pFindDialog, &CFindReplaceDialog::replaceAll, this, &CVIRuviView::OnReplaceAll);
    }
    // The selection, when it is one line, is what the user wants to find.
    const QByteArray selected = HasSelection() ? selectedText().toUtf8() : QByteArray();
    // A selection over several lines is passed over in favour of the last search; with neither,
    // the dialog's text is left as it is.
    if (!selected.isEmpty() && !selected.contains('\n') && !selected.contains('\r'))
        m_pFindDialog->SetFindString(QString::fromUtf8(selected));
    else if (!m_LastSearch.what.isEmpty())
        m_pFindDialog->SetFindString(QString::fromUtf8(m_LastSearch.what));
    m_pFindDialog->show();
    m_pFindDialog->raise();
    m_pFindDialog->activateWindow();
}

void CVIRuviView::OnEditFind()
{
    ShowFindDialog(false);
}

void CVIRuviView::OnEditReplace()
{
    ShowFindDialog(true);
}

// Uses the stored text, options and direction, so it works with no dialog open.
void CVIRuviView::OnEditRepeat()
{
    if (!FindText(m_LastSearch))
        OnTextNotFound();
}

// Needs an open dialog, which holds because its callers are slots of that dialog's own signals.
// The strings become UTF-8 bytes, the form in which the search is stored.
void CVIRuviView::TakeSearchFromDialog()
{
    m_LastSearch.what = m_pFindDialog->GetFindString().toUtf8();
    m_LastSearch.bMatchCase = m_pFindDialog->MatchCase();
    m_LastSearch.bWholeWord = m_pFindDialog->MatchWholeWord();
    m_LastSearch.bDown = m_pFindDialog->SearchDown();
    m_LastReplace = m_pFindDialog->GetReplaceString().toUtf8();
}

void CVIRuviView::OnFindNext()
{
    TakeSearchFromDialog();
    if (!FindText(m_LastSearch))
        OnTextNotFound();
}

void CVIRuviView::OnReplaceCurrent()
{
    TakeSearchFromDialog();
    if (!ReplaceAndFind(m_LastSearch, m_LastReplace))
        OnTextNotFound();
}

void CVIRuviView::OnReplaceAll()
{
    TakeSearchFromDialog();
    // Only a count of zero brings up a message; replacements that were made are not announced.
    if (ReplaceAll(m_LastSearch, m_LastReplace) == 0)
        OnTextNotFound();
}

void CVIRuviView::OnTextNotFound()
{
    // With the dialog open the box belongs to it and so appears above it; after a Repeat without
    // one it belongs to the document's owner.
    AppMessageBox(m_Document.Prompts(), m_pFindDialog ? static_cast<QWidget*>(m_pFindDialog) : m_Document.GetOwner(),
                  QString::fromLatin1(kCannotFind).arg(QString::fromUtf8(m_LastSearch.what)), EPromptIcon::Information);
}
