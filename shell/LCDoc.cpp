/*
 * Keeps the source document together with its two views: the edit view holds the text, the message
 * view the translation's output. Assembling and converting share one path: PrepareTranslate saves
 * the text and clears old results, the translator works on the saved file with this document as
 * its target, EndTranslate publishes what was gathered, and ShowTranslateFailure reports a file
 * that could not be read or written. AttachViews must come before the other operations, which use
 * the view pointers without a check.
 */
#include "LCDoc.h"

#include "ErrorView.h"
#include "VIRuviView.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"
#include "platform/Prompts.h"
#include "translate/FileKind.h"
#include "translate/TranslateFlows.h"

#include <QApplication>
#include <QListView>
#include <QThread>

namespace
{
const char kSaveTitle[] = "Save Source Code As";
const char kExtensionCaption[] = "Non-standard Extension";
const char kExtensionWarning[] =
    "The file name specified does not contain one of the\n"
    "standard extensions for LC3 source code.  It is recommended\n"
    "that you use one of the following extensions:\n\n"
    "\t.bin - binary file\n"
    "\t.hex - hexadecimal file\n"
    "\t.asm - LC3 assembly language\n\n"
    "Do you wish to continue anyway?";

const char kAssembleReadFailure[] = "Unexpected error reading input file";
const char kAssembleWriteFailure[] = "Unexpected error writing output file";
const char kConvertReadFailure[] = "Unable to open file for reading";
const char kConvertWriteFailure[] = "Unable to open file for writing";
const char kErrorCaption[] = "Error";
} // namespace

// The file types of the Save dialog, and of the application's Open dialog.
QList<SFileFilter> SourceFileFilters()
{
    return {
        {QStringLiteral("LC3 Source Code (*.asm, *.bin, *.hex)"),
         {QStringLiteral("*.asm"), QStringLiteral("*.bin"), QStringLiteral("*.hex")}},
        // "*.*" means every file, with or without a dot.
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
}

CLCDoc::CLCDoc(CPromptService& prompts)
    : CDocument(prompts)
{
}

void CLCDoc::AttachViews(CVIRuviView& editView, CErrorView& errorView)
{
    m_pEditView = &editView;
    m_pErrorView = &errorView;
}

bool CLCDoc::Serialize(CArchive& ar)
{
    // The document keeps no copy of the text; the edit view reads or writes it directly.
    return m_pEditView->SerializeRaw(ar);
}

bool CLCDoc::OnNewDocument()
{
    // The base class goes first, so when it returns false the text and the markers stay as they
    // were.
    if (!CDocument::OnNewDocument())
        return false;
    m_pEditView->ClearMarkers();
    m_pEditView->SetTextBytes(QByteArray());
    return true;
}

bool CLCDoc::OnOpenDocument(const QByteArray& nativePath)
{
    if (!CDocument::OnOpenDocument(nativePath))
        return false;
    // Messages belong to the former file, and are dropped only once the new one has opened; a
    // failed open leaves them in the list.
    m_pErrorView->ResetContent();
    return true;
}

bool CLCDoc::DoSave(const QByteArray& nativePath, bool bReplace)
{
    // An empty path means that the user must be asked for one, which is how Save As gets its
    // dialog.
    if (!nativePath.isEmpty())
        return CDocument::DoSave(nativePath, bReplace);
    SFileDialog dialog;
    dialog.bSave = true;
    dialog.strTitle = QString::fromLatin1(kSaveTitle);
    dialog.filters = SourceFileFilters();
    // Runs until a name is accepted or the dialog is cancelled. Answering No to the extension
    // warning brings the dialog back.
    for (;;)
    {
        const std::optional<QString> chosen = Prompts().FileDialog(GetOwner(), dialog);
        if (!chosen)
            return false;
        bool bSave = HasStandardExtension(chosen->toStdString());
        if (!bSave)
        {
            SMessageBox box;
            box.strCaption = QString::fromLatin1(kExtensionCaption);
            box.strText = QString::fromLatin1(kExtensionWarning);
            box.eButtons = EPromptButtons::YesNo;
            bSave = Prompts().MessageBox(GetOwner(), box) == EPromptAnswer::Yes;
        }
        if (!bSave)
            continue;
        const std::optional<QByteArray> chosenPath = ChosenSavePath(*chosen);
        // Without a usable path the save fails here, and the base class is not called.
        return chosenPath && CDocument::DoSave(*chosenPath, bReplace);
    }
}

bool CLCDoc::PrepareTranslate()
{
    // Reset before anything can return, so that after a refused save ShowTranslateFailure finds 0
    // and stays silent.
    m_nErrors = 0;
    m_strFailedPath.clear();
    m_strFailureReason.clear();
    if (IsModified())
        DoFileSave();
    // The translator reads the file and not the editor, so unsaved text must not go on. The
    // modified flag, tested again, shows whether the save went through, whatever the reason it did
    // not.
    if (IsModified())
        return false;
    // From here to EndTranslate a translation is under way. Each true return needs exactly one
    // EndTranslate, or the wait cursor and m_Active would stay.
    m_Active.emplace(*this);
    emit translateStateChanged();
    m_pEditView->ErrorMarkers().Clear();
    m_TranslateErrors.clear();
    m_nMarkedLines = 0;
    m_pErrorView->ResetContent();
    // Painted at once: the translation runs before control returns to the event loop, so a queued
    // update would leave the old messages on screen meanwhile.
    m_pErrorView->MessageList().viewport()->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_nPauseMilliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(m_nPauseMilliseconds));
    return true;
}

