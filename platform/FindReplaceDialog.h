#pragma once
// The modeless Find and Replace dialogs of a Windows-style editor: the text
// to find, match whole word, match case, and (Find only) the direction;
// Find Next, and for Replace also Replace and Replace All.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CFindReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    CFindReplaceDialog(bool bReplace, QWidget* pParent);

    bool IsReplace() const { return m_bReplace; }
    QString GetFindString() const;
    QString GetReplaceString() const;
    bool MatchCase() const;
    bool MatchWholeWord() const;
    bool SearchDown() const;
    void SetFindString(const QString& strText);

signals:
    void findNext();
    void replaceCurrent();
    void replaceAll();

private:
    void UpdateButtons();

    bool m_bReplace;
    QLineEdit* m_pFind;
    QLineEdit* m_pReplace = nullptr;
    QCheckBox* m_pWholeWord;
    QCheckBox* m_pMatchCase;
    QRadioButton* m_pUp = nullptr;
    QRadioButton* m_pDown = nullptr;
    QPushButton* m_pFindNext;
    QPushButton* m_pReplaceButton = nullptr;
    QPushButton* m_pReplaceAll = nullptr;
};
