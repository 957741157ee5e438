#include "Document.h"

#include "FileWriter.h"
#include "Prompts.h"
#include "reader/TextReader.h"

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

// A load's source over the open file. A FIFO or device with nothing more
// to give now ends the file: what came is the file.
CArchive::Source FileSource(int fd, int& nError)
{
    return [fd, &nError](char* pBuffer, qint64 nMax) -> qint64 {
        for (;;)
        {
            const ssize_t nRead = ::read(fd, pBuffer, static_cast<size_t>(nMax));
            if (nRead >= 0)
                return nRead;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            nError = errno;
            return -1;
        }
    };
}

// Whether the process may write the file: asked with the effective ids,
// which the kernel checks, where QFileInfo asks with the real ones.
bool IsWritableFile(const QString& strPath)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(strPath).constData(), W_OK, AT_EACCESS) == 0;
}

class CWaitCursor
{
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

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
    // Never blocking (a FIFO without a writer reads as empty); a folder is
    // refused here, before anything of the document is touched.
    const int fd = OpenWithoutBlocking(QFile::encodeName(strPath).toStdString(), nError);
    if (fd < 0)
    {
        ReportSaveLoadException(QString::fromLatin1(kFailedToOpen), SystemReason(nError));
        return false;
    }
    m_bLoadBegan = true;
    DeleteContents();
    SetModifiedFlag(true);
    struct stat info;
    const qint64 nSize = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<qint64>(info.st_size) : 0;
    bool bLoaded;
    bool bFailed;
    {
        CWaitCursor wait;
        CArchive ar(FileSource(fd, nError), nSize);
        bLoaded = Serialize(ar);
        bFailed = ar.Failed();
    }
    ::close(fd);
    if (!bLoaded)
        return false;
    if (bFailed)
    {
        DeleteContents();
        ReportSaveLoadException(QString::fromLatin1(kFailedToOpen), SystemReason(nError));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString& strPath)
{
    QByteArray bytes;
    CArchive ar(bytes);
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
    if (m_strPathName.isEmpty() || !info.exists() || !IsWritableFile(m_strPathName))
        return DoSave(QString());
    return DoSave(m_strPathName);
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    const QString strName = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    switch (AppMessageBox(m_Prompts, m_pOwner, QString::fromLatin1(kAskToSave).arg(strName), EPromptIcon::Warning,
                          EPromptButtons::YesNoCancel))
    {
    case EPromptAnswer::Yes: return DoFileSave();
    case EPromptAnswer::No: return true;
    default: return false;
    }
}

void CDocument::ReportSaveLoadException(const QString& strDefaultText, const QString& strReason)
{
    AppMessageBox(m_Prompts, m_pOwner, strDefaultText, EPromptIcon::Warning, EPromptButtons::Ok, strReason);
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
