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
    // The text of a row, as Qt reads UTF-8: a byte that is not UTF-8 is
    // U+FFFD.
    QString GetText(int nRow) const;
    // The text the list shows (its display role): a byte that is not part
    // of valid UTF-8 comes as one character of its own, U+DC00 plus the byte
    // (U+DC80 to U+DCFF, which no valid text holds), so that the list can
    // draw it as the editor does.
    QString GetDisplayText(int nRow) const;
    static QString DecodeText(const char* pText, std::size_t nLength);
    // The byte an escaped character stands for, or -1 for any other.
    static int EscapedByte(QChar c);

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
