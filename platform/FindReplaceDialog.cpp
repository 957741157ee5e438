/*
 * Builds one dialog in two shapes, Find or Replace, from a flag given at construction, and hands
 * what the user entered to whoever listens. It does no searching itself: the buttons emit signals,
 * and the receiver reads the text and options back through the getters. Widgets that belong to one
 * shape only stay null in the other, so code that touches them has to test for null first. The
 * find field's text decides whether the action buttons are enabled.
 */
#include "FindReplaceDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFindReplaceDialog::CFindReplaceDialog(bool bReplace, QWidget* pParent)
    : QDialog(pParent), m_bReplace(bReplace), m_pFind(new QLineEdit(this)),
      m_pWholeWord(new QCheckBox(tr("Match &whole word only"), this)),
      m_pMatchCase(new QCheckBox(tr("Match &case"), this)), m_pFindNext(new QPushButton(tr("&Find Next"), this))
{
    setWindowTitle(bReplace ? tr("Replace") : tr("Find"));
    setModal(false);
    auto* pFields = new QGridLayout;
    auto* pFindLabel = new QLabel(tr("Fi&nd what:"), this);
    pFindLabel->setBuddy(m_pFind);
    pFields->addWidget(pFindLabel, 0, 0);
    pFields->addWidget(m_pFind, 0, 1);
    if (bReplace)
    {
        m_pReplace = new QLineEdit(this);
        auto* pReplaceLabel = new QLabel(tr("Re&place with:"), this);
        pReplaceLabel->setBuddy(m_pReplace);
        pFields->addWidget(pReplaceLabel, 1, 0);
        pFields->addWidget(m_pReplace, 1, 1);
    }
    auto* pOptions = new QVBoxLayout;
    pOptions->addWidget(m_pWholeWord);
    pOptions->addWidget(m_pMatchCase);
    auto* pLeft = new QVBoxLayout;
    pLeft->addLayout(pFields);
    if (!bReplace)
    {
        auto* pDirection = new QGroupBox(tr("Direction"), this);
        // Sharing pDirection as parent makes the two radio buttons exclusive: checking one
        // unchecks the other, so SearchDown needs to look at m_pDown alone.
        m_pUp = new QRadioButton(tr("&Up"), pDirection);
        m_pDown = new QRadioButton(tr("&Down"), pDirection);
        m_pDown->setChecked(true);
        auto* pDirectionLayout = new QHBoxLayout(pDirection);
        pDirectionLayout->addWidget(m_pUp);
        pDirectionLayout->addWidget(m_pDown);
        auto* pRow = new QHBoxLayout;
        pRow->addLayout(pOptions);
        pRow->addWidget(pDirection);
        pLeft->addLayout(pRow);
    }
    else
    {
        pLeft->addLayout(pOptions);
    }
    pLeft->addStretch();

    auto* pButtons = new QVBoxLayout;
    // Enter in a text field presses this button.
    m_pFindNext->setDefault(true);
    pButtons->addWidget(m_pFindNext);
    connect(m_pFindNext, &QPushButton::clicked, this, &CFindReplaceDialog::findNext);
    if (bReplace)
    {
        m_pReplaceButton = new QPushButton(tr("&Replace"), this);
        m_pReplaceAll = new QPushButton(tr("Replace &All"), this);
        pButtons->addWidget(m_pReplaceButton);
        pButtons->addWidget(m_pReplaceAll);
        connect(m_pReplaceButton, &QPushButton::clicked, this, &CFindReplaceDialog::replaceCurrent);
        connect(m_pReplaceAll, &QPushButton::clicked, this, &CFindReplaceDialog::replaceAll);
    }
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    pButtons->addWidget(pCancel);
    pButtons->addStretch();

    auto* pLayout = new QHBoxLayout(this);
    pLayout->addLayout(pLeft, 1);
    pLayout->addLayout(pButtons);
    // Tab goes through the fields, the options, then the buttons, as in the
    // standard dialogs (Replace with is created after the check boxes).
    QWidget* pPrevious = m_pFind;
    // The list names the widgets of both shapes, so some entries are null. Find gives: find field,
    // whole word, case, Up, Down, Find Next, Cancel.
    for (QWidget* pNext : {static_cast<QWidget*>(m_pReplace), static_cast<QWidget*>(m_pWholeWord),
                           static_cast<QWidget*>(m_pMatchCase), static_cast<QWidget*>(m_pUp),
                           static_cast<QWidget*>(m_pDown), static_cast<QWidget*>(m_pFindNext),
                           static_cast<QWidget*>(m_pReplaceButton), static_cast<QWidget*>(m_pReplaceAll),
                           static_cast<QWidget*>(pCancel)})
    {
        if (pNext == nullptr)
            continue;
        // pPrevious moves on only past widgets that exist, so a skipped entry leaves no gap in the
        // chain.
        setTabOrder(pPrevious, pNext);
        pPrevious = pNext;
    }
    connect(m_pFind, &QLineEdit::textChanged, this, &CFindReplaceDialog::UpdateButtons);
    // The field starts empty without a textChanged, so this first call is what disables the
    // buttons.
    UpdateButtons();
}

void CFindReplaceDialog::UpdateButtons()
{
    // Only a wholly empty text disables the buttons; a single space can be searched for.
    const bool bAny = !m_pFind->text().isEmpty();
    m_pFindNext->setEnabled(bAny);
    if (m_pReplaceButton)
        m_pReplaceButton->setEnabled(bAny);
    if (m_pReplaceAll)
        m_pReplaceAll->setEnabled(bAny);
}

QString CFindReplaceDialog::GetFindString() const
{
    return m_pFind->text();
}

QString CFindReplaceDialog::GetReplaceString() const
{
    // An empty result means either an empty field or the Find shape; IsReplace tells them apart.
    return m_pReplace ? m_pReplace->text() : QString();
}

bool CFindReplaceDialog::MatchCase() const
{
    return m_pMatchCase->isChecked();
}

bool CFindReplaceDialog::MatchWholeWord() const
{
    return m_pWholeWord->isChecked();
}

bool CFindReplaceDialog::SearchDown() const
{
    // The Replace shape has no direction buttons and so searches down.
    return m_pDown == nullptr || m_pDown->isChecked();
}

void CFindReplaceDialog::SetFindString(const QString& strText)
{
    // A text that differs from the present one emits textChanged, which brings the buttons up to
    // date. Selecting it lets the user's typing replace it.
    m_pFind->setText(strText);
    m_pFind->selectAll();
}
