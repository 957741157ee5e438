/*
 * Stores message texts as bytes packed into shared blocks, with a small record per row that
 * locates its text. AddPending only extends the storage; Flush then announces the new rows to the
 * views in one insertion. The readers check against m_nShown, so a pending row reads as absent
 * until Flush.
 */
#include "MessageListModel.h"

#include "platform/Prompts.h"

#include <algorithm>
#include <climits>
#include <cstring>

int CMessageListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : m_nShown;
}

QVariant CMessageListModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || index.row() >= m_nShown)
        return QVariant();
    if (nRole == Qt::DisplayRole)
        return GetDisplayText(index.row());
    if (nRole == LineRole)
        return GetItemData(index.row());
    return QVariant();
}

void CMessageListModel::AddPending(int nLine, const std::string& strText)
{
    // A view's rows are counted in int; what lies beyond is not kept.
    if (m_Rows.size() >= static_cast<std::size_t>(INT_MAX))
        return;
    // A text longer than a block is cut at the block's length: no view
    // shows that much of one row.
    const std::size_t nLength = std::min(strText.size(), kBlockSize);
    // A text never spans two blocks: with 10 bytes left, a 30-byte text opens a new block and
    // those 10 stay unused.
    if (kBlockSize - m_nBlockUsed < nLength)
    {
        m_Blocks.emplace_back(new char[kBlockSize]);
        m_nBlockUsed = 0;
    }
    std::memcpy(m_Blocks.back().get() + m_nBlockUsed, strText.data(), nLength);
    m_Rows.push_back({static_cast<std::uint32_t>(m_Blocks.size() - 1), static_cast<std::uint32_t>(m_nBlockUsed),
                      static_cast<std::uint32_t>(nLength), nLine});
    m_nBlockUsed += nLength;
}

void CMessageListModel::Flush()
{
    const int nTotal = static_cast<int>(m_Rows.size());
    if (nTotal == m_nShown)
        return;
    // The last row is inclusive: with 3 shown and 5 stored, rows 3 to 4 are announced. m_nShown
    // must change between the begin and end calls, because rowCount reports it.
    beginInsertRows(QModelIndex(), m_nShown, nTotal - 1);
    m_nShown = nTotal;
    endInsertRows();
}

void CMessageListModel::Clear()
{
    beginResetModel();
    // Swapping with an empty deque releases the rows' memory too.
    std::deque<SRow>().swap(m_Rows);
    m_Blocks.clear();
    m_Blocks.shrink_to_fit();
    m_nBlockUsed = kBlockSize;
    m_nShown = 0;
    endResetModel();
}

int CMessageListModel::GetItemData(int nRow) const
{
    // Out of range gives 0, the same value as a progress line.
    if (nRow < 0 || nRow >= m_nShown)
        return 0;
    return m_Rows[static_cast<std::size_t>(nRow)].nLine;
}

QString CMessageListModel::GetText(int nRow) const
{
    if (nRow < 0 || nRow >= m_nShown)
        return QString();
    const SRow& row = m_Rows[static_cast<std::size_t>(nRow)];
    return QString::fromUtf8(m_Blocks[row.nBlock].get() + row.nOffset, static_cast<qsizetype>(row.nLength));
}

QString CMessageListModel::GetDisplayText(int nRow) const
{
    if (nRow < 0 || nRow >= m_nShown)
        return QString();
    const SRow& row = m_Rows[static_cast<std::size_t>(nRow)];
    return DecodeText(m_Blocks[row.nBlock].get() + row.nOffset, row.nLength);
}

namespace
{
constexpr char16_t kEscapeBase = 0xDC00;
} // namespace

QString CMessageListModel::DecodeText(const char* pText, std::size_t nLength)
{
    return DecodeBytes(pText, nLength, [](unsigned char c) { return QString(QChar(static_cast<char16_t>(kEscapeBase + c))); });
}

int CMessageListModel::EscapedByte(QChar c)
{
    const char16_t n = c.unicode();
    // U+DCE9 gives 0xE9; U+DC41 gives -1, since bytes below 0x80 are valid UTF-8 alone.
    return n >= kEscapeBase + 0x80 && n <= kEscapeBase + 0xFF ? n - kEscapeBase : -1;
}
