#pragma once
// A prompt service that answers from a script and records what was asked,
// so that no test waits on a real dialog. An unscripted box is answered
// with Cancel (or OK) and an unscripted file dialog is cancelled; both are
// recorded, so a test sees every prompt the program showed.

#include "platform/Prompts.h"

#include <QList>
#include <deque>
#include <functional>

class CScriptedPrompts : public CPromptService
{
public:
    EPromptAnswer MessageBox(QWidget* pOwner, const SMessageBox& box) override;
    std::optional<QString> FileDialog(QWidget* pOwner, const SFileDialog& dialog) override;
    // Print dialogs are counted and answered with m_bPrintAccepted.
    bool PrintDialog(QWidget* pOwner, QPrinter& printer) override;
    bool PageSetupDialog(QWidget* pOwner, QPrinter& printer) override;

    bool m_bPrintAccepted = false;
    int m_nPrintDialogs = 0;
    int m_nPageSetupDialogs = 0;

    std::deque<EPromptAnswer> m_Answers;
    // An empty string cancels the dialog.
    std::deque<QString> m_FileNames;

    QList<SMessageBox> m_Boxes;
    QList<SFileDialog> m_Dialogs;
    // Called whenever a box is shown, for a test that looks at the window then.
    std::function<void(const SMessageBox&)> m_onBox;
};
