#include "Recovery.h"

#include "LCApp.h"
#include "MainFrame.h"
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
#include <QDateTime>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
const char kRestorePrompt[] = "Unsaved changes to %1 were recovered. Restore them?";
const char kRestoreGonePrompt[] = "Unsaved changes to %1 were recovered, but the file is no longer there. Restore them as Untitled?";
const char kRestoreInPlacePrompt[] = "A save of %1 was cut short, and the file may be incomplete. Restore it as it was before that save?";
const char kRecoveredFrom[] = "Recovered from %1";
const char kMoreCopies[] = "There are other recovered copies of it: No offers the next one, Yes keeps them for the next time it is opened.";
const char kCannotKeep[] = "Unsaved changes to %1 cannot be kept for recovery. Save them to keep them safe.";
const char kKeptElsewhere[] = "Unsaved changes are kept in %1";
const char kNotKept[] = "quorvel: the unsaved text could not be kept: %s\n";
const char kAskingToSave[] = "quorvel: asking to save the unsaved text before ending\n";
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

// The start of the names of a document path's copies: the file's name and
// its path's hash ("Untitled" for Untitled). An ended window's copy is
// STEM.recovery; a window's own is STEM~MARK.recovery.
QByteArray RecoveryStem(const QByteArray& path)
{
    if (path.isEmpty())
        return "Untitled";
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    return NameHint(path) + '-' + hash;
}

QByteArray RecoveryFileIn(const QByteArray& folder, const QByteArray& path)
{
    if (folder.isEmpty())
        return QByteArray();
    return folder + RecoveryStem(path) + kSuffix;
}

// The folder's entries that are recovery copies, with their folder.
QList<QByteArray> CopiesIn(const QByteArray& folder)
{
    QList<QByteArray> files;
    for (const QByteArray& name : FolderEntryNames(folder))
    {
        if (name.endsWith(kSuffix) && name.size() > qsizetype(std::strlen(kSuffix)))
            files << folder + name;
    }
    return files;
}

bool IsCopyOf(const QByteArray& file, const QByteArray& path)
{
    const QByteArray name = QByteArray::fromStdString(FileNameOf(file.toStdString()));
    const QByteArray stem = RecoveryStem(path);
    return name.startsWith(stem) && (name.size() == stem.size() + qsizetype(std::strlen(kSuffix)) || name[stem.size()] == '~');
}

// What a copy's header says: the document path and where the text starts.
struct SHeader
{
    QByteArray path;
    qint64 nTextLength = 0;
    qsizetype nSize = 0;
};

std::optional<SHeader> ReadHeader(const QByteArray& bytes)
{
    if (!bytes.startsWith(kMagic))
        return std::nullopt;
    qsizetype nAt = static_cast<qsizetype>(std::strlen(kMagic));
    const std::optional<qint64> nPathLength = ReadNumber(bytes, nAt, ' ');
    const std::optional<qint64> nTextLength = nPathLength ? ReadNumber(bytes, nAt, '\n') : std::nullopt;
    if (!nTextLength || *nTextLength > kLargestText || *nPathLength > bytes.size() - nAt - 1 ||
        bytes[nAt + *nPathLength] != '\n')
        return std::nullopt;
    SHeader header;
    header.path = bytes.mid(nAt, *nPathLength);
    header.nTextLength = *nTextLength;
    header.nSize = nAt + *nPathLength + 1;
    if (header.path.contains('\0'))
        return std::nullopt;
    return header;
}

// The text of a copy's bytes when they are whole: the header, then exactly
// as many bytes as it says.
std::optional<QByteArray> TextOf(const QByteArray& bytes, const SHeader& header)
{
    if (bytes.size() != header.nSize + header.nTextLength)
        return std::nullopt;
    return bytes.mid(header.nSize);
}

// The most a header can take: the magic, two numbers and a path.
constexpr qint64 kLargestHeader = 64 + 4096 * 4;

// Whether the document of a copy is gone: nothing is at its path, or
// something that is not a file.
bool IsGone(const QByteArray& path)
{
    int nError = 0;
    const std::optional<SNativeFileInfo> info = NativeFileInfo(path, nError);
    if (!info)
        return nError == ENOENT || nError == ENOTDIR;
    return info->eKind != ENativeKind::regular;
}
} // namespace

// A copy another window left, held while it is asked about.
struct CRecoveryKeeper::SFoundCopy
{
    CHeldStateFile held;
    QByteArray path;        // the document's
    QByteArray text;
    qint64 nModified = 0;
};

namespace
{
// This window's mark: the process, when it began, and which of its windows.
QByteArray WindowMark()
{
    static int s_nWindows = 0;
    return QByteArray::number(QCoreApplication::applicationPid()) + '-' +
           QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '-' + QByteArray::number(++s_nWindows);
}
} // namespace

