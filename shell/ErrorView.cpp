#include "ErrorView.h"

#include "LCDoc.h"
#include "MessageListModel.h"
#include "VIRuviView.h"
#include "platform/CommandIds.h"

#include <QListView>
#include <QVBoxLayout>

CErrorView::CErrorView(CLCDoc& document, QWidget* pParent)
    : QWidget(pParent), m_Document(document), m_pModel(new CMessageListModel(this)),
      m_pMessageList(new QListView(this))
{
    m_Document.m_pErrorView = this;

    m_pMessageList->setObjectName(QStringLiteral("messageList"));
    m_pMessageList->setProperty("controlId", static_cast<int>(IDC_MESSAGE_LIST));
    m_pMessageList->setModel(m_pModel);
    // Uniform rows: a million messages scroll without measuring each one.
    m_pMessageList->setUniformItemSizes(true);
    m_pMessageList->setLayoutMode(QListView::Batched);
    m_pMessageList->setBatchSize(4096);
    m_pMessageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pMessageList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pMessageList->setWordWrap(false);
    m_pMessageList->setTextElideMode(Qt::ElideNone);
    m_pMessageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMessageList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pMessageList->setFrameShape(QFrame::NoFrame);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pMessageList);
    setFocusProxy(m_pMessageList);

    connect(m_pMessageList, &QListView::doubleClicked, this, [this] { OnDblclkMessageList(); });
}

void CErrorView::AddMessage(int nLine, const std::string& strText)
{
    m_pModel->AddPending(nLine, strText);
}

void CErrorView::FlushMessages()
{
    m_pModel->Flush();
}

void CErrorView::ResetContent()
{
    m_pModel->Clear();
}

int CErrorView::GetCount() const
{
    return m_pModel->rowCount();
}

int CErrorView::GetCurSel() const
{
    const QModelIndex current = m_pMessageList->currentIndex();
    if (!current.isValid() || !m_pMessageList->selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

int CErrorView::GetItemData(int nIndex) const
{
    return m_pModel->GetItemData(nIndex);
}

QString CErrorView::GetText(int nIndex) const
{
    return m_pModel->GetText(nIndex);
}

void CErrorView::OnDblclkMessageList()
{
    const int nIndex = GetCurSel();
    if (nIndex < 0)
        return;
    const int nItemData = GetItemData(nIndex);
    if (nItemData == 0 || m_Document.m_pEditView == nullptr)
        return;
    CVIRuviView& edit = *m_Document.m_pEditView;
    // The line the message's marker has moved to with the user's edits;
    // where that line was deleted, the line the message names.
    const int nLine = edit.ErrorMarkers().LineNow(nItemData) - 1;

    // A partly visible last line does not count.
    const int nLineHeight = edit.GetLineHeight();
    const int nVisibleLines = nLineHeight > 0 ? edit.GetClientHeight() / nLineHeight : 0;
    const int nFirst = edit.GetFirstVisibleLine();

    // The assembler's line as the editor shows it: the same line unless the
    // text holds lone CRs, which the editor also breaks lines at.
    const long nStart = edit.LineIndex(nLine);
    const int nDisplayLine = nStart >= 0 ? edit.DisplayLineFromChar(nStart) : nLine;

    int nNewFirst = nFirst;
    if (nDisplayLine < nFirst || nDisplayLine >= nFirst + nVisibleLines)
        nNewFirst = nDisplayLine - nVisibleLines / 2;
    // The editor stops at the top and at the bottom by itself.
    edit.LineScroll(nNewFirst - nFirst);

    if (nStart < 0)
    {
        // The text was cut short after the command: nothing to select.
        edit.RemoveSel();
    }
    else
    {
        long nLength = edit.LineLength(nLine);
        // An empty line: its own line break is selected.
        if (nLength == 0)
            nLength = edit.LineBreakLength(nLine);
        edit.SetSel(nStart, nStart + nLength);
    }
    edit.ScrollCaret();
    emit activateEditView();
}
