/*
 * Builds a top-level help window whose text browser fills it and starts at the help page compiled
 * into the program, with external links enabled.
 */
#include "HelpWindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

CHelpWindow::CHelpWindow(QWidget* pParent)
    : QWidget(pParent, Qt::Window), m_pBrowser(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Quorvel Help"));
    m_pBrowser->setOpenExternalLinks(true);
    m_pBrowser->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pBrowser);
    resize(760, 640);
}
