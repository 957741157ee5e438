#include "MessageListModel.h"

#include <climits>

int CMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nShown;
}

QVariant CMessageListModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || index.row() >= m_nShown)
        return QVariant();
    if (nRole == Qt::DisplayRole)
        return GetText(index.row());
    if (nRole == LineRole)
        return GetItemData(index.row());
    return QVariant();
}

void CMessageListModel::AddPending(int nLine, const std::string& strText)
{
    // A view's rows are counted in int; what lies beyond is not kept.
    if (m_Rows.size() >= static_cast<std::size_t>(INT_MAX))
        return;
    m_Rows.push_back({m_Pool.size(), strText.size(), nLine});
    m_Pool += strText;
}

void CMessageListModel::Flush()
{
    const int nTotal = static_cast<int>(m_Rows.size());
    if (nTotal == m_nShown)
        return;
    beginInsertRows(QModelIndex(), m_nShown, nTotal - 1);
    m_nShown = nTotal;
    endInsertRows();
}

void CMessageListModel::Clear()
{
    beginResetModel();
    m_Rows.clear();
    m_Rows.shrink_to_fit();
    m_Pool.clear();
    m_Pool.shrink_to_fit();
    m_nShown = 0;
    endResetModel();
}

int CMessageListModel::GetItemData(int nRow) const
{
    if (nRow < 0 || nRow >= m_nShown)
        return 0;
    return m_Rows[static_cast<std::size_t>(nRow)].nLine;
}

QString CMessageListModel::GetText(int nRow) const
{
    if (nRow < 0 || nRow >= m_nShown)
        return QString();
    const SRow& row = m_Rows[static_cast<std::size_t>(nRow)];
    return QString::fromUtf8(m_Pool.data() + row.nOffset, static_cast<qsizetype>(row.nLength));
}
