#include "MainFrame.h"

#include "CommandTable.h"
#include "ErrorView.h"
#include "HelpWindow.h"
#include "LCDoc.h"
#include "LiveCheck.h"
#include "VIRuviView.h"
#include "platform/CommandIds.h"
#include "platform/CommandRouter.h"

#include "platform/KeyboardLocks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace
{
// A grayed menu item is highlighted under the pointer, as on Windows, so
// that the status bar shows its prompt; most of Qt's styles skip it.
class CMenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint eHint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override
    {
        if (eHint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(eHint, pOption, pWidget, pReturn);
    }
};

// A toolbar image with its grayed form drawn from the palette: each pixel's
// grey level placed between the button's face and its disabled text colour,
// at reduced strength, so that a grayed button reads as grayed on a light
// and on a dark theme alike (the style's own grayed form only lightens the
// image, which on a dark face looks almost like the enabled one).
QIcon PaletteIcon(const QString& strImage, const QPalette& palette)
{
    const QIcon source(strImage);
    const QColor face = palette.color(QPalette::Disabled, QPalette::Button);
    const QColor ink = palette.color(QPalette::Disabled, QPalette::ButtonText);
    QIcon icon;
    // The sizes the toolbar uses at 1x, 2x and 3x.
    for (const int nSize : {16, 32, 48})
    {
        const QPixmap normal = source.pixmap(QSize(nSize, nSize));
        icon.addPixmap(normal, QIcon::Normal);
        QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
        {
            auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
            {
                const QRgb pixel = pLine[x];
                // Dark parts of the image take the ink, light parts the face.
                const double dInk = 1.0 - qGray(pixel) / 255.0;
                const auto mix = [&](int nFace, int nInk) {
                    return static_cast<int>(nFace + (nInk - nFace) * (0.15 + 0.4 * dInk) + 0.5);
                };
                pLine[x] = qRgba(mix(face.red(), ink.red()), mix(face.green(), ink.green()), mix(face.blue(), ink.blue()),
                                 qAlpha(pixel) * 3 / 5);
            }
        }
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Disabled);
    }
    return icon;
}
} // namespace

CSplitter::CSplitter(QWidget* pParent)
    : QSplitter(Qt::Vertical, pParent)
{
    setChildrenCollapsible(false);
}

