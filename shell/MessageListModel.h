#pragma once
// The message list's rows: a text and its line (0 for a progress line), in
// the order reported. Texts are kept as bytes in one pool, so a million
// messages cost little more than their characters; rows reported during a
// command are held back and appended in one step when it ends.

#include <QAbstractListModel>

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
        std::size_t nOffset;
        std::size_t nLength;
        int nLine;
    };
    std::string m_Pool;
    std::vector<SRow> m_Rows;
    // Rows beyond m_nShown are pending.
    int m_nShown = 0;
};
