#pragma once
// Unsaved text kept where a crash or a signal cannot take it: a recovery
// copy per window, written after a pause in typing and when the program is
// told to end, removed once the edits are saved or given up, and offered
// back when the same file (or Untitled) is next opened.
//
// The copies live in StateFolder("recovery") (or, where that cannot be
// written, the next of StateFolderPlaces), one per window and document:
// the document path's bytes hashed into the name, and the window's own
// mark, so that two windows on one file keep two copies. A window holds
// its copy locked while it runs: a locked copy is never offered or removed
// by another window, and every copy whose window ended is offered, the
// newest first. Each copy is written whole (a temporary file renamed into
// place), mode 0600, and starts with a header that names the document and
// the text's length, so that a copy cut short is recognised and passed over:
//
//     Quorvel recovery 1\n
//     PATHLENGTH TEXTLENGTH\n
//     PATH\n                  (the path's bytes; empty for Untitled)
//     TEXT                    (the editor's bytes, exactly)
//
// Also offered: the copy of a file that a save in place left in
// StateFolder("in-place") when it was cut short, when that file is opened;
// and at an Untitled start, the copies of files that are no longer there.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "platform/StateFolder.h"

#include <functional>
#include <optional>
#include <vector>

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
    // Writes the recovery copy when there are unsaved edits, or removes the
    // one written before when there are none; false when no place could
    // take it, which the window is told once.
    bool KeepNow();
    // The program is ending on a signal: the text is kept, and from now on
    // nothing is asked, removed or written. False, with nothing changed,
    // when it could not be kept.
    bool KeepForEnd();
    // The unsaved edits are saved or given up: the recovery file goes.
    void Forget();

    QTimer& Timer() { return m_Timer; }

    // A recovery file for a document path (empty for Untitled) that no
    // window holds, as a copy left by an ended window is named; empty when
    // the folder is not there, or with bMakeFolder cannot be made.
    static QByteArray RecoveryFileFor(const QByteArray& path, bool bMakeFolder = false);
    // The recovery files there are for the path, in every place, whether a
    // window holds them or not.
    static QList<QByteArray> RecoveryFilesFor(const QByteArray& path);
    // The copy this window holds; empty when none.
    const QByteArray& KeptFile() const { return m_Held.Path(); }
    // The header and the text as a recovery file holds them.
    static QByteArray RecoveryHeader(const QByteArray& path, qint64 nTextLength);
    // The text of a recovery file written for the path; nothing when it is
    // missing, cut short, too long, or written for another path.
    static std::optional<QByteArray> ReadRecoveryFile(const QByteArray& file, const QByteArray& path);

    // A copy left by a window that ended, while it is offered.
    struct SFoundCopy;

private:
    QByteArray DocumentPath() const;
    bool HasUnsavedEdits() const;
    void PutRecoveredText(const QByteArray& text);
    QByteArray OwnName(const QByteArray& path) const;
    void TellNotKept(const QStringList& failures);
    // Asks about each copy, newest first, until one is restored; true then.
    bool OfferCopies(std::vector<SFoundCopy>& copies, bool bInPlace);

    CDocument& m_Document;
    CEditView& m_Edit;
    QTimer m_Timer;
    // Since the first edit not yet kept.
    QElapsedTimer m_SinceUnkept;
    // The recovery copy this window wrote or took over, held locked, and
    // the document path it is for.
    CHeldStateFile m_Held;
    QByteArray m_HeldFor;
    // This window's mark in the names of its copies.
    QByteArray m_Owner;
    bool m_bEnding = false;
    bool m_bLastWriteFailed = false;
    bool m_bTelling = false;
};

// Starts the application (start: its InitInstance) and runs it until it
// ends: by the user, or by SIGTERM, SIGHUP or SIGINT, which keep the
// unsaved text in its recovery file and end the program with status 0,
// without the save-changes prompt. The program's status.
int RunApplication(CLCApp& app, const std::function<bool()>& start);
