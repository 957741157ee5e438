#include "VIRuviView.h"

#include "CommandTable.h"
#include "LCDoc.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"
#include "platform/Document.h"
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
    connect(this, &QsciScintilla::selectionChanged, &router, &CCommandRouter::RequestUpdate);
    connect(this, &QsciScintilla::textChanged, &router, &CCommandRouter::RequestUpdate);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, &router, &CCommandRouter::RequestUpdate);
}