void CLCDoc::EndTranslate()
{
    // AddMessage only queues its messages, so the last of them need this flush to reach the list.
    m_pErrorView->FlushMessages();
    m_pEditView->SetTranslateErrors(std::move(m_TranslateErrors));
    // A moved-from vector has no promised contents, so it is emptied explicitly for the next run.
    m_TranslateErrors = {};
    m_nMarkedLines = 0;
    // Ended before the signal, so that the command states worked out in answer to it no longer see
    // this translation.
    m_Active.reset();
    QApplication::restoreOverrideCursor();
    emit translateStateChanged();
}

void CLCDoc::ShowTranslateFailure(const char* pszReadFailure, const char* pszWriteFailure)
{
    // -1 stands for a failed read and -2 for a failed write. Any other value, ordinary error
    // counts included, needs no box.
    if (m_nErrors != -1 && m_nErrors != -2)
        return;
    SMessageBox box;
    box.strCaption = QString::fromLatin1(kErrorCaption);
    box.strText = QString::fromLatin1(m_nErrors == -1 ? pszReadFailure : pszWriteFailure);
    box.eIcon = EPromptIcon::Error;
    // Which file and why, beneath the text, as the save boxes have it.
    const QString strReason =
        QString::fromLocal8Bit(m_strFailureReason.data(), static_cast<qsizetype>(m_strFailureReason.size()));
    if (m_strFailedPath.empty())
        box.strDetail = strReason;
    else
        box.strDetail = DisplayPath(QByteArray::fromStdString(m_strFailedPath)) + QStringLiteral(": ") + strReason;
    Prompts().MessageBox(GetOwner(), box);
}

void CLCDoc::OnAssemble()
{
    if (PrepareTranslate())
    {
        AssembleFile(*this, GetNativePath().toStdString());
        EndTranslate();
    }
    // Called even when nothing was translated; m_nErrors is then 0 and no box appears.
    ShowTranslateFailure(kAssembleReadFailure, kAssembleWriteFailure);
}

void CLCDoc::OnConvert(int nID)
{
    if (PrepareTranslate())
    {
        ConvertFile(*this, GetNativePath().toStdString(), nID == ID_TRANSLATE_CONVERT_BASE16 ? 16 : 2);
        EndTranslate();
    }
    ShowTranslateFailure(kConvertReadFailure, kConvertWriteFailure);
}

void CLCDoc::OnUpdateTranslate(CCmdUI& cmdUI)
{
    // Translation needs some text, and a running one disables the commands, which keeps a second
    // from starting inside it.
    cmdUI.Enable(m_pEditView->GetWindowTextLength() != 0 && ActiveTranslateTarget() == nullptr);
}

void CLCDoc::AppendMessage(int nLine, const std::string& strText)
{
    m_pErrorView->AddMessage(nLine, strText);
    if (nLine == 0)
        return;
    // Only the errors the editor will mark are kept for it.
    const bool bNewLine = m_TranslateErrors.empty() || m_TranslateErrors.back().first != nLine;
    if (bNewLine && m_nMarkedLines >= CLineMarkers::kMaxLines)
        return;
    m_nMarkedLines += bNewLine ? 1 : 0;
    m_TranslateErrors.emplace_back(nLine, strText);
}

void CLCDoc::RegisterCommands(CCommandRouter& router)
{
    const auto update = [this](CCmdUI& cmdUI) { OnUpdateTranslate(cmdUI); };
    router.SetHandler(ID_FILE_SAVE, [this] { DoFileSave(); });
    router.SetHandler(ID_FILE_SAVE_AS, [this] { DoSave(QByteArray()); });
    router.SetHandler(ID_TRANSLATE_CONVERT_BASE2, [this] { OnConvert(ID_TRANSLATE_CONVERT_BASE2); }, update);
    router.SetHandler(ID_TRANSLATE_CONVERT_BASE16, [this] { OnConvert(ID_TRANSLATE_CONVERT_BASE16); }, update);
    router.SetHandler(ID_TRANSLATE_ASSEMBLE, [this] { OnAssemble(); }, update);
    // Both ends of a translation emit this signal, so the router refreshes the commands as they
    // become disabled and enabled again.
    connect(this, &CLCDoc::translateStateChanged, &router, &CCommandRouter::UpdateAll);
}