CRecoveryKeeper::CRecoveryKeeper(CDocument& document, CEditView& edit)
    : m_Document(document), m_Edit(edit),
      m_Owner(WindowMark())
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
        {
            // A file deleted by another program leaves its text in the
            // editor alone, edited or not: it is kept at once.
            if (m_Document.IsGoneFromDisk())
                m_Timer.start(0);
            return;
        }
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
    return m_Document.IsModified() && (m_Edit.isModified() || m_Document.IsGoneFromDisk());
}

QByteArray CRecoveryKeeper::OwnName(const QByteArray& path) const
{
    return RecoveryStem(path) + '~' + m_Owner + kSuffix;
}

void CRecoveryKeeper::Forget()
{
    m_Timer.stop();
    m_SinceUnkept.invalidate();
    if (m_bEnding || !m_Held.IsHeld())
        return;
    m_Held.Remove();
    m_HeldFor.clear();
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
    const QByteArray text = EditorText(m_Edit);
    const QList<QByteArray> parts{RecoveryHeader(path, text.size()), text};
    // Where this window kept the document's text before, then each place
    // in turn: a folder that cannot be written gives way to the next.
    QStringList failures;
    QList<QByteArray> files;
    if (m_Held.IsHeld() && m_HeldFor == path)
        files << m_Held.Path();
    for (const QByteArray& place : StateFolderPlaces("recovery"))
    {
        QString strReason;
        const QByteArray folder = MakeStateFolder(place, strReason);
        if (folder.isEmpty())
            failures << DisplayPath(place) + QStringLiteral(": ") + strReason;
        else if (!files.contains(folder + OwnName(path)))
            files << folder + OwnName(path);
    }
    for (const QByteArray& file : files)
    {
        int nError = 0;
        // Whole or absent: a recovery file cut short is never offered.
        if (m_Held.Write(file, parts, nError))
        {
            m_HeldFor = path;
            m_SinceUnkept.invalidate();
            // Kept, but not where the user looks first: the window says where.
            if (!failures.isEmpty() && !m_bEnding)
                if (auto* pFrame = qobject_cast<QMainWindow*>(m_Document.GetOwner()))
                    pFrame->statusBar()->showMessage(
                        QString::fromLatin1(kKeptElsewhere).arg(DisplayPath(QByteArray::fromStdString(FolderOf(file.toStdString())))));
            m_bLastWriteFailed = false;
            return true;
        }
        failures << DisplayPath(file) + QStringLiteral(": ") + SystemReason(nError);
    }
    if (failures.isEmpty())
        failures << SystemReason(ENOENT);
    TellNotKept(failures);
    return false;
}

void CRecoveryKeeper::TellNotKept(const QStringList& failures)
{
    // Said once, not at every pause; the editor goes on as before.
    if (m_bLastWriteFailed)
        return;
    m_bLastWriteFailed = true;
    std::fprintf(stderr, kNotKept, failures.join(QStringLiteral("; ")).toLocal8Bit().constData());
    if (m_bTelling || m_bEnding || !m_Document.GetOwner())
        return;
    m_bTelling = true;
    AppMessageBox(m_Document.Prompts(), m_Document.GetOwner(),
                  QString::fromLatin1(kCannotKeep).arg(m_Document.GetTitle()), EPromptIcon::Warning,
                  EPromptButtons::Ok, failures.join(QLatin1Char('\n')));
    m_bTelling = false;
}

bool CRecoveryKeeper::KeepForEnd()
{
    // No box now: the program is to end, or to ask to save instead.
    const bool bWasTelling = m_bTelling;
    m_bTelling = true;
    const bool bKept = KeepNow();
    m_bTelling = bWasTelling;
    if (bKept)
        m_bEnding = true;
    return bKept;
}

bool CRecoveryKeeper::OfferCopies(std::vector<SFoundCopy>& copies, bool bInPlace)
{
    // The newest first: the last words typed are most likely the ones wanted.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const SFoundCopy& a, const SFoundCopy& b) { return a.nModified > b.nModified; });
    for (std::size_t i = 0; i < copies.size(); ++i)
    {
        SFoundCopy& copy = copies[i];
        if (copy.text == EditorText(m_Edit))
        {
            copy.held.Remove();
            continue;
        }
        QString strText;
        if (bInPlace)
            strText = QString::fromLatin1(kRestoreInPlacePrompt).arg(m_Document.GetTitle());
        else if (copy.path == DocumentPath())
            strText = QString::fromLatin1(kRestorePrompt).arg(m_Document.GetTitle());
        else
            strText = QString::fromLatin1(kRestoreGonePrompt).arg(DisplayPath(copy.path));
        QString strDetail = QString::fromLatin1(kRecoveredFrom).arg(DisplayPath(copy.held.Path()));
        if (!bInPlace && i + 1 < copies.size() && copy.path == DocumentPath())
            strDetail += QLatin1Char('\n') + QString::fromLatin1(kMoreCopies);
        const EPromptAnswer eAnswer = AppMessageBox(m_Document.Prompts(), m_Document.GetOwner(), strText,
                                                    EPromptIcon::Question, EPromptButtons::YesNo, strDetail);
        // A signal that came while the box was up leaves the copies for
        // next time: they are let go with the process.
        if (m_bEnding)
            return true;
        if (eAnswer != EPromptAnswer::Yes)
        {
            copy.held.Remove();
            continue;
        }
        PutRecoveredText(copy.text);
        if (copy.path == DocumentPath() && !bInPlace)
        {
            // The copy becomes this window's own.
            Forget();
            m_Held = std::move(copy.held);
            m_HeldFor = copy.path;
        }
        // Kept again as this document's before the other copy goes.
        else if (KeepNow())
            copy.held.Remove();
        return true;
    }
    return false;
}

