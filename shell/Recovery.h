#pragma once
// Unsaved text kept where a crash or a signal cannot take it: a recovery
// file per document, written after a pause in typing and when the program
// is told to end, removed once the edits are saved or given up, and offered
// back when the same file (or Untitled) is next opened.
//
// The files live in StateFolder("recovery"), one per document path (its
// bytes hashed into the name) and one for Untitled. Each is written whole
// (a temporary file renamed into place), mode 0600, and starts with a
// header that names the document and the text's length, so that a file cut
// short is recognised and passed over:
//
//     Quorvel recovery 1\n
//     PATHLENGTH TEXTLENGTH\n
//     PATH\n                  (the path's bytes; empty for Untitled)
//     TEXT                    (the editor's bytes, exactly)

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class CDocument;
class CEditView;
class CLCApp;

class CRecoveryKeeper : public QObject
{
    Q_OBJECT
public:
    CRecoveryKeeper(CDocument& document, CEditView& edit);

    // The pause after the last edit before the text is kept, and the longest
    // that edits made without such a pause wait.
    static constexpr int kPauseMilliseconds = 2000;
    static constexpr qint64 kLongestWaitMilliseconds = 30000;

    // The document was just opened or made new: offers the text recovered
    // for its file (or for Untitled) and puts it in the editor on Yes.
    void OfferRestore();
    // Writes the recovery file when there are unsaved edits, or removes the
    // one written before when there are none; false when a write failed.
    bool KeepNow();
    // The program is ending on a signal: the text is kept, and from now on
    // nothing is asked, removed or written.
    void KeepForEnd();
    // The unsaved edits are saved or given up: the recovery file goes.
    void Forget();

    QTimer& Timer() { return m_Timer; }

    // The recovery file of a document path (empty for Untitled); empty when
    // the folder is not there, or with bMakeFolder cannot be made.
    static QByteArray RecoveryFileFor(const QByteArray& path, bool bMakeFolder = false);
    // The header and the text as a recovery file holds them.
    static QByteArray RecoveryHeader(const QByteArray& path, qint64 nTextLength);
    // The text of a recovery file written for the path; nothing when it is
    // missing, cut short, too long, or written for another path.
    static std::optional<QByteArray> ReadRecoveryFile(const QByteArray& file, const QByteArray& path);

private:
    QByteArray DocumentPath() const;
    bool HasUnsavedEdits() const;
    void PutRecoveredText(const QByteArray& text);

    CDocument& m_Document;
    CEditView& m_Edit;
    QTimer m_Timer;
    // Since the first edit not yet kept.
    QElapsedTimer m_SinceUnkept;
    // The recovery file this process wrote or took over; empty when none.
    QByteArray m_Written;
    bool m_bEnding = false;
    bool m_bLastWriteFailed = false;
};

// Starts the application (start: its InitInstance) and runs it until it
// ends: by the user, or by SIGTERM, SIGHUP or SIGINT, which keep the
// unsaved text in its recovery file and end the program with status 0,
// without the save-changes prompt. The program's status.
int RunApplication(CLCApp& app, const std::function<bool()>& start);
