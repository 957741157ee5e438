#include "Document.h"

#include "FileWriter.h"
#include "Prompts.h"

#include <QApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kFailedToOpen[] = "Failed to open document.";
const char kInvalidFilename[] = "Invalid filename.";
const char kFailedToSave[] = "Failed to save document.";
const char kUntitled[] = "Untitled";
const char kAskToSave[] = "Save changes to %1?";

QString SystemReason(int nError)
{
    return QString::fromLocal8Bit(std::strerror(nError));
}

// The file's descriptor. Opened without blocking, so that a FIFO without a
// writer reads as empty instead of hanging the window; a folder is refused
// here, before anything of the document is touched.
int OpenForReading(const QString& strPath, int& nError)
{
    const QByteArray name = QFile::encodeName(strPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        nError = errno;
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        nError = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadAll(int fd, QByteArray& bytes, int& nError)
{
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t nRead = ::read(fd, buffer, sizeof buffer);
        if (nRead > 0)
        {
            bytes.append(buffer, static_cast<qsizetype>(nRead));
            continue;
        }
        if (nRead == 0)
            return true;
        if (errno == EINTR)
            continue;
        // A FIFO or device with nothing more to give now: what came is the file.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        nError = errno;
        return false;
    }
}

class CWaitCursor
{
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

CDocument::CDocument(CPromptService& prompts)
    : m_Prompts(prompts), m_strTitle(QString::fromLatin1(kUntitled))
{
}

void CDocument::SetPathName(const QString& strPath)
{
    const QFileInfo info(strPath);
    m_strPathName = info.absoluteFilePath();
    SetTitle(info.fileName());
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
    m_strPathName.clear();
    SetModifiedFlag(false);
    SetTitle(QString::fromLatin1(kUntitled));
    return true;
}

bool CDocument::OnOpenDocument(const QString& strPath)
{
    m_bLoadBegan = false;
    int nError = 0;
    const int fd = OpenForReading(strPath, nError);
    if (fd < 0)
    {
        ReportSaveLoadException(QString::fromLatin1(kFailedToOpen), SystemReason(nError));
        return false;
    }
    m_bLoadBegan = true;
    DeleteContents();
    SetModifiedFlag(true);
    QByteArray bytes;
    bool bRead;
    {
        CWaitCursor wait;
        bRead = ReadAll(fd, bytes, nError);
    }
    ::close(fd);
    if (!bRead)
    {
        DeleteContents();
        ReportSaveLoadException(QString::fromLatin1(kFailedToOpen), SystemReason(nError));
        return false;
    }
    {
        CWaitCursor wait;
        CArchive ar(CArchive::load, bytes);
        if (!Serialize(ar))
            return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString& strPath)
{
    QByteArray bytes;
    CArchive ar(CArchive::store, bytes);
    Serialize(ar);

    QString strReason;
    EWriteFailure eFailure;
    {
        CWaitCursor wait;
        eFailure = WriteFileWhole(strPath, bytes, strReason);
    }
    if (eFailure != EWriteFailure::none)
    {
        ReportSaveLoadException(QString::fromLatin1(eFailure == EWriteFailure::create ? kInvalidFilename : kFailedToSave),
                                strReason);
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

bool CDocument::DoSave(const QString& strPath, bool bReplace)
{
    QString strTarget = strPath;
    if (strTarget.isEmpty())
    {
        const std::optional<QString> chosen = AskSavePath();
        if (!chosen)
            return false;
        strTarget = *chosen;
    }
    if (!OnSaveDocument(strTarget))
        return false;
    if (bReplace)
        SetPathName(strTarget);
    return true;
}

bool CDocument::DoFileSave()
{
    const QFileInfo info(m_strPathName);
    if (m_strPathName.isEmpty() || !info.exists() || !info.isWritable())
        return DoSave(QString());
    return DoSave(m_strPathName);
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    const QString strName = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    SMessageBox box;
    box.strCaption = QApplication::applicationName();
    box.strText = QString::fromLatin1(kAskToSave).arg(strName);
    box.eIcon = EPromptIcon::Warning;
    box.eButtons = EPromptButtons::YesNoCancel;
    switch (m_Prompts.MessageBox(m_pOwner, box))
    {
    case EPromptAnswer::Yes: return DoFileSave();
    case EPromptAnswer::No: return true;
    default: return false;
    }
}

void CDocument::ReportSaveLoadException(const QString& strDefaultText, const QString& strReason)
{
    SMessageBox box;
    box.strCaption = QApplication::applicationName();
    box.strText = strDefaultText;
    box.strDetail = strReason;
    box.eIcon = EPromptIcon::Warning;
    m_Prompts.MessageBox(m_pOwner, box);
}

bool FileNew(CDocument& document)
{
    if (!document.SaveModified())
        return false;
    return document.OnNewDocument();
}

bool OpenDocumentFile(CDocument& document, const QString& strPath)
{
    if (!document.SaveModified())
        return false;
    const bool bWasModified = document.IsModified();
    if (document.OnOpenDocument(strPath))
    {
        document.SetPathName(strPath);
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
