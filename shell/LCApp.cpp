#include "LCApp.h"

#include "CommandTable.h"
#include "LCDoc.h"
#include "MainFrame.h"
#include "VIRuviView.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"
#include "platform/Prompts.h"

#include <QApplication>

CLCApp::CLCApp(CPromptService& prompts)
    : m_Prompts(prompts), m_pRouter(new CCommandRouter)
{
    QApplication::setApplicationName(QString::fromLatin1(kAppName));
}

CLCApp::~CLCApp()
{
    // The frame's views refer to the document: the frame goes first.
    m_pMainFrame.reset();
    m_pDocument.reset();
}

bool CLCApp::InitInstance(const QStringList& arguments, bool bShow)
{
    m_pDocument.reset(new CLCDoc(m_Prompts));
    m_pMainFrame.reset(new CMainFrame(*m_pDocument, *m_pRouter));
    m_pDocument->RegisterCommands(*m_pRouter);
    m_pRouter->SetHandler(ID_FILE_NEW, [this] { OnFileNew(); });
    m_pRouter->SetHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
    m_pMainFrame->m_canClose = [this] { return m_pDocument->SaveModified(); };

    if (arguments.isEmpty())
    {
        if (!m_pDocument->OnNewDocument())
            return false;
    }
    else if (!OpenDocumentFile(*m_pDocument, arguments.first()))
    {
        return false;
    }
    m_pRouter->UpdateAll();
    if (bShow)
    {
        m_pMainFrame->show();
        m_pMainFrame->SetActiveView(&m_pMainFrame->EditView());
    }
    return true;
}

void CLCApp::OnFileNew()
{
    FileNew(*m_pDocument);
}

void CLCApp::OnFileOpen()
{
    SFileDialog dialog;
    dialog.strTitle = QStringLiteral("Open");
    dialog.filters = SourceFileFilters();
    const std::optional<QString> chosen = m_Prompts.FileDialog(m_pMainFrame.get(), dialog);
    if (!chosen)
        return;
    // The whole path is handed on: Qt's dialog does not change the folder.
    OpenDocumentFile(*m_pDocument, *chosen);
}
