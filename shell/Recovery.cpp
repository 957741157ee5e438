#include "Recovery.h"

#include "LCApp.h"
#include "VIRuviView.h"
#include "files/FilePath.h"
#include "platform/Document.h"
#include "platform/EditView.h"
#include "platform/FileWriter.h"
#include "platform/NativeFile.h"
#include "platform/Prompts.h"
#include "platform/Signals.h"
#include "platform/StateFolder.h"

#include <Qsci/qsciscintillabase.h>
#include <QApplication>
#include <QCryptographicHash>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
const char kRestorePrompt[] = "Unsaved changes to %1 were recovered. Restore them?";
const char kRecoveredFrom[] = "Recovered from %1";
const char kNotKept[] = "quorvel: the unsaved text could not be kept in %s: %s\n";
const char kMagic[] = "Quorvel recovery 1\n";
const char kSuffix[] = ".recovery";

// The editor holds no more than this; a longer file is not one of ours.
constexpr qint64 kLargestText = CVIRuviView::kLargestText;
// The readable part of a recovery file's name, at most this many bytes.
constexpr qsizetype kNameHint = 40;

// The editor's bytes in place, valid until the next edit.
QByteArray EditorText(CEditView& edit)
{
    const long nLength = edit.GetWindowTextLength();
    if (nLength <= 0)
        return QByteArray();
    const char* pText = static_cast<const char*>(edit.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QByteArray::fromRawData(pText, nLength);
}

// A nonnegative decimal number of at most 18 digits, ending at cEnd.
std::optional<qint64> ReadNumber(const QByteArray& bytes, qsizetype& nAt, char cEnd)
{
    qint64 nValue = 0;
    const qsizetype nStart = nAt;
    while (nAt < bytes.size() && bytes[nAt] >= '0' && bytes[nAt] <= '9' && nAt - nStart < 18)
        nValue = nValue * 10 + (bytes[nAt++] - '0');
    if (nAt == nStart || nAt >= bytes.size() || bytes[nAt] != cEnd)
        return std::nullopt;
    ++nAt;
    return nValue;
}

// The file name of a path: its last part, cut short on a
// character's first byte.
QByteArray NameHint(const QByteArray& path)
{
    QByteArray name = QByteArray::fromStdString(FileNameOf(path.toStdString()));
    if (name.size() > kNameHint)
    {
        qsizetype nCut = kNameHint;
        while (nCut > 0 && (static_cast<unsigned char>(name[nCut]) & 0xC0) == 0x80)
            --nCut;
        name.truncate(nCut);
    }
    return name;
}

QByteArray RecoveryFileIn(const QByteArray& folder, const QByteArray& path)
{
    if (folder.isEmpty())
        return QByteArray();
    if (path.isEmpty())
        return folder + "Untitled" + kSuffix;
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    return folder + NameHint(path) + '-' + hash + kSuffix;
}
} // namespace

CRecoveryKeeper::CRecoveryKeeper(CDocument& document, CEditView& edit)
    : m_Document(document), m_Edit(edit)
{
    m_Timer.setSingleShot(true);
    m_Timer.setInterval(kPauseMilliseconds);
    connect(&m_Timer, &QTimer::timeout, this, &CRecoveryKeeper::KeepNow);
    // Sent before the edit is made: the text is read once the timer runs.
    connect(&m_Edit, &CEditView::contentsEdited, this, [this] {
        if (!m_SinceUnkept.isValid())
            m_SinceUnkept.start();
        // Edits without a pause are kept now and then all the same.
        m_Timer.start(m_SinceUnkept.elapsed() >= kLongestWaitMilliseconds ? 0 : kPauseMilliseconds);
    });
    // Saved, or given up for another document: the text is the file's.
    // The editor's save point moves there too, so that undoing back to
    // this text is known to lose nothing.
    connect(&m_Document, &CDocument::modifiedChanged, this, [this](bool bModified) {
        if (bModified)
            return;
        m_Edit.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
        Forget();
    });
    connect(&m_Edit, &QsciScintilla::modificationChanged, this, [this](bool bModified) {
        if (!bModified)
            Forget();
    });
}

QByteArray CRecoveryKeeper::DocumentPath() const
{
    return m_Document.GetNativePath();
}

bool CRecoveryKeeper::HasUnsavedEdits() const
{
    return m_Document.IsModified() && m_Edit.isModified();
}

void CRecoveryKeeper::Forget()
{
    m_Timer.stop();
    m_SinceUnkept.invalidate();
    if (m_bEnding || m_Written.isEmpty())
        return;
    RemoveFile(m_Written);
    m_Written.clear();
}

