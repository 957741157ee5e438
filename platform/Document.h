#pragma once
// The document base: the path, the title, the modified flag, loading and
// saving through Serialize, the Save and Save As flow with its failure boxes,
// and the save-changes prompt of New, Open and Exit.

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

class CDocument : public QObject
{
    Q_OBJECT
public:
    explicit CDocument(CPromptService& prompts);

    const QString& GetPathName() const { return m_strPathName; }
    const QString& GetTitle() const { return m_strTitle; }
    // Takes the full path and makes its file name the title.
    void SetPathName(const QString& strPath);
    void SetTitle(const QString& strTitle);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true);

    // Untitled, not modified; derived documents empty their contents.
    virtual bool OnNewDocument();
    // Loads the file through Serialize; false after a reported failure.
    virtual bool OnOpenDocument(const QString& strPath);
    // Stores through Serialize; the file is written whole or not at all.
    virtual bool OnSaveDocument(const QString& strPath);
    // Saves under the path, or under one the user chooses when it is empty;
    // with bReplace the path becomes the document's.
    virtual bool DoSave(const QString& strPath, bool bReplace = true);
    // Save: asks for a name when the document has none, or when its file is
    // gone or read-only.
    bool DoFileSave();
    // "Save changes to %1?": true when the caller may go on.
    bool SaveModified();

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

signals:
    void titleChanged();
    void modifiedChanged(bool bModified);

protected:
    // The Save As dialog of a plain document; nothing when cancelled.
    virtual std::optional<QString> AskSavePath();

private:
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
bool OpenDocumentFile(CDocument& document, const QString& strPath);
