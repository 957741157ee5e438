#pragma once
// The listing's and the text outputs' line formatting, beside the writers
// that use it.

#include "OutputFile.h"

#include <cstddef>
#include <cstring>

// One line of text output, built in place in the file's buffer without the
// cost of printf. A line holds at most kMaxLength bytes; longer texts are cut.
// The members are inline: the writers call them for every word.
class CTextLine
{
public:
    static constexpr std::size_t kMaxLength = 1024;

    explicit CTextLine(COutputFile& file)
        : m_File(file), m_pStart(file.Reserve(kMaxLength)), m_pNext(m_pStart)
    {
    }
    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    // Ends the line ("\n") and hands it to the file.
    void End()
    {
        *m_pNext++ = '\n';
        m_File.Commit(m_pNext);
    }

    void Put(char c) { *m_pNext++ = c; }
    // A literal: its length is known where it is written.
    template <std::size_t N>
    void Put(const char (&szLiteral)[N])
    {
        std::memcpy(m_pNext, szLiteral, N - 1);
        m_pNext += N - 1;
    }
    void Put(const char* pText, std::size_t nLength)
    {
        if (nLength > Room())
            nLength = Room();
        std::memcpy(m_pNext, pText, nLength);
        m_pNext += nLength;
    }
    // The low nDigits hexadecimal digits, upper case ("%0*X").
    void PutHex(unsigned nValue, int nDigits)
    {
        for (int nShift = (nDigits - 1) * 4; nShift >= 0; nShift -= 4)
            *m_pNext++ = "0123456789ABCDEF"[(nValue >> nShift) & 0xF];
    }
    // As many digits as the value needs, at least four ("%04X").
    void PutHex4AtLeast(unsigned nValue)
    {
        int nDigits = 4;
        while (nDigits < 8 && (nValue >> (4 * nDigits)) != 0)
            ++nDigits;
        PutHex(nValue, nDigits);
    }
    // Signed decimal, right-aligned in nWidth places ("%*d").
    void PutDecimal(int nValue, int nWidth = 0)
    {
        char szDigits[12];
        int nCount = 0;
        // The magnitude is taken as unsigned so that INT_MIN has one.
        unsigned nMagnitude = nValue < 0 ? 0u - static_cast<unsigned>(nValue)
                                         : static_cast<unsigned>(nValue);
        do
        {
            szDigits[nCount++] = static_cast<char>('0' + nMagnitude % 10);
            nMagnitude /= 10;
        } while (nMagnitude != 0);
        if (nValue < 0)
            szDigits[nCount++] = '-';
        for (int i = nCount; i < nWidth; ++i)
            *m_pNext++ = ' ';
        while (nCount > 0)
            *m_pNext++ = szDigits[--nCount];
    }
    // Left-aligned and padded with blanks to nWidth ("%-*s").
    void PutPadded(const char* pText, std::size_t nLength, std::size_t nWidth)
    {
        Put(pText, nLength);
        if (nLength < nWidth)
        {
            const std::size_t nPad = nWidth - nLength < Room() ? nWidth - nLength : Room();
            std::memset(m_pNext, ' ', nPad);
            m_pNext += nPad;
        }
    }
    // Bits 15 down to 0 of the word as '1' and '0'.
    void PutBits(unsigned nWord)
    {
        std::memcpy(m_pNext, ByteBits(nWord >> 8), 8);
        std::memcpy(m_pNext + 8, ByteBits(nWord), 8);
        m_pNext += 16;
    }

private:
    // Room left for text, keeping one byte for the line end.
    std::size_t Room() const
    {
        return kMaxLength - 1 - static_cast<std::size_t>(m_pNext - m_pStart);
    }
    // The eight characters '1' and '0' of the low byte of nValue.
    static const char* ByteBits(unsigned nValue);

    COutputFile& m_File;
    char* m_pStart;
    char* m_pNext;
};
