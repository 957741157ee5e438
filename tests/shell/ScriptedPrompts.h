#pragma once
// A prompt service that answers from a script and records what was asked,
// so that no test waits on a real dialog. An unscripted box is answered
// with Cancel (or OK) and an unscripted file dialog is cancelled; both are
// recorded, so a test sees every prompt the program showed.

#include "platform/Prompts.h"

#include <QList>
#include <deque>

class CScriptedPrompts : public CPromptService
{
public:
    EPromptAnswer MessageBox(QWidget* pOwner, const SMessageBox& box) override;
    std::optional<QString> FileDialog(QWidget* pOwner, const SFileDialog& dialog) override;

    std::deque<EPromptAnswer> m_Answers;
    // An empty string cancels the dialog.
    std::deque<QString> m_FileNames;

    QList<SMessageBox> m_Boxes;
    QList<SFileDialog> m_Dialogs;
    // Called whenever a box is shown, for a test that looks at the window then.
    std::function<void(const SMessageBox&)> m_onBox;
};
