#pragma once
// The labels of one assembly: each name once, with the address and line of
// its first definition. An open-addressing hash table over a vector, since
// an assembly looks a label up for every statement that names one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CSymbolTable
{
public:
    struct SSymbol
    {
        std::string strName;
        int nAddress;
        int nLine;
    };

    // Enters the name unless it is there; either way returns the index of
    // the symbol of that name, and whether it is new.
    std::pair<int, bool> Insert(std::string_view name, int nAddress, int nLine);
    // The index of the symbol, or -1.
    int Find(std::string_view name) const;

    const SSymbol& operator[](int nIndex) const { return m_Symbols[static_cast<std::size_t>(nIndex)]; }
    // Indices of all symbols, ordered by their names' unsigned bytes, a
    // prefix before its extensions.
    std::vector<int> SortedByName() const;

private:
    static std::uint64_t Hash(std::string_view name);
    // The slot that holds the name, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view name, std::uint64_t nHash) const;
    void Grow();

    std::vector<SSymbol> m_Symbols;
    // Indices into m_Symbols, -1 for an empty slot, with part of the name's
    // hash so that most misses never touch the symbol; a power of two long.
    struct SSlot
    {
        int nIndex;
        std::uint32_t nHash;
    };
    std::vector<SSlot> m_Slots;
};
