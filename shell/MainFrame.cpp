#include "MainFrame.h"

#include "CommandTable.h"
#include "ErrorView.h"
#include "LCDoc.h"
#include "VIRuviView.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShortcut>

#include <cmath>

CSplitter::CSplitter(QWidget* pParent)
    : QSplitter(Qt::Vertical, pParent)
{
    setChildrenCollapsible(false);
}

int CSplitter::TopPaneHeight(bool bFirst, int nPaneHeight, int nOldHeight, int nNewHeight)
{
    if (bFirst)
        return nNewHeight * 3 / 4;
    // The nearest whole pixel, halves upward.
    return static_cast<int>(std::floor(static_cast<double>(nPaneHeight) * nNewHeight / nOldHeight + 0.5));
}

void CSplitter::resizeEvent(QResizeEvent* pEvent)
{
    const int nOldHeight = pEvent->oldSize().height();
    const QList<int> before = sizes();
    QSplitter::resizeEvent(pEvent);
    const int nNewHeight = height();
    if (count() != 2 || nNewHeight <= 0)
        return;
    int nTop;
    if (!m_bSplitInitialized)
    {
        nTop = TopPaneHeight(true, 0, 0, nNewHeight);
        m_bSplitInitialized = true;
    }
    else if (nOldHeight > 0 && !before.isEmpty())
    {
        nTop = TopPaneHeight(false, before.first(), nOldHeight, nNewHeight);
    }
    else
    {
        return;
    }
    const int nBottom = std::max(0, nNewHeight - handleWidth() - nTop);
    setSizes({nTop, nBottom});
}

CMainFrame::CMainFrame(CLCDoc& document, CCommandRouter& router)
    : m_Document(document), m_Router(router), m_pSplitter(new CSplitter(this)),
      m_pEditView(new CVIRuviView(document, m_pSplitter)),
      m_pErrorView(new CErrorView(document, m_pSplitter)), m_pActiveView(m_pEditView)
{
    m_pSplitter->addWidget(m_pEditView);
    m_pSplitter->addWidget(m_pErrorView);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 0);
    setCentralWidget(m_pSplitter);
    m_Document.SetOwner(this);

    m_pEditView->RegisterCommands(m_Router, [this] { return m_pActiveView == m_pEditView; });
    m_Router.SetHandler(ID_APP_EXIT, [this] { close(); });
    m_Router.SetHandler(ID_NEXT_PANE, [this] { OnNextPane(); });
    CreateMenus();
    CreateAccelerators();

    connect(&m_Document, &CDocument::titleChanged, this, &CMainFrame::OnUpdateFrameTitle);
    connect(m_pEditView, &CVIRuviView::titleWanted, this,
            [this](QString& strTitle) { strTitle = GetWindowText(); });
    connect(m_pEditView, &CVIRuviView::titleChange, this, &CMainFrame::SetWindowText);
    connect(m_pErrorView, &CErrorView::activateEditView, this, [this] { SetActiveView(m_pEditView); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* pNow) {
        for (QWidget* pView : {static_cast<QWidget*>(m_pEditView), static_cast<QWidget*>(m_pErrorView)})
            if (pNow != nullptr && (pNow == pView || pView->isAncestorOf(pNow)))
                m_pActiveView = pView;
        m_Router.RequestUpdate();
    });
    OnUpdateFrameTitle();
    resize(640, 480);
}

void CMainFrame::CreateMenus()
{
    for (const SMenu& menu : MenuTable())
    {
        QMenu* pMenu = menuBar()->addMenu(QString::fromLatin1(menu.pszTitle));
        connect(pMenu, &QMenu::aboutToShow, &m_Router, &CCommandRouter::UpdateAll);
        for (int nID : menu.items)
        {
            if (nID == 0)
            {
                pMenu->addSeparator();
                continue;
            }
            const SCommand* pCommand = FindCommand(nID);
            // The key name after the tab is part of the text: the menu shows
            // it as written, and the accelerators are bound separately.
            QAction* pAction = pMenu->addAction(QString::fromLatin1(pCommand->pszMenuText));
            pAction->setStatusTip(CommandPrompt(nID));
            pAction->setToolTip(CommandTooltip(nID));
            pAction->setData(nID);
            m_Router.BindAction(nID, pAction);
        }
    }
}

void CMainFrame::CreateAccelerators()
{
    for (const SAccelerator& accelerator : AcceleratorTable())
    {
        auto* pShortcut = new QShortcut(QKeySequence(accelerator.keys), this);
        pShortcut->setContext(Qt::WindowShortcut);
        pShortcut->setAutoRepeat(true);
        const int nID = accelerator.nID;
        connect(pShortcut, &QShortcut::activated, this, [this, nID] { m_Router.Execute(nID); });
    }
}

void CMainFrame::SetActiveView(QWidget* pView)
{
    m_pActiveView = pView;
    pView->setFocus(Qt::OtherFocusReason);
    m_Router.RequestUpdate();
}

void CMainFrame::OnNextPane()
{
    SetActiveView(m_pActiveView == m_pEditView ? static_cast<QWidget*>(m_pErrorView)
                                                : static_cast<QWidget*>(m_pEditView));
}

void CMainFrame::SetWindowText(const QString& strCaption)
{
    m_strCaption = strCaption;
    // Qt reads "[*]" in a title as the modified placeholder; doubled, it
    // stands for itself.
    QString strShown = strCaption;
    strShown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(strShown);
}

void CMainFrame::OnUpdateFrameTitle()
{
    SetWindowText(QString::fromLatin1(kAppName) + QStringLiteral(" - ") + m_Document.GetTitle());
}

void CMainFrame::closeEvent(QCloseEvent* pEvent)
{
    if (m_canClose && !m_canClose())
    {
        pEvent->ignore();
        return;
    }
    pEvent->accept();
}
