#pragma once
// The message list's rows: a text and its line (0 for a progress line), in
// the order reported. Texts are kept as bytes in blocks that never move and
// rows in pieces that never grow, so a million messages cost little more
// than their characters and nothing is copied as they come; rows reported
// during a command are held back and appended in one step when it ends.

#include <QAbstractListModel>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CMessageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    static constexpr int LineRole = Qt::UserRole;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole) const override;

    // Held back until Flush.
    void AddPending(int nLine, const std::string& strText);
    void Flush();
    void Clear();

    int GetItemData(int nRow) const;
    QString GetText(int nRow) const;

private:
    struct SRow
    {
        std::uint32_t nBlock;
        std::uint32_t nOffset;
        std::uint32_t nLength;
        std::int32_t nLine;
    };
    static constexpr std::size_t kBlockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_Blocks;
    std::size_t m_nBlockUsed = kBlockSize;
    std::deque<SRow> m_Rows;
    // Rows beyond m_nShown are pending.
    int m_nShown = 0;
};
