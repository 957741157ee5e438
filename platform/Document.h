#pragma once
// The document base: the path, the title, the modified flag, loading and
// saving through Serialize, the Save and Save As flow with its failure boxes,
// the save-changes prompt of New, Open and Exit, and the watch on the file
// for changes made by other programs.
//
// A path is kept as the system's bytes (a native path): a file name need
// not be UTF-8, and a QString, which Qt decodes with replacement characters,
// cannot carry every name. QStrings are for showing a path only.

#include "NativeFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class CPromptService;
class QWidget;

// One load or store. A store takes the bytes whole; a load hands them out
// a piece at a time, so that a large file is never held twice.
class CArchive
{
public:
    // Bytes read into the buffer; 0 at the end, -1 when reading failed.
    using Source = std::function<qint64(char* pBuffer, qint64 nMax)>;

    explicit CArchive(QByteArray& bytes) : m_pBytes(&bytes) {}
    CArchive(Source source, qint64 nSizeHint) : m_Source(std::move(source)), m_nSizeHint(nSizeHint) {}

    bool IsStoring() const { return m_pBytes != nullptr; }
    // A store's bytes.
    QByteArray& Bytes() { return *m_pBytes; }
    // A load's next bytes; 0 at the end and after a failure.
    qint64 Read(char* pBuffer, qint64 nMax);
    // The size the file said it has (0 when it cannot say).
    qint64 SizeHint() const { return m_nSizeHint; }
    bool Failed() const { return m_bFailed; }

private:
    QByteArray* m_pBytes = nullptr;
    Source m_Source;
    qint64 m_nSizeHint = 0;
    bool m_bFailed = false;
};

// The identity of the file at the path; nothing when it cannot be had.
std::optional<SFileIdentity> FileIdentityOf(const QByteArray& nativePath);

// The path made absolute against the working folder, "." and ".." taken
// out, without asking the system whether it exists.
QByteArray AbsoluteNativePath(const QByteArray& nativePath);

// The absolute path a path leads to, every link followed; nothing when it
// leads nowhere.
std::optional<QByteArray> ResolvedTarget(const QByteArray& nativePath);
// A path as the user reads it in a title or a box: a byte that is not
// UTF-8 as its hex digits in brackets ("[xE9]").
QString DisplayPath(const QByteArray& nativePath);
// The native path a dialog's QString stands for. A name the system gave as
// bytes that are not UTF-8 comes back holding U+FFFD: such a name is looked
// up in its folder among the entries that read the same. Nothing when more
// than one entry does; a name no entry matches is taken as it reads (a new
// file).
std::optional<QByteArray> NativePathOf(const QString& strPath);

class CDocument : public QObject
{
    Q_OBJECT
public:
    explicit CDocument(CPromptService& prompts);

    // The path as the user reads it (lossy where the name is not UTF-8);
    // every file operation uses GetNativePath.
    const QString& GetPathName() const { return m_strPathName; }
    const QByteArray& GetNativePath() const { return m_NativePath; }
    const QString& GetTitle() const { return m_strTitle; }
    // Takes the path, made absolute, and makes its file name the title.
    void SetPathName(const QByteArray& nativePath);
    void SetTitle(const QString& strTitle);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true);
    // Whether the file was found deleted, or a folder, since it was loaded
    // or saved: the text is then in the editor alone.
    bool IsGoneFromDisk() const { return m_bToldGone; }

    // Untitled, not modified; derived documents empty their contents.
    virtual bool OnNewDocument();
    // Loads the file through Serialize; false after a reported failure.
    // Only a regular file is read: a device, FIFO or socket is refused
    // before anything is read from it.
    virtual bool OnOpenDocument(const QByteArray& nativePath);
    // Stores through Serialize; the file is written whole or not at all.
    virtual bool OnSaveDocument(const QByteArray& nativePath);
    // Saves under the path, or under one the user chooses when it is empty;
    // with bReplace the path becomes the document's.
    virtual bool DoSave(const QByteArray& nativePath, bool bReplace = true);
    // Save: asks for a name when the document has none, or when its file is
    // gone or read-only; asks before overwriting a file that another
    // program changed since it was loaded or last saved.
    bool DoFileSave();
    // "Save changes to %1?": true when the caller may go on.
    bool SaveModified();

    // When the window becomes active again: if another program changed the
    // file, offers to load it again, once for each change; if it deleted
    // the file or put a folder in its place, says so once.
    void CheckFileChangedOnDisk();

    virtual void DeleteContents() {}
    // Fills or takes the archive's bytes; false when it refused the load
    // and reported why itself.
    virtual bool Serialize(CArchive& ar) = 0;

    bool LoadBegan() const { return m_bLoadBegan; }

    // The window that owns the document's boxes and dialogs.
    void SetOwner(QWidget* pOwner) { m_pOwner = pOwner; }
    QWidget* GetOwner() const { return m_pOwner; }
    CPromptService& Prompts() const { return m_Prompts; }

    // The framework's load and save failure box: the default text, and the
    // system's reason as the detail.
    void ReportSaveLoadException(const QString& strDefaultText, const QString& strReason);
    // The same for a file: the reason follows the file's path, as FILE: REASON.
    void ReportSaveLoadException(const QString& strDefaultText, const QByteArray& nativePath, const QString& strReason);

signals:
    void titleChanged();
    void modifiedChanged(bool bModified);

protected:
    // The Save As dialog of a plain document; nothing when cancelled.
    virtual std::optional<QString> AskSavePath();
    // The native path of a name chosen in a dialog; reports a name that
    // stands for more than one file and gives nothing.
    std::optional<QByteArray> ChosenNativePath(const QString& strChosen, const QString& strFailure);
    // The same for a name chosen to save under, reported as a file that
    // cannot be created.
    std::optional<QByteArray> ChosenSavePath(const QString& strChosen);

private:
    friend class CFileFlow;
    bool ConfirmOverwriteChanged();
    void RecordIdentity();

    // Set while a file flow (open, save, a prompt) runs: the check for
    // changes on disk waits until it is over.
    int m_nBusy = 0;
    std::optional<SFileIdentity> m_LoadedIdentity;
    // Where the path led then, every link followed.
    std::optional<QByteArray> m_LoadedTarget;
    // The version on disk the user was last asked about.
    std::optional<SFileIdentity> m_AskedIdentity;
    // The user was told that the file is gone (or is a folder now).
    bool m_bToldGone = false;
    QByteArray m_NativePath;
    CPromptService& m_Prompts;
    QWidget* m_pOwner = nullptr;
    // Set once a load has gone past opening the file: a failure after that
    // leaves the document to be made new.
    bool m_bLoadBegan = false;
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
};

// The single-document flow: one document, reused by New and Open.
// Both ask to save changes first; false when nothing was done.
bool FileNew(CDocument& document);
bool OpenDocumentFile(CDocument& document, const QByteArray& nativePath);
// The same for a path from a dialog (see NativePathOf).
bool OpenDocumentFile(CDocument& document, const QString& strPath);
