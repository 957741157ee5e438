#include "ErrorView.h"

#include "LCDoc.h"
#include "MessageListModel.h"
#include "VIRuviView.h"
#include "platform/CommandIds.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The names the editor shows for the control characters, in its boxes.
const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                       "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                       "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// What a character of a message shows in a box, as the editor shows it: a
// byte that is not UTF-8 as its hex digits ("xE9"), a control character
// or a character that draws nothing or looks like a blank by its name
// ("STX", "BOM", "NBSP"); empty for a character drawn as itself.
QString BoxLabel(QChar c)
{
    const int nByte = CMessageListModel::EscapedByte(c);
    if (nByte >= 0)
        // The byte is 0x80 or more: always two digits.
        return QLatin1Char('x') + QString::number(nByte, 16).toUpper();
    if (c.unicode() < 0x20)
        return QString::fromLatin1(kControlNames[c.unicode()]);
    if (c.unicode() == 0x7F)
        return QStringLiteral("DEL");
    if (const char* pszName = CEditView::InvisibleCharacterName(c.unicode()))
        return QString::fromLatin1(pszName);
    return QString();
}

// Draws a message as the list's own items are drawn, except that a byte that
// is not UTF-8, or a control character, shows as the editor shows it: its
// hex digits ("xE9") or its name ("STX") in a box of the text's colour.
class CMessageDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A message cut at the right edge shows whole in a tooltip, each boxed
    // character as its name in brackets ("[xE9]"), as plain text spells it.
    bool helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (pEvent == nullptr || pView == nullptr || pEvent->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(pEvent, pView, option, index);
        if (sizeHint(option, index).width() <= pView->viewport()->width())
        {
            QToolTip::hideText();
            return true;
        }
        QString strPlain;
        for (const QChar c : index.data(Qt::DisplayRole).toString())
        {
            const QString strLabel = BoxLabel(c);
            strPlain += strLabel.isEmpty() ? QString(c) : QLatin1Char('[') + strLabel + QLatin1Char(']');
        }
        QToolTip::showText(pEvent->globalPos(), strPlain, pView->viewport(), pView->visualRect(index));
        return true;
    }

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString strText = index.data(Qt::DisplayRole).toString();
        if (std::none_of(strText.begin(), strText.end(), [](QChar c) { return !BoxLabel(c).isEmpty(); }))
        {
            QStyledItemDelegate::paint(pPainter, option, index);
            return;
        }
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        item.text.clear();
        const QWidget* pWidget = option.widget;
        QStyle* pStyle = pWidget ? pWidget->style() : QApplication::style();
        pStyle->drawControl(QStyle::CE_ItemViewItem, &item, pPainter, pWidget);

        const QRect area = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &item, pWidget);
        const bool bSelected = (item.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) == 0 ? QPalette::Disabled
                                           : (item.state & QStyle::State_Active) != 0 ? QPalette::Active
                                                                                       : QPalette::Inactive;
        const QColor text = item.palette.color(group, bSelected ? QPalette::HighlightedText : QPalette::Text);
        const QColor back = item.palette.color(group, bSelected ? QPalette::Highlight : QPalette::Base);
        const QFontMetrics metrics(item.font);
        // The margin the delegate leaves before its text.
        int x = area.left() + pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pWidget) + 1;
        const int nBaseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();

        pPainter->save();
        pPainter->setClipRect(area);
        pPainter->setFont(item.font);
        pPainter->setRenderHint(QPainter::Antialiasing);
        qsizetype nRunStart = 0;
        for (qsizetype i = 0; i <= strText.size(); ++i)
        {
            const QString strLabel = i < strText.size() ? BoxLabel(strText[i]) : QString();
            if (strLabel.isEmpty() && i < strText.size())
                continue;
            const QString strRun = strText.mid(nRunStart, i - nRunStart);
            pPainter->setPen(text);
            pPainter->drawText(x, nBaseline, strRun);
            x += metrics.horizontalAdvance(strRun);
            nRunStart = i + 1;
            if (strLabel.isEmpty())
                break;
            const QRectF box(x + 0.5, area.top() + 1.5, metrics.horizontalAdvance(strLabel) + 4, area.height() - 3);
            pPainter->setPen(Qt::NoPen);
            pPainter->setBrush(text);
            pPainter->drawRoundedRect(box, 3, 3);
            pPainter->setPen(back);
            pPainter->drawText(box, Qt::AlignCenter, strLabel);
            x += static_cast<int>(box.width()) + 1;
        }
        pPainter->restore();
    }
};
} // namespace

CErrorView::CErrorView(CLCDoc& document, CVIRuviView& editView, QWidget* pParent)
    : QWidget(pParent), m_Document(document), m_EditView(editView), m_pModel(new CMessageListModel(this)),
      m_pMessageList(new QListView(this))
{
    m_pMessageList->setObjectName(QStringLiteral("messageList"));
    m_pMessageList->setProperty("controlId", static_cast<int>(IDC_MESSAGE_LIST));
    m_pMessageList->setModel(m_pModel);
    m_pMessageList->setItemDelegate(new CMessageDelegate(m_pMessageList));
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
    m_pMessageList->installEventFilter(this);
}

bool CErrorView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pMessageList && pEvent->type() == QEvent::KeyPress)
    {
        const auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter) &&
            (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        {
            OnDblclkMessageList();
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CErrorView::OnNextError(bool bForward)
{
    const int nCount = GetCount();
    if (nCount == 0)
        return;
    const int nCurrent = GetCurSel();
    const int nStep = bForward ? 1 : -1;
    // With nothing selected the search starts at the first (or last) row.
    int nRow = nCurrent >= 0 ? nCurrent : bForward ? nCount - 1 : 0;
    for (int i = 0; i < nCount; ++i)
    {
        nRow = (nRow + nStep + nCount) % nCount;
        if (GetItemData(nRow) == 0)
            continue;
        const QModelIndex index = m_pModel->index(nRow);
        m_pMessageList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_pMessageList->scrollTo(index);
        OnDblclkMessageList();
        return;
    }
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
    if (nItemData == 0)
        return;
    CVIRuviView& edit = m_EditView;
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
