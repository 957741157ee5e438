#include "MessageListModel.h"

#include <algorithm>
#include <climits>
#include <cstring>

int CMessageListModel::rowCount(const QModelIndex& parent) const
{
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
    beginInsertRows(QModelIndex(), m_nShown, nTotal - 1);
    m_nShown = nTotal;
    endInsertRows();
}

void CMessageListModel::Clear()
{
    beginResetModel();
    std::deque<SRow>().swap(m_Rows);
    m_Blocks.clear();
    m_Blocks.shrink_to_fit();
    m_nBlockUsed = kBlockSize;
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
// The length of the valid UTF-8 sequence at p, or 0 when the byte starts
// none: a stray continuation byte, an overlong form, a surrogate, a code
// point beyond U+10FFFF or a sequence cut short. The editor takes the same
// bytes for invalid.
std::size_t SequenceLength(const unsigned char* p, std::size_t nLeft)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    const std::size_t nLength = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (nLength == 0 || nLeft < nLength)
        return 0;
    for (std::size_t i = 1; i < nLength; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] >= 0x90))
        return 0;
    return nLength;
}

constexpr char16_t kEscapeBase = 0xDC00;
} // namespace

QString CMessageListModel::DecodeText(const char* pText, std::size_t nLength)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    QString text;
    std::size_t nRunStart = 0;
    std::size_t i = 0;
    const auto takeRun = [&] {
        if (i > nRunStart)
            text += QString::fromUtf8(pText + nRunStart, static_cast<qsizetype>(i - nRunStart));
    };
    while (i < nLength)
    {
        if (const std::size_t nSequence = SequenceLength(p + i, nLength - i))
        {
            i += nSequence;
            continue;
        }
        takeRun();
        text += QChar(static_cast<char16_t>(kEscapeBase + p[i]));
        nRunStart = ++i;
    }
    takeRun();
    return text;
}

int CMessageListModel::EscapedByte(QChar c)
{
    const char16_t n = c.unicode();
    return n >= kEscapeBase + 0x80 && n <= kEscapeBase + 0xFF ? n - kEscapeBase : -1;
}
