#pragma once
// The help window: the program's own help page, shipped in the program.

#include <QWidget>

class QTextBrowser;

class CHelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* pParent = nullptr);

private:
    QTextBrowser* m_pBrowser;
};
