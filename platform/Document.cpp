#include "Document.h"

#include "FileWriter.h"
#include "NativeFile.h"
#include "Prompts.h"
#include "files/FilePath.h"

#include <QApplication>

#include <cerrno>

namespace
{
const char kFailedToOpen[] = "Failed to open document.";
const char kInvalidFilename[] = "Invalid filename.";
const char kFailedToSave[] = "Failed to save document.";
const char kUntitled[] = "Untitled";
const char kAskToSave[] = "Save changes to %1?";
const char kAskToOverwrite[] = "%1 has been changed by another program. Overwrite it?";
const char kAskToOverwriteElsewhere[] = "%1 has been changed by another program: it now leads to %2. Overwrite %2?";
const char kAskToReload[] = "%1 has been changed by another program. Reload it?";
const char kAskToReloadElsewhere[] = "%1 has been changed by another program: it now leads to %2. Load %2?";
const char kEditsWouldBeLost[] = "\n\nYour changes to it would be lost.";
const char kFileGone[] = "%1 has been deleted or moved by another program. Your text is still here: save it to keep it.";
const char kFileIsFolder[] =
    "%1 has been replaced by a folder by another program. Your text is still here: save it under another name to keep it.";
const char kAmbiguousName[] = "%1: more than one file has this name as it is shown";

// Why a file that is not a regular file or a folder is refused; nothing
// for a regular file or a folder.
std::optional<QString> NonRegularKind(const SNativeFileInfo& info)
{
    if (info.eKind != ENativeKind::special)
        return std::nullopt;
    return SpecialKindReason(info);
}

// A load's source over the open file. A device with nothing more to give
// now ends the file: what came is the file.
CArchive::Source FileSource(CNativeFile& file, int& nError)
{
    return [&file, &nError](char* pBuffer, qint64 nMax) -> qint64 { return file.Read(pBuffer, nMax, nError); };
}

bool IsWritableFile(const QByteArray& nativePath)
{
    int nError = 0;
    return MayWriteFile(nativePath, nError);
}

bool Exists(const QByteArray& nativePath)
{
    int nError = 0;
    return NativeFileInfo(nativePath, nError).has_value();
}

// The entries of a folder whose names read as strName; strName holds a
// replacement character, so every candidate is a name that is not UTF-8 or
// one that holds U+FFFD itself.
QList<QByteArray> EntriesReadingAs(const QByteArray& folder, const QString& strName)
{
    QList<QByteArray> matches;
    for (const QByteArray& name : FolderEntryNames(folder))
    {
        if (PathFromNative(name) == strName)
            matches << name;
    }
    return matches;
}

class CWaitCursor
{
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// Marks a document busy with a file flow for the flow's length.
class CFileFlow
{
public:
    explicit CFileFlow(CDocument& document) : m_Document(document) { ++m_Document.m_nBusy; }
    ~CFileFlow() { --m_Document.m_nBusy; }
    CFileFlow(const CFileFlow&) = delete;
    CFileFlow& operator=(const CFileFlow&) = delete;

private:
    CDocument& m_Document;
};

std::optional<SFileIdentity> FileIdentityOf(const QByteArray& nativePath)
{
    int nError = 0;
    const std::optional<SNativeFileInfo> info =
        nativePath.isEmpty() ? std::nullopt : NativeFileInfo(nativePath, nError);
    if (!info)
        return std::nullopt;
    return info->identity;
}

std::optional<QByteArray> ResolvedTarget(const QByteArray& nativePath)
{
    const std::optional<std::string> resolved = ResolvedPath(nativePath.toStdString());
    if (!resolved)
        return std::nullopt;
    return QByteArray::fromStdString(*resolved);
}

QByteArray AbsoluteNativePath(const QByteArray& nativePath)
{
    return QByteArray::fromStdString(AbsolutePath(nativePath.toStdString(), WorkingFolder().toStdString()));
}

QString DisplayPath(const QByteArray& nativePath)
{
    return PlainText(nativePath);
}

std::optional<QByteArray> NativePathOf(const QString& strPath)
{
    if (!strPath.contains(QChar::ReplacementCharacter))
        return NativePathBytes(strPath);
    // Part by part from the start, each part that reads with U+FFFD taken
    // from its folder's entries.
    const QStringList parts = strPath.split(QLatin1Char('/'));
    QByteArray path;
    for (qsizetype i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            path += '/';
        const QString& strPart = parts[i];
        if (!strPart.contains(QChar::ReplacementCharacter))
        {
            path += NativePathBytes(strPart);
            continue;
        }
        const QList<QByteArray> matches = EntriesReadingAs(path, strPart);
        if (matches.size() > 1)
            return std::nullopt;
        path += matches.isEmpty() ? NativePathBytes(strPart) : matches.first();
    }
    return path;
}

qint64 CArchive::Read(char* pBuffer, qint64 nMax)
{
    if (m_bFailed || !m_Source)
        return 0;
    const qint64 nRead = m_Source(pBuffer, nMax);
    if (nRead < 0)
    {
        m_bFailed = true;
        return 0;
    }
    return nRead;
}

CDocument::CDocument(CPromptService& prompts)
    : m_Prompts(prompts), m_strTitle(QString::fromLatin1(kUntitled))
{
}

void CDocument::SetPathName(const QByteArray& nativePath)
{
    m_NativePath = AbsoluteNativePath(nativePath);
    m_strPathName = PathFromNative(m_NativePath);
    SetTitle(DisplayPath(QByteArray::fromStdString(FileNameOf(m_NativePath.toStdString()))));
}

void CDocument::SetTitle(const QString& strTitle)
{
    m_strTitle = strTitle;
    emit titleChanged();
}

void CDocument::SetModifiedFlag(bool bModified)
{
    if (m_bModified == bModified)
        return;
    m_bModified = bModified;
    emit modifiedChanged(bModified);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_NativePath.clear();
    m_strPathName.clear();
    m_LoadedIdentity.reset();
    m_LoadedTarget.reset();
    m_AskedIdentity.reset();
    SetModifiedFlag(false);
    SetTitle(QString::fromLatin1(kUntitled));
    return true;
}

bool CDocument::OnOpenDocument(const QByteArray& nativePath)
{
    CFileFlow flow(*this);
    m_bLoadBegan = false;
    const auto refuse = [this, &nativePath](const QString& strReason) {
        ReportSaveLoadException(QString::fromLatin1(kFailedToOpen), nativePath, strReason);
        return false;
    };
    // A device, FIFO or socket is refused before it is opened: opening one
    // may wait or act, and reading one may never end.
    int nLookError = 0;
    if (const std::optional<SNativeFileInfo> looked = NativeFileInfo(nativePath, nLookError))
        if (const std::optional<QString> kind = NonRegularKind(*looked))
            return refuse(*kind);
    // Never blocking; a folder is refused here, before anything of the
    // document is touched.
    int nError = 0;
    CNativeFile file;
    if (!file.OpenWithoutBlocking(nativePath, nError))
        return refuse(SystemReason(nError));
    // The file may have been swapped for another since it was looked at.
    // Closed before a box is shown.
    const std::optional<SNativeFileInfo> info = file.Info(nError);
    if (!info)
    {
        file.Close();
        return refuse(SystemReason(nError));
    }
    if (const std::optional<QString> kind = NonRegularKind(*info))
    {
        file.Close();
        return refuse(*kind);
    }
    const SFileIdentity identity = info->identity;
    m_bLoadBegan = true;
    DeleteContents();
    SetModifiedFlag(true);
    bool bLoaded;
    bool bFailed;
    {
        CWaitCursor wait;
        CArchive ar(FileSource(file, nError), info->identity.nSize);
        bLoaded = Serialize(ar);
        bFailed = ar.Failed();
    }
    file.Close();
    if (!bLoaded)
        return false;
    if (bFailed)
    {
        DeleteContents();
        return refuse(SystemReason(nError));
    }
    // Taken before the read: a change made while it ran counts as a change.
    m_LoadedIdentity = identity;
    m_LoadedTarget = ResolvedTarget(nativePath);
    m_AskedIdentity.reset();
    m_bToldGone = false;
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QByteArray& nativePath)
{
    CFileFlow flow(*this);
    QByteArray bytes;
    CArchive ar(bytes);
    Serialize(ar);

    QString strReason;
    EWriteFailure eFailure;
    {
        CWaitCursor wait;
        eFailure = WriteFileWhole(nativePath, bytes, strReason);
    }
    if (eFailure != EWriteFailure::none)
    {
        ReportSaveLoadException(QString::fromLatin1(eFailure == EWriteFailure::create ? kInvalidFilename : kFailedToSave),
                                nativePath, strReason);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

std::optional<QString> CDocument::AskSavePath()
{
    SFileDialog dialog;
    dialog.bSave = true;
    dialog.strTitle = QStringLiteral("Save As");
    dialog.filters = {{QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}}};
    return m_Prompts.FileDialog(m_pOwner, dialog);
}

std::optional<QByteArray> CDocument::ChosenSavePath(const QString& strChosen)
{
    return ChosenNativePath(strChosen, QString::fromLatin1(kInvalidFilename));
}

std::optional<QByteArray> CDocument::ChosenNativePath(const QString& strChosen, const QString& strFailure)
{
    const std::optional<QByteArray> nativePath = NativePathOf(strChosen);
    if (!nativePath)
        ReportSaveLoadException(strFailure, QString::fromLatin1(kAmbiguousName).arg(strChosen));
    return nativePath;
}

bool CDocument::DoSave(const QByteArray& nativePath, bool bReplace)
{
    CFileFlow flow(*this);
    QByteArray target = nativePath;
    if (target.isEmpty())
    {
        const std::optional<QString> chosen = AskSavePath();
        if (!chosen)
            return false;
        const std::optional<QByteArray> chosenPath = ChosenSavePath(*chosen);
        if (!chosenPath)
            return false;
        target = *chosenPath;
    }
    if (!OnSaveDocument(target))
        return false;
    if (bReplace)
    {
        SetPathName(target);
        RecordIdentity();
    }
    return true;
}

void CDocument::RecordIdentity()
{
    m_LoadedIdentity = FileIdentityOf(m_NativePath);
    m_LoadedTarget = ResolvedTarget(m_NativePath);
    m_AskedIdentity.reset();
    m_bToldGone = false;
}

bool CDocument::ConfirmOverwriteChanged()
{
    const std::optional<SFileIdentity> onDisk = FileIdentityOf(m_NativePath);
    if (!m_LoadedIdentity || !onDisk || *onDisk == *m_LoadedIdentity)
        return true;
    // This version is asked about now: the window's check does not ask again.
    m_AskedIdentity = onDisk;
    SMessageBox box;
    box.strCaption = QApplication::applicationName();
    box.strText = QString::fromLatin1(kAskToOverwrite).arg(m_strTitle);
    // A link put in the file's place would have the save write into
    // another file: the question names it.
    const std::optional<QByteArray> target = ResolvedTarget(m_NativePath);
    if (target && m_LoadedTarget && *target != *m_LoadedTarget)
        box.strText = QString::fromLatin1(kAskToOverwriteElsewhere).arg(m_strTitle, DisplayPath(*target));
    box.eIcon = EPromptIcon::Warning;
    box.eButtons = EPromptButtons::YesNo;
    box.eDefault = EPromptAnswer::No;
    return m_Prompts.MessageBox(m_pOwner, box) == EPromptAnswer::Yes;
}

bool CDocument::DoFileSave()
{
    CFileFlow flow(*this);
    if (m_NativePath.isEmpty() || !Exists(m_NativePath) || !IsWritableFile(m_NativePath))
        return DoSave(QByteArray());
    if (!ConfirmOverwriteChanged())
        return false;
    return DoSave(m_NativePath);
}

bool CDocument::SaveModified()
{
    CFileFlow flow(*this);
    if (!IsModified())
        return true;
    switch (AppMessageBox(m_Prompts, m_pOwner, QString::fromLatin1(kAskToSave).arg(m_strTitle), EPromptIcon::Warning,
                          EPromptButtons::YesNoCancel))
    {
    case EPromptAnswer::Yes: return DoFileSave();
    case EPromptAnswer::No: return true;
    default: return false;
    }
}

void CDocument::CheckFileChangedOnDisk()
{
    if (m_nBusy > 0 || !m_LoadedIdentity)
        return;
    int nError = 0;
    const std::optional<SNativeFileInfo> info = NativeFileInfo(m_NativePath, nError);
    // A file that is gone, or a folder now, has nothing to reload: the box
    // says what happened, once, and Save asks for a name then. The text is
    // now nowhere but in the editor, so it counts as unsaved: New, Open,
    // Exit and the translate commands ask to save it instead of losing it.
    // A device, FIFO or socket in its place is no file to load either: the
    // file was deleted or moved for it.
    const bool bGone = (!info && (nError == ENOENT || nError == ENOTDIR)) || (info && info->eKind == ENativeKind::special);
    const bool bFolder = info && info->eKind == ENativeKind::folder;
    if (bGone || bFolder)
    {
        if (m_bToldGone)
            return;
        CFileFlow flow(*this);
        m_bToldGone = true;
        SetModifiedFlag(true);
        AppMessageBox(m_Prompts, m_pOwner, QString::fromLatin1(bFolder ? kFileIsFolder : kFileGone).arg(m_strTitle));
        return;
    }
    m_bToldGone = false;
    const std::optional<SFileIdentity> onDisk = FileIdentityOf(m_NativePath);
    if (!onDisk || *onDisk == *m_LoadedIdentity || (m_AskedIdentity && *onDisk == *m_AskedIdentity))
        return;
    CFileFlow flow(*this);
    m_AskedIdentity = onDisk;
    SMessageBox box;
    box.strCaption = QApplication::applicationName();
    box.strText = QString::fromLatin1(kAskToReload).arg(m_strTitle);
    // A link put in the file's place would load another file, and later
    // saves would write into it: the question names it, and No is the default.
    const std::optional<QByteArray> target = ResolvedTarget(m_NativePath);
    const bool bElsewhere = target && m_LoadedTarget && *target != *m_LoadedTarget;
    if (bElsewhere)
        box.strText = QString::fromLatin1(kAskToReloadElsewhere).arg(m_strTitle, DisplayPath(*target));
    if (IsModified())
        box.strText += QString::fromLatin1(kEditsWouldBeLost);
    box.eIcon = EPromptIcon::Question;
    box.eButtons = EPromptButtons::YesNo;
    // Edits are never thrown away by a key pressed in haste.
    box.eDefault = IsModified() || bElsewhere ? EPromptAnswer::No : EPromptAnswer::Yes;
    if (m_Prompts.MessageBox(m_pOwner, box) != EPromptAnswer::Yes)
        return;
    const QByteArray nativePath = m_NativePath;
    if (OnOpenDocument(nativePath))
        SetPathName(nativePath);
    else if (LoadBegan())
        OnNewDocument();
}

void CDocument::ReportSaveLoadException(const QString& strDefaultText, const QString& strReason)
{
    AppMessageBox(m_Prompts, m_pOwner, strDefaultText, EPromptIcon::Warning, EPromptButtons::Ok, strReason);
}

void CDocument::ReportSaveLoadException(const QString& strDefaultText, const QByteArray& nativePath,
                                        const QString& strReason)
{
    // FILE: REASON, as the command line says it.
    ReportSaveLoadException(strDefaultText, DisplayPath(nativePath) + QStringLiteral(": ") + strReason);
}

bool FileNew(CDocument& document)
{
    if (!document.SaveModified())
        return false;
    return document.OnNewDocument();
}

bool OpenDocumentFile(CDocument& document, const QByteArray& nativePath)
{
    if (!document.SaveModified())
        return false;
    const bool bWasModified = document.IsModified();
    if (document.OnOpenDocument(nativePath))
    {
        document.SetPathName(nativePath);
        return true;
    }
    // A load that failed part-way leaves the document new and untitled; a
    // file that could not be opened changed nothing.
    if (document.LoadBegan())
        document.OnNewDocument();
    else
        document.SetModifiedFlag(bWasModified);
    return false;
}

bool OpenDocumentFile(CDocument& document, const QString& strPath)
{
    const std::optional<QByteArray> nativePath = NativePathOf(strPath);
    if (!nativePath)
    {
        document.ReportSaveLoadException(QString::fromLatin1(kFailedToOpen),
                                         QString::fromLatin1(kAmbiguousName).arg(strPath));
        return false;
    }
    return OpenDocumentFile(document, *nativePath);
}
