#pragma once
// The application: one document, one main frame with its two views, the
// command line, and the application's own commands (New, Open).

#include <QObject>
#include <QStringList>

#include <memory>

class CCommandRouter;
class CLCDoc;
class CMainFrame;
class CPromptService;

class CLCApp : public QObject
{
    Q_OBJECT
public:
    // The prompts answer every box and dialog; tests pass scripted ones.
    explicit CLCApp(CPromptService& prompts);
    ~CLCApp() override;

    // Builds the document and the frame, processes the command line (the
    // arguments after the program's name) and shows the window; false when
    // the program should end at once.
    bool InitInstance(const QStringList& arguments, bool bShow = true);

    void OnFileNew();
    virtual void OnFileOpen();

    CLCDoc& Document() const { return *m_pDocument; }
    CMainFrame& MainFrame() const { return *m_pMainFrame; }
    CCommandRouter& Router() const { return *m_pRouter; }

private:
    CPromptService& m_Prompts;
    std::unique_ptr<CCommandRouter> m_pRouter;
    std::unique_ptr<CLCDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};
