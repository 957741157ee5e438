#include "OutputFile.h"

#include <cstring>

COutputFile::~COutputFile()
{
    Close();
}

bool COutputFile::Open(const std::string& strPath, bool bText)
{
    Close();
    m_pFile = std::fopen(strPath.c_str(), bText ? "w" : "wb");
    // This object buffers; a second buffer in the C library would only
    // delay where a failure is seen.
    if (m_pFile != nullptr)
        std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    m_bFailed = false;
    m_nUsed = 0;
    return m_pFile != nullptr;
}

void COutputFile::Flush()
{
    if (m_bFailed)
        throw CWriteFailure();
    if (m_nUsed == 0)
        return;
    const std::size_t nWanted = m_nUsed;
    m_nUsed = 0;
    if (std::fwrite(m_Buffer, 1, nWanted, m_pFile) != nWanted)
    {
        m_bFailed = true;
        throw CWriteFailure();
    }
}

void COutputFile::Write(const char* pData, std::size_t nLength)
{
    while (nLength > 0)
    {
        if (m_nUsed == sizeof m_Buffer)
            Flush();
        const std::size_t nRoom = sizeof m_Buffer - m_nUsed;
        const std::size_t nPart = nLength < nRoom ? nLength : nRoom;
        std::memcpy(m_Buffer + m_nUsed, pData, nPart);
        m_nUsed += nPart;
        pData += nPart;
        nLength -= nPart;
    }
}

char* COutputFile::Reserve(std::size_t nLength)
{
    if (sizeof m_Buffer - m_nUsed < nLength)
        Flush();
    return m_Buffer + m_nUsed;
}

bool COutputFile::Close()
{
    if (m_pFile == nullptr)
        return true;
    try
    {
        Flush();
    }
    catch (const CWriteFailure&)
    {
    }
    const bool bClosed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return bClosed && !m_bFailed;
}

// Room left for text, keeping one byte for the line end.
std::size_t CTextLine::Room() const
{
    return kMaxLength - 1 - static_cast<std::size_t>(m_pNext - m_pStart);
}

void CTextLine::Put(const char* pszText)
{
    Put(pszText, std::strlen(pszText));
}

void CTextLine::Put(const char* pText, std::size_t nLength)
{
    if (nLength > Room())
        nLength = Room();
    std::memcpy(m_pNext, pText, nLength);
    m_pNext += nLength;
}

void CTextLine::PutHex(unsigned nValue, int nDigits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int nShift = (nDigits - 1) * 4; nShift >= 0; nShift -= 4)
        *m_pNext++ = kDigits[(nValue >> nShift) & 0xF];
}

void CTextLine::PutHexAtLeast(unsigned nValue, int nDigits)
{
    int nNeeded = 1;
    while (nNeeded < 8 && (nValue >> (4 * nNeeded)) != 0)
        ++nNeeded;
    PutHex(nValue, nNeeded > nDigits ? nNeeded : nDigits);
}

void CTextLine::PutDecimal(int nValue, int nWidth)
{
    char szDigits[12];
    int nCount = 0;
    // Work on the magnitude as unsigned so that INT_MIN has one.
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

void CTextLine::PutPadded(const char* pText, std::size_t nLength, std::size_t nWidth)
{
    Put(pText, nLength);
    if (nLength < nWidth)
    {
        const std::size_t nPad = nWidth - nLength < Room() ? nWidth - nLength : Room();
        std::memset(m_pNext, ' ', nPad);
        m_pNext += nPad;
    }
}

void CTextLine::PutBits(unsigned nWord)
{
    // Eight characters for each value of a byte.
    struct SByteBits
    {
        char text[8];
    };
    static const auto kTable = [] {
        struct STable
        {
            SByteBits bits[256];
        } table{};
        for (unsigned n = 0; n < 256; ++n)
            for (int bit = 0; bit < 8; ++bit)
                table.bits[n].text[bit] = (n >> (7 - bit)) & 1u ? '1' : '0';
        return table;
    }();
    std::memcpy(m_pNext, kTable.bits[(nWord >> 8) & 0xFF].text, 8);
    std::memcpy(m_pNext + 8, kTable.bits[nWord & 0xFF].text, 8);
    m_pNext += 16;
}