void CSplitter::AddRow(QWidget* pView)
{
    // The splitter takes a row's least height from its minimum size hint
    // unless the size policy ignores the hint.
    QSizePolicy policy = pView->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Ignored);
    pView->setSizePolicy(policy);
    addWidget(pView);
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
      m_pErrorView(new CErrorView(document, *m_pEditView, m_pSplitter)), m_pActiveView(m_pEditView),
      m_pLiveCheck(new CLiveCheck(document, *m_pEditView))
{
    m_pSplitter->AddRow(m_pEditView);
    m_pSplitter->AddRow(m_pErrorView);
    setCentralWidget(m_pSplitter);
    m_Document.SetOwner(this);
    m_Document.AttachViews(*m_pEditView, *m_pErrorView);

    m_pEditView->RegisterCommands(m_Router, [this] { return m_pActiveView == m_pEditView; });
    m_Router.SetHandler(ID_APP_EXIT, [this] { close(); });
    m_Router.SetHandler(ID_NEXT_PANE, [this] { OnNextPane(); });
    m_Router.SetHandler(ID_HELP_FINDER, [this] { OnHelpFinder(); });
    m_Router.SetHandler(ID_NEXT_ERROR, [this] { m_pErrorView->OnNextError(true); });
    m_Router.SetHandler(ID_PREV_ERROR, [this] { m_pErrorView->OnNextError(false); });
    setWindowIcon(QIcon(QStringLiteral(":/icon/quorvel.svg")));
    CreateMenus();
    CreateAccelerators();
    CreateToolBar();
    CreateStatusBar();

    connect(&m_Document, &CDocument::titleChanged, this, &CMainFrame::OnUpdateFrameTitle);
    connect(&m_Document, &CDocument::modifiedChanged, this, &CMainFrame::OnUpdateFrameTitle);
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

CMainFrame::~CMainFrame()
{
    // The application outlives the frame: its signals and events must not
    // reach a frame that is being taken apart (hiding it moves the focus).
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
}

void CMainFrame::CreateMenus()
{
    for (const SMenu& menu : MenuTable())
    {
        QMenu* pMenu = menuBar()->addMenu(QString::fromLatin1(menu.pszTitle));
        auto* pStyle = new CMenuStyle;
        pStyle->setParent(pMenu);
        pMenu->setStyle(pStyle);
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

void CMainFrame::CreateToolBar()
{
    m_pToolBar = addToolBar(QStringLiteral("Standard"));
    m_pToolBar->setObjectName(QStringLiteral("toolbar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (int nID : ToolbarTable())
    {
        if (nID == 0)
        {
            m_pToolBar->addSeparator();
            continue;
        }
        const SCommand* pCommand = FindCommand(nID);
        // Buttons have their own actions: a button shows its prompt only
        // while it is held down, not when the pointer passes over it.
        auto* pAction = new QAction(PaletteIcon(QString::fromLatin1(pCommand->pszImage), palette()), CommandTooltip(nID), this);
        pAction->setToolTip(CommandTooltip(nID));
        pAction->setData(nID);
        m_Router.BindAction(nID, pAction);
        m_pToolBar->addAction(pAction);
        auto* pButton = qobject_cast<QToolButton*>(m_pToolBar->widgetForAction(pAction));
        if (pButton == nullptr)
            continue;
        pButton->setAutoRaise(false);
        connect(pButton, &QToolButton::pressed, this, [this, nID] { statusBar()->showMessage(CommandPrompt(nID)); });
        connect(pButton, &QToolButton::released, this, [this] { statusBar()->clearMessage(); });
    }
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* pStatusBar = statusBar();
    // The message pane says "Ready" whenever it shows no prompt.
    connect(pStatusBar, &QStatusBar::messageChanged, this, [pStatusBar](const QString& strMessage) {
        if (strMessage.isEmpty())
            pStatusBar->showMessage(LoadString(AFX_IDS_IDLEMESSAGE));
    });
    pStatusBar->showMessage(LoadString(AFX_IDS_IDLEMESSAGE));

    // The panes after the message pane; each shows the string of its id.
    for (const int nID : {ID_INDICATOR_LINE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_OVR})
    {
        const QString strText = LoadString(nID);
        auto* pLabel = new QLabel(strText, pStatusBar);
        pLabel->setAlignment(Qt::AlignCenter);
        pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Each pane is as wide as its string, as it first shows it.
        pLabel->setMinimumWidth(pLabel->fontMetrics().horizontalAdvance(strText) + 2 * pLabel->frameWidth() + 8);
        pLabel->setProperty("indicatorId", nID);
        pStatusBar->addPermanentWidget(pLabel);
        m_Panes.push_back({nID, strText, pLabel});
    }

    m_Router.SetUpdateHandler(ID_INDICATOR_LINE, [this](CCmdUI& cmdUI) {
        cmdUI.SetText(QStringLiteral("Line %1").arg(m_pEditView->LineFromChar(-1) + 1));
    });
    m_Router.SetUpdateHandler(ID_INDICATOR_OVR, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pEditView->IsOverwrite()); });
    m_Router.SetUpdateHandler(ID_INDICATOR_CAPS, [](CCmdUI& cmdUI) { cmdUI.Enable(IsCapsLockOn().value_or(false)); });
    m_Router.SetUpdateHandler(ID_INDICATOR_NUM, [](CCmdUI& cmdUI) { cmdUI.Enable(IsNumLockOn().value_or(false)); });
    connect(&m_Router, &CCommandRouter::updated, this, &CMainFrame::UpdatePanes);
    connect(m_pEditView, &QsciScintilla::cursorPositionChanged, &m_Router, &CCommandRouter::RequestUpdate);
    connect(m_pEditView, &CVIRuviView::overwriteChanged, &m_Router, &CCommandRouter::RequestUpdate);
    // The lock keys change the indicators; the update pass reads them.
    qApp->installEventFilter(this);
}

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyRelease || pEvent->type() == QEvent::ApplicationActivate)
        m_Router.RequestUpdate();
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CMainFrame::UpdatePanes()
{
    for (const SPane& pane : m_Panes)
    {
        const CCmdUI state = m_Router.Query(pane.nID);
        const QString strText = !state.m_bEnabled ? QString() : state.m_bTextSet ? state.m_strText : pane.strText;
        if (pane.pLabel->text() != strText)
            pane.pLabel->setText(strText);
    }
}

QLabel* CMainFrame::Pane(int nID) const
{
    for (const SPane& pane : m_Panes)
        if (pane.nID == nID)
            return pane.pLabel;
    return nullptr;
}

QString CMainFrame::MessagePaneText() const
{
    return statusBar()->currentMessage();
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

void CMainFrame::OnHelpFinder()
{
    if (m_pHelpWindow == nullptr)
        m_pHelpWindow = new CHelpWindow(this);
    m_pHelpWindow->show();
    m_pHelpWindow->raise();
    m_pHelpWindow->activateWindow();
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

QString CMainFrame::Caption(const QString& strTitle, bool bModified)
{
    QString strCaption = QString::fromLatin1(kAppName) + QStringLiteral(" - ") + strTitle;
    if (bModified)
        strCaption += QStringLiteral(" *");
    return strCaption;
}

void CMainFrame::OnUpdateFrameTitle()
{
    SetWindowText(Caption(m_Document.GetTitle(), m_Document.IsModified()));
}

void CMainFrame::changeEvent(QEvent* pEvent)
{
    QMainWindow::changeEvent(pEvent);
    // The grayed images follow the theme.
    if (pEvent->type() == QEvent::PaletteChange && m_pToolBar != nullptr)
        for (QAction* pAction : m_pToolBar->actions())
            if (const SCommand* pCommand = FindCommand(pAction->data().toInt()); pCommand && pCommand->pszImage)
                pAction->setIcon(PaletteIcon(QString::fromLatin1(pCommand->pszImage), palette()));
    // Once the activation is over, so that the box that may follow is not
    // shown from inside the window system's event.
    if (pEvent->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this] { m_Document.CheckFileChangedOnDisk(); });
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
