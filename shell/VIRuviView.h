#pragma once
// The source edit view: the top pane, where the text of the document lives.

#include "platform/EditView.h"

#include <functional>

class CArchive;
class CCmdUI;
class CCommandRouter;
class CLCDoc;

class CVIRuviView : public CEditView
{
    Q_OBJECT
public:
    // Registers itself with the document.
    CVIRuviView(CLCDoc& document, QWidget* pParent = nullptr);

    // The document's load and store: the editor's bytes, exactly.
    bool SerializeRaw(CArchive& ar);

    bool IsOverwrite() const { return m_bOverwrite; }

    // The Edit commands, which act while this view is the active view.
    void RegisterCommands(CCommandRouter& router, std::function<bool()> isActiveView);
    void OnUpdateFilePrint(CCmdUI& cmdUI);

signals:
    // The frame's caption, read and written by the modified marker.
    void titleWanted(QString& strTitle);
    void titleChange(const QString& strTitle);
    void overwriteChanged();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnSourceChange();

    CLCDoc& m_Document;
    bool m_bOverwrite = false;
};