void CRecoveryKeeper::OfferRestore()
{
    if (m_bEnding)
        return;
    const QByteArray path = DocumentPath();
    // A save in place that was cut short left the whole old file.
    if (!path.isEmpty())
    {
        const QByteArray mark =
            '.' + QCryptographicHash::hash(RealPathOf(path), QCryptographicHash::Sha256).toHex().left(12) + '.';
        std::vector<SFoundCopy> backups;
        for (const QByteArray& folder : ExistingStateFolders("in-place"))
        {
            for (const QByteArray& name : FolderEntryNames(folder))
            {
                if (!name.contains(mark))
                    continue;
                SFoundCopy copy;
                if (!copy.held.Take(folder + name, 0))
                    continue;
                std::optional<QByteArray> text = copy.held.ReadAll(kLargestText);
                if (!text)
                    continue;
                copy.text = std::move(*text);
                copy.path = path;
                copy.nModified = copy.held.ModifiedTime();
                backups.push_back(std::move(copy));
            }
        }
        OfferCopies(backups, true);
        if (m_bEnding)
            return;
    }
    std::vector<SFoundCopy> copies;
    std::vector<SFoundCopy> gone;
    for (const QByteArray& folder : ExistingStateFolders("recovery"))
    {
        RemoveStaleTemporaries(folder, kSuffix);
        for (const QByteArray& file : CopiesIn(folder))
        {
            // Another document's copy matters only to an Untitled window,
            // and only when its file is gone.
            const bool bOurs = IsCopyOf(file, path);
            if (!bOurs && !path.isEmpty())
                continue;
            SFoundCopy copy;
            const std::optional<QByteArray> start = copy.held.Take(file, kLargestHeader);
            const std::optional<SHeader> header = start ? ReadHeader(*start) : std::nullopt;
            if (!header || (header->path != path && (!path.isEmpty() || header->path.isEmpty() || !IsGone(header->path))))
                continue;
            std::optional<QByteArray> bytes = copy.held.ReadAll(header->nSize + header->nTextLength);
            std::optional<QByteArray> text = bytes ? TextOf(*bytes, *header) : std::nullopt;
            if (!text)
                continue;
            copy.text = std::move(*text);
            copy.path = header->path;
            copy.nModified = copy.held.ModifiedTime();
            (copy.path == path ? copies : gone).push_back(std::move(copy));
        }
    }
    if (OfferCopies(copies, false) || m_bEnding)
        return;
    // Copies of files renamed or deleted since come back as Untitled.
    OfferCopies(gone, false);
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

QList<QByteArray> CRecoveryKeeper::RecoveryFilesFor(const QByteArray& path)
{
    QList<QByteArray> files;
    for (const QByteArray& folder : ExistingStateFolders("recovery"))
        for (const QByteArray& file : CopiesIn(folder))
            if (IsCopyOf(file, path))
                files << file;
    return files;
}

std::optional<QByteArray> CRecoveryKeeper::ReadRecoveryFile(const QByteArray& file, const QByteArray& path)
{
    const std::optional<QByteArray> read = ReadSmallFile(file, kLargestText + path.size() + 64);
    const std::optional<SHeader> header = read ? ReadHeader(*read) : std::nullopt;
    // The header must be the one written for this path, and the text
    // exactly as long as it says.
    if (!header || header->path != path)
        return std::nullopt;
    return TextOf(*read, *header);
}

int RunApplication(CLCApp& app, const std::function<bool()>& start)
{
    bool bEnded = false;
    CEndSignals ends([&app, &bEnded] {
        CRecoveryKeeper* pRecovery = app.Recovery();
        if (pRecovery && !pRecovery->KeepForEnd())
        {
            // The text has nowhere to go: rather than lose it, the window
            // closes as Exit does, asking to save it first.
            std::fputs(kAskingToSave, stderr);
            QMetaObject::invokeMethod(&app.MainFrame(), "close", Qt::QueuedConnection);
            return;
        }
        bEnded = true;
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
