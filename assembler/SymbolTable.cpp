#include "SymbolTable.h"

#include <algorithm>

std::uint64_t CSymbolTable::Hash(std::string_view name)
{
    // FNV-1a: labels are short, and this spreads them well enough.
    std::uint64_t nHash = 14695981039346656037ull;
    for (const char c : name)
        nHash = (nHash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Its low bits alone cluster for names that differ only at the end.
    nHash ^= nHash >> 33;
    nHash *= 0xff51afd7ed558ccdull;
    nHash ^= nHash >> 33;
    return nHash;
}

std::size_t CSymbolTable::SlotOf(std::string_view name, std::uint64_t nHash) const
{
    const std::size_t nMask = m_Slots.size() - 1;
    const auto nShortHash = static_cast<std::uint32_t>(nHash >> 32);
    for (std::size_t nSlot = static_cast<std::size_t>(nHash) & nMask;; nSlot = (nSlot + 1) & nMask)
    {
        const SSlot& slot = m_Slots[nSlot];
        if (slot.nIndex < 0 ||
            (slot.nHash == nShortHash &&
             m_Symbols[static_cast<std::size_t>(slot.nIndex)].strName == name))
            return nSlot;
    }
}

void CSymbolTable::Grow()
{
    std::vector<SSlot> slots(m_Slots.empty() ? 1024 : 2 * m_Slots.size(), SSlot{-1, 0});
    m_Slots.swap(slots);
    for (std::size_t i = 0; i < m_Symbols.size(); ++i)
    {
        const std::uint64_t nHash = Hash(m_Symbols[i].strName);
        m_Slots[SlotOf(m_Symbols[i].strName, nHash)] = {static_cast<int>(i),
                                                        static_cast<std::uint32_t>(nHash >> 32)};
    }
}

std::pair<int, bool> CSymbolTable::Insert(std::string_view name, int nAddress, int nLine)
{
    // At most half full, so that every search ends soon at an empty slot.
    if (2 * (m_Symbols.size() + 1) > m_Slots.size())
        Grow();
    const std::uint64_t nHash = Hash(name);
    SSlot& slot = m_Slots[SlotOf(name, nHash)];
    if (slot.nIndex >= 0)
        return {slot.nIndex, false};
    slot = {static_cast<int>(m_Symbols.size()), static_cast<std::uint32_t>(nHash >> 32)};
    m_Symbols.push_back({std::string(name), nAddress, nLine});
    return {slot.nIndex, true};
}

int CSymbolTable::Find(std::string_view name) const
{
    if (m_Slots.empty())
        return -1;
    return m_Slots[SlotOf(name, Hash(name))].nIndex;
}

std::vector<int> CSymbolTable::SortedByName() const
{
    // Sorted on the first eight bytes read as one big-endian number, padded
    // with zeros, which never orders two names against their bytes; only
    // ties compare in full.
    struct SRow
    {
        std::uint64_t nKey;
        int nIndex;
    };
    std::vector<SRow> rows;
    rows.reserve(m_Symbols.size());
    for (std::size_t i = 0; i < m_Symbols.size(); ++i)
    {
        const std::string& strName = m_Symbols[i].strName;
        std::uint64_t nKey = 0;
        for (std::size_t k = 0; k < 8; ++k)
            nKey = nKey << 8 | (k < strName.size() ? static_cast<unsigned char>(strName[k]) : 0u);
        rows.push_back({nKey, static_cast<int>(i)});
    }
    std::sort(rows.begin(), rows.end(), [this](const SRow& first, const SRow& second) {
        if (first.nKey != second.nKey)
            return first.nKey < second.nKey;
        return (*this)[first.nIndex].strName < (*this)[second.nIndex].strName;
    });
    std::vector<int> order;
    order.reserve(rows.size());
    for (const SRow& row : rows)
        order.push_back(row.nIndex);
    return order;
}
