/*
 * Turns bytes into binary digits through a table built once.
 */
#include "TextLine.h"

const char* CTextLine::ByteBits(unsigned nValue)
{
    static const auto kTable = [] {
        struct STable
        {
            // Rows have no terminating NUL; PutBits copies exactly eight characters.
            char text[256][8];
        } table{};
        for (unsigned n = 0; n < 256; ++n)
            for (int bit = 0; bit < 8; ++bit)
                table.text[n][bit] = (n >> (7 - bit)) & 1u ? '1' : '0';
        return table;
    }();
    // PutBits passes whole words, so the mask bounds the index.
    return kTable.text[nValue & 0xFF];
}