bool CRecoveryKeeper::KeepNow()
{
    m_Timer.stop();
    if (m_bEnding)
        return true;
    if (!HasUnsavedEdits())
    {
        Forget();
        return true;
    }
    const QByteArray path = DocumentPath();
    const QByteArray file = RecoveryFileFor(path, true);
    const QByteArray text = EditorText(m_Edit);
    int nError = 0;
    if (file.isEmpty())
        nError = errno != 0 ? errno : ENOENT;
    // Whole or absent: a recovery file cut short is never offered.
    else if (WritePrivateFile(file, {RecoveryHeader(path, text.size()), text}, nError))
    {
        if (!m_Written.isEmpty() && m_Written != file)
            RemoveFile(m_Written);
        m_Written = file;
        m_SinceUnkept.invalidate();
        m_bLastWriteFailed = false;
        return true;
    }
    // Said once, not at every pause; the editor goes on as before.
    if (!m_bLastWriteFailed)
    {
        const QByteArray where = file.isEmpty() ? StateFolder("recovery") : file;
        std::fprintf(stderr, kNotKept, where.isEmpty() ? "the state folder" : where.constData(),
                     std::strerror(nError));
    }
    m_bLastWriteFailed = true;
    return false;
}

void CRecoveryKeeper::KeepForEnd()
{
    KeepNow();
    m_bEnding = true;
}

void CRecoveryKeeper::OfferRestore()
{
    if (m_bEnding)
        return;
    const QByteArray path = DocumentPath();
    const QByteArray file = RecoveryFileFor(path);
    if (file.isEmpty() || file == m_Written)
        return;
    const std::optional<QByteArray> text = ReadRecoveryFile(file, path);
    if (!text)
        return;
    if (*text == EditorText(m_Edit))
    {
        RemoveFile(file);
        return;
    }
    const EPromptAnswer eAnswer =
        AppMessageBox(m_Document.Prompts(), m_Document.GetOwner(),
                      QString::fromLatin1(kRestorePrompt).arg(m_Document.GetTitle()), EPromptIcon::Question,
                      EPromptButtons::YesNo, QString::fromLatin1(kRecoveredFrom).arg(DisplayPath(file)));
    // A signal that came while the box was up leaves the file for next time.
    if (m_bEnding)
        return;
    if (eAnswer != EPromptAnswer::Yes)
    {
        RemoveFile(file);
        return;
    }
    PutRecoveredText(*text);
    m_Written = file;
}

void CRecoveryKeeper::PutRecoveredText(const QByteArray& text)
{
    // An Untitled document takes the line ends of the text it is given, as
    // a loaded file does.
    if (m_Document.GetNativePath().isEmpty())
    {
        const qsizetype nFeed = text.indexOf('\n');
        m_Edit.setEolMode(nFeed > 0 && text[nFeed - 1] == '\r' ? QsciScintilla::EolWindows : QsciScintilla::EolUnix);
    }
    // One edit over the file's text: the document becomes modified, and
    // Undo goes back to the file as it is on disk.
    m_Edit.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, 0UL);
    m_Edit.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(m_Edit.GetWindowTextLength()));
    m_Edit.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.constData());
    m_Edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    // The text is already kept: nothing to write after the pause.
    m_Timer.stop();
    m_SinceUnkept.invalidate();
}

QByteArray CRecoveryKeeper::RecoveryFileFor(const QByteArray& path, bool bMakeFolder)
{
    return RecoveryFileIn(bMakeFolder ? StateFolder("recovery") : ExistingStateFolder("recovery"), path);
}

QByteArray CRecoveryKeeper::RecoveryHeader(const QByteArray& path, qint64 nTextLength)
{
    return kMagic + QByteArray::number(path.size()) + ' ' + QByteArray::number(nTextLength) + '\n' + path + '\n';
}

std::optional<QByteArray> CRecoveryKeeper::ReadRecoveryFile(const QByteArray& file, const QByteArray& path)
{
    const std::optional<QByteArray> read = ReadSmallFile(file, kLargestText + path.size() + 64);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;

    // The header must be the one written for this path with this text's
    // length, and the text exactly that long.
    if (!bytes.startsWith(kMagic))
        return std::nullopt;
    qsizetype nAt = static_cast<qsizetype>(std::strlen(kMagic));
    const std::optional<qint64> nPathLength = ReadNumber(bytes, nAt, ' ');
    const std::optional<qint64> nTextLength = nPathLength ? ReadNumber(bytes, nAt, '\n') : std::nullopt;
    if (!nTextLength || *nPathLength != path.size() || *nTextLength > kLargestText)
        return std::nullopt;
    const QByteArray header = RecoveryHeader(path, *nTextLength);
    if (bytes.size() != header.size() + *nTextLength || !bytes.startsWith(header))
        return std::nullopt;
    return bytes.mid(header.size());
}

int RunApplication(CLCApp& app, const std::function<bool()>& start)
{
    bool bEnded = false;
    CEndSignals ends([&app, &bEnded] {
        bEnded = true;
        if (CRecoveryKeeper* pRecovery = app.Recovery())
            pRecovery->KeepForEnd();
        // Every event loop ends, those of open boxes too; no window is
        // closed, so no save-changes prompt is shown.
        QCoreApplication::exit(0);
    });
    if (!start())
        return bEnded ? 0 : app.ExitCode();
    if (bEnded)
        return 0;
    return QApplication::exec();
}
