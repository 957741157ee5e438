#include "Recovery.h"

#include "LCApp.h"
#include "platform/Document.h"
#include "platform/EditView.h"
#include "platform/Prompts.h"
#include "platform/StateFolder.h"

#include <Qsci/qsciscintillabase.h>
#include <QApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kRestorePrompt[] = "Unsaved changes to %1 were recovered. Restore them?";
const char kRecoveredFrom[] = "Recovered from %1";
const char kNotKept[] = "quorvel: the unsaved text could not be kept in %s: %s\n";
const char kMagic[] = "Quorvel recovery 1\n";
const char kSuffix[] = ".recovery";

// The editor holds no more than this; a longer file is not one of ours.
constexpr qint64 kLargestText = 0x3FFFFFFF;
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

bool WriteAll(int fd, const char* pBytes, qint64 nLength, int& nError)
{
    while (nLength > 0)
    {
        const ssize_t nWritten = ::write(fd, pBytes, static_cast<size_t>(std::min<qint64>(nLength, 1 << 30)));
        if (nWritten < 0)
        {
            if (errno == EINTR)
                continue;
            nError = errno;
            return false;
        }
        pBytes += nWritten;
        nLength -= nWritten;
    }
    return true;
}

// The header and the text into a temporary file beside the target, renamed
// over it once complete: a recovery file is whole or absent.
bool WriteWhole(const QByteArray& file, const QByteArray& header, const QByteArray& text, int& nError)
{
    QByteArray temporary = file + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        nError = errno;
        return false;
    }
    bool bWritten = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 || (nError = errno, false);
    bWritten = bWritten && WriteAll(fd, header.constData(), header.size(), nError)
               && WriteAll(fd, text.constData(), text.size(), nError);
    if (::close(fd) != 0 && bWritten)
    {
        nError = errno;
        bWritten = false;
    }
    if (bWritten && ::rename(temporary.constData(), file.constData()) != 0)
    {
        nError = errno;
        bWritten = false;
    }
    if (!bWritten)
        ::unlink(temporary.constData());
    return bWritten;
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

// The file name of a path: its bytes after the last slash, cut short on a
// character's first byte.
QByteArray NameHint(const QByteArray& path)
{
    QByteArray name = path.mid(path.lastIndexOf('/') + 1);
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
    ::unlink(m_Written.constData());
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
    else if (WriteWhole(file, RecoveryHeader(path, text.size()), text, nError))
    {
        if (!m_Written.isEmpty() && m_Written != file)
            ::unlink(m_Written.constData());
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
        ::unlink(file.constData());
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
        ::unlink(file.constData());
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
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    const qint64 nLargest = kLargestText + path.size() + 64;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > nLargest)
    {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype nRead = 0;
    while (nRead < bytes.size())
    {
        const ssize_t n = ::read(fd, bytes.data() + nRead, static_cast<size_t>(bytes.size() - nRead));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nRead += n;
    }
    ::close(fd);
    if (nRead != bytes.size())
        return std::nullopt;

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

namespace
{
// The pipe's writing end, for the signal handler, which can be given
// nothing else; -1 while no CEndSignals exists.
volatile std::sig_atomic_t s_nSignalPipe = -1;
volatile std::sig_atomic_t s_nEndSignals = 0;

extern "C" void OnEndSignal(int nSignal)
{
    // A second signal while the first is being handled ends the program at
    // once, as if it had never been caught.
    if (s_nEndSignals++ > 0)
    {
        std::signal(nSignal, SIG_DFL);
        std::raise(nSignal);
        return;
    }
    const int nSavedError = errno;
    const char cSignal = static_cast<char>(nSignal);
    if (s_nSignalPipe >= 0)
        [[maybe_unused]] const ssize_t n = ::write(s_nSignalPipe, &cSignal, 1);
    errno = nSavedError;
}

const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
} // namespace

CEndSignals::CEndSignals(std::function<void()> onEnd) : m_onEnd(std::move(onEnd))
{
    if (::pipe2(m_nPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        std::perror("quorvel: signals");
        return;
    }
    m_pNotifier = new QSocketNotifier(m_nPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CEndSignals::OnReadable);
    s_nEndSignals = 0;
    s_nSignalPipe = m_nPipe[1];
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int nSignal : kEndSignals)
        ::sigaction(nSignal, &action, nullptr);
}

CEndSignals::~CEndSignals()
{
    for (const int nSignal : kEndSignals)
        std::signal(nSignal, SIG_DFL);
    s_nSignalPipe = -1;
    for (const int fd : m_nPipe)
    {
        if (fd >= 0)
            ::close(fd);
    }
}

void CEndSignals::OnReadable()
{
    char buffer[64];
    while (::read(m_nPipe[0], buffer, sizeof buffer) > 0)
    {
    }
    m_pNotifier->setEnabled(false);
    if (m_onEnd)
        m_onEnd();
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
