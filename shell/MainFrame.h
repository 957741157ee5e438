#pragma once
// The main window: the menus, the accelerators, and a splitter with the
// edit view above the message view. It arranges and forwards; the document
// and the views do the work.

#include <QMainWindow>
#include <QSplitter>

#include <functional>
#include <vector>

class CCommandRouter;
class CHelpWindow;
class CLiveCheck;
class QLabel;
class QToolBar;
class CErrorView;
class CLCDoc;
class CVIRuviView;

// The two-row splitter: the editor first gets three quarters of the height,
// then keeps its share (also one the user set by dragging the bar) whenever
// the height changes.
class CSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit CSplitter(QWidget* pParent = nullptr);
    // Adds a row below the others. A row has no minimum height of its own
    // (a view's size hint is no floor), so that the share is kept at any
    // height.
    void AddRow(QWidget* pView);
    // The editor's height for a splitter of nNewHeight that was nOldHeight
    // high with the editor nPaneHeight high; the first layout gives 3/4.
    static int TopPaneHeight(bool bFirst, int nPaneHeight, int nOldHeight, int nNewHeight);

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    bool m_bSplitInitialized = false;
};

class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    CMainFrame(CLCDoc& document, CCommandRouter& router);
    ~CMainFrame() override;

    CVIRuviView& EditView() const { return *m_pEditView; }
    CErrorView& ErrorView() const { return *m_pErrorView; }
    CSplitter& Splitter() const { return *m_pSplitter; }
    CLiveCheck& LiveCheck() const { return *m_pLiveCheck; }

    // The pane that takes the commands of the Edit menu; follows the focus.
    QWidget* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(QWidget* pView);

    // The caption, as it reads (a title may hold Qt's "[*]").
    QString GetWindowText() const { return m_strCaption; }
    void SetWindowText(const QString& strCaption);
    // "Quorvel - ", the document's title and, while the document is
    // modified, " *".
    static QString Caption(const QString& strTitle, bool bModified);
    // The caption of the document as it stands: on a new title and on
    // every change of the modified flag.
    void OnUpdateFrameTitle();

    // Set while the application asks the document about its changes.
    std::function<bool()> m_canClose;

    QToolBar& ToolBar() const { return *m_pToolBar; }
    // The help window once Help Contents has shown it.
    CHelpWindow* HelpWindow() const { return m_pHelpWindow; }
    // The status bar's panes after the message pane, by indicator id.
    QLabel* Pane(int nID) const;
    // The text of the message pane.
    QString MessagePaneText() const;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    // Becoming the active window again looks at the file on disk.
    void changeEvent(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void CreateMenus();
    void CreateAccelerators();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdatePanes();
    void OnNextPane();
    void OnHelpFinder();

    CLCDoc& m_Document;
    CCommandRouter& m_Router;
    CSplitter* m_pSplitter;
    CVIRuviView* m_pEditView;
    CErrorView* m_pErrorView;
    QWidget* m_pActiveView;
    QString m_strCaption;
    QToolBar* m_pToolBar = nullptr;
    CHelpWindow* m_pHelpWindow = nullptr;
    CLiveCheck* m_pLiveCheck;
    struct SPane
    {
        int nID;
        QString strText;    // shown while the pane is enabled and sets none
        QLabel* pLabel;
    };
    std::vector<SPane> m_Panes;
};
