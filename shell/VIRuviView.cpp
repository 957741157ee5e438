#include "VIRuviView.h"

#include "CommandTable.h"
#include "LCDoc.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"
#include "platform/Document.h"
#include "platform/EditPrinter.h"
#include "platform/FindReplaceDialog.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>

namespace
{
// Scintilla keeps positions in a signed 32-bit count.
constexpr qsizetype kLargestText = 0x3FFFFFFF;
const char kFileTooLarge[] = "The file is too large to open.";
const char kCannotFind[] = "Cannot find \"%1\"";
const char kCannotPrint[] = "The document could not be printed.";
} // namespace

CVIRuviView::CVIRuviView(CLCDoc& document, QWidget* pParent)
    : CEditView(pParent), m_Document(document)
{
    m_Document.m_pEditView = this;
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    for (const SAccelerator& accelerator : AcceleratorTable())
        ReleaseKey(accelerator.keys);
    connect(this, &CEditView::contentsEdited, this, [this] {
        m_Document.SetModifiedFlag(true);
        OnSourceChange();
    });
}

bool CVIRuviView::SerializeRaw(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.Bytes() = GetTextBytes();
        return true;
    }
    if (ar.Bytes().size() > kLargestText)
    {
        SMessageBox box;
        box.strCaption = QApplication::applicationName();
        box.strText = QString::fromLatin1(kFileTooLarge);
        box.eIcon = EPromptIcon::Warning;
        m_Document.Prompts().MessageBox(m_Document.GetOwner(), box);
        return false;
    }
    SetTextBytes(ar.Bytes());
    return true;
}

void CVIRuviView::keyPressEvent(QKeyEvent* pEvent)
{
    // Shift+Insert and Ctrl+Insert are accelerators and never come here.
    if (pEvent->key() == Qt::Key_Insert)
    {
        m_bOverwrite = !m_bOverwrite;
        emit overwriteChanged();
    }
    CEditView::keyPressEvent(pEvent);
}

void CVIRuviView::OnSourceChange()
{
    QString strTitle;
    emit titleWanted(strTitle);
    if (m_Document.IsModified() && !strTitle.endsWith(QLatin1Char('*')))
        emit titleChange(strTitle + QStringLiteral(" *"));
}

void CVIRuviView::OnUpdateFilePrint(CCmdUI& cmdUI)
{
    m_Document.OnUpdateTranslate(cmdUI);
}

void CVIRuviView::RegisterCommands(CCommandRouter& router, std::function<bool()> isActiveView)
{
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
    connect(this, &QsciScintilla::selectionChanged, &router, &CCommandRouter::RequestUpdate);
    connect(this, &QsciScintilla::textChanged, &router, &CCommandRouter::RequestUpdate);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, &router, &CCommandRouter::RequestUpdate);
}

void CVIRuviView::OnFilePrint()
{
    if (m_pPrinter == nullptr || !m_Document.Prompts().PrintDialog(m_Document.GetOwner(), *m_pPrinter))
        return;
    PrintDirect();
}

bool CVIRuviView::PrintDirect()
{
    if (m_pPrinter != nullptr && m_pPrinter->PrintText(*this))
        return true;
    SMessageBox box;
    box.strCaption = QApplication::applicationName();
    box.strText = QString::fromLatin1(kCannotPrint);
    box.eIcon = EPromptIcon::Warning;
    m_Document.Prompts().MessageBox(m_Document.GetOwner(), box);
    return false;
}

void CVIRuviView::ShowFindDialog(bool bReplace)
{
    if (m_pFindDialog != nullptr && m_pFindDialog->IsReplace() != bReplace)
    {
        m_pFindDialog->deleteLater();
        m_pFindDialog = nullptr;
    }
    if (m_pFindDialog == nullptr)
    {
        m_pFindDialog = new CFindReplaceDialog(bReplace, window());
        m_pFindDialog->setAttribute(Qt::WA_DeleteOnClose);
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

void CVIRuviView::OnEditRepeat()
{
    if (!FindText(m_LastSearch))
        OnTextNotFound();
}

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
    if (ReplaceAll(m_LastSearch, m_LastReplace) == 0)
        OnTextNotFound();
}

void CVIRuviView::OnTextNotFound()
{
    SMessageBox box;
    box.strCaption = QApplication::applicationName();
    box.strText = QString::fromLatin1(kCannotFind).arg(QString::fromUtf8(m_LastSearch.what));
    box.eIcon = EPromptIcon::Information;
    m_Document.Prompts().MessageBox(m_pFindDialog ? static_cast<QWidget*>(m_pFindDialog) : m_Document.GetOwner(), box);
}
