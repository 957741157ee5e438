#pragma once
// The source edit view: the top pane, where the text of the document lives.

#include "platform/EditView.h"
#include "platform/LineMarkers.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CArchive;
class CEditPrinter;
class CFindReplaceDialog;
class CCmdUI;
class CCommandRouter;
class CLCDoc;
class CLexerBase;
class QMenu;

class CVIRuviView : public CEditView
{
    Q_OBJECT
public:
    CVIRuviView(CLCDoc& document, QWidget* pParent = nullptr);

    // The document's load and store: the editor's bytes, exactly.
    bool SerializeRaw(CArchive& ar);
    // The longest text the editor holds: Scintilla keeps positions in a
    // signed 32-bit count.
    static constexpr qsizetype kLargestText = 0x3FFFFFFF;

    bool IsOverwrite() const { return m_bOverwrite; }

    // The Edit commands, which act while this view is the active view.
    void RegisterCommands(CCommandRouter& router, std::function<bool()> isActiveView);
    void OnUpdateFilePrint(CCmdUI& cmdUI);
    // The right-click menu: the Edit menu's items, enabled as they are there,
    // each running its command. The caller owns it.
    QMenu* CreateContextMenu();

    // Printing: the print dialog, then the text on the printer.
    void SetPrinter(CEditPrinter* pPrinter) { m_pPrinter = pPrinter; }
    void OnFilePrint();
    // Prints without a dialog; false when nothing could be printed.
    bool PrintDirect();

    // Find and Replace.
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();
    CFindReplaceDialog* FindReplaceDialog() const { return m_pFindDialog; }

    // Colouring by the kind of file: rows for .bin and .hex, else assembly.
    void ChooseLexer(const QString& strPath);
    CLexerBase* Lexer() const;

    // The errors of the last translate command, and those found while the
    // user types; each message is (line, text).
    using Messages = CLineMarkers::Messages;
    void SetTranslateErrors(Messages errors) { m_ErrorMarkers.Set(std::move(errors)); }
    void SetLiveErrors(Messages errors) { m_LiveMarkers.Set(std::move(errors)); }
    void ClearMarkers();
    CLineMarkers& ErrorMarkers() { return m_ErrorMarkers; }
    CLineMarkers& LiveMarkers() { return m_LiveMarkers; }
    // The messages a tooltip shows for a display line.
    QString MarkerMessagesOn(int nDisplayLine) const;

signals:
    void overwriteChanged();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    void UpdateLineNumbers();
    void ApplyPalette();
    void OnDwellStart(int nPosition, int nX, int nY);
    void ShowFindDialog(bool bReplace);
    void TakeSearchFromDialog();
    void OnFindNext();
    void OnReplaceCurrent();
    void OnReplaceAll();
    void OnTextNotFound();

    CLCDoc& m_Document;
    bool m_bOverwrite = false;
    CEditPrinter* m_pPrinter = nullptr;
    CCommandRouter* m_pRouter = nullptr;
    CFindReplaceDialog* m_pFindDialog = nullptr;
    SSearch m_LastSearch;
    QByteArray m_LastReplace;
    CLexerBase* m_pSourceLexer;
    CLexerBase* m_pBinaryLexer;
    CLexerBase* m_pHexLexer;
    CLineMarkers m_ErrorMarkers;
    CLineMarkers m_LiveMarkers;
    int m_nNumberedLines = -1;
    bool m_bNumbersPending = false;
};
