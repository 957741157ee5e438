/*
 * Box and file prompts are recorded first, then answered from the front of their queue, so a test
 * must script answers in the order the program will ask.
 */
#include "ScriptedPrompts.h"

EPromptAnswer CScriptedPrompts::MessageBox(QWidget*, const SMessageBox& box)
{
    m_Boxes.append(box);
    // Runs before the answer queue is read, so the callback can still push the answer for this
    // very box.
    if (m_onBox)
        m_onBox(box);
    if (m_Answers.empty())
        return box.eButtons == EPromptButtons::Ok ? EPromptAnswer::Ok : EPromptAnswer::Cancel;
    const EPromptAnswer answer = m_Answers.front();
    m_Answers.pop_front();
    return answer;
}

std::optional<QString> CScriptedPrompts::FileDialog(QWidget*, const SFileDialog& dialog)
{
    m_Dialogs.append(dialog);
    if (m_FileNames.empty())
        return std::nullopt;
    const QString strName = m_FileNames.front();
    m_FileNames.pop_front();
    if (strName.isEmpty())
        return std::nullopt;
    return strName;
}

bool CScriptedPrompts::PrintDialog(QWidget*, QPrinter&)
{
    ++m_nPrintDialogs;
    return m_bPrintAccepted;
}

bool CScriptedPrompts::PageSetupDialog(QWidget*, QPrinter&)
{
    ++m_nPageSetupDialogs;
    return m_bPrintAccepted;
}
