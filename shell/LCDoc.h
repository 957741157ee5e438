#pragma once
// The document: the source file being edited. Its text lives in the edit
// view; it owns the path, the modified flag and the translate commands.

#include "platform/Document.h"
#include "sink/MessageSink.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SFileFilter;
class CCmdUI;
class CCommandRouter;
class CErrorView;
class CVIRuviView;

// The file types of the Save Source Code As and Open dialogs.
QList<SFileFilter> SourceFileFilters();

class CLCDoc : public CDocument, public CTranslateTarget
{
    Q_OBJECT
public:
    explicit CLCDoc(CPromptService& prompts);

    bool Serialize(CArchive& ar) override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const QByteArray& nativePath) override;
    bool DoSave(const QByteArray& nativePath, bool bReplace = true) override;

    // The translate commands.
    bool PrepareTranslate();
    void OnConvert(int nID);
    void OnAssemble();
    void OnUpdateTranslate(CCmdUI& cmdUI);
    void RegisterCommands(CCommandRouter& router);

    // The views that hold the text and the messages, given by the frame
    // that makes them; not owned.
    void AttachViews(CVIRuviView& editView, CErrorView& errorView);
    // The pause before a translate command's work; tests set it to 0.
    int m_nPauseMilliseconds = 500;

signals:
    // A translate command began or ended: the update pass must run.
    void translateStateChanged();

protected:
    void AppendMessage(int nLine, const std::string& strText) override;

private:
    void EndTranslate();
    void ShowTranslateFailure(const char* pszReadFailure, const char* pszWriteFailure);

    CErrorView* m_pErrorView = nullptr;
    CVIRuviView* m_pEditView = nullptr;

    // The errors of the running command, for the editor's markers.
    std::vector<std::pair<int, std::string>> m_TranslateErrors;
    int m_nMarkedLines = 0;
    // Makes the document the active translating target from the end of
    // PrepareTranslate to the end of the command.
    std::optional<CActiveTranslation> m_Active;
};
