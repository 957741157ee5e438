#include "Converter.h"

#include "RowRules.h"
#include "sink/MessageSink.h"

#include <climits>

bool CConverter::OpenInputFile(const std::string& strPath)
{
    return m_Input.Open(strPath);
}

void CConverter::OpenInputBuffer(const char* pBytes, std::size_t nLength)
{
    m_Input.OpenBuffer(pBytes, nLength);
}

bool CConverter::OpenOutputFile(const std::string& strPath, const std::string& strSource)
{
    m_pOutputs.reset(new COutputSet);
    m_pOutput = &m_pOutputs->Add(strPath, false);
    if (!m_pOutputs->Open(strSource))
    {
        m_pOutput = nullptr;
        return false;
    }
    return true;
}

bool CConverter::CloseOutputFile()
{
    if (m_pOutput == nullptr)
        return true;
    m_pOutput = nullptr;
    return m_pOutputs->Commit();
}

bool CConverter::IsValidCharacter(char c) const
{
    const ERowByte eClass = RowByteClass(c, m_nBase);
    return eClass == ERowByte::digit || eClass == ERowByte::blank;
}

int CConverter::Convert()
{
    const bool bBinary = m_nBase != 16;
    const int nRowDigits = RowDigitsOf(m_nBase);
    const unsigned nDigitBits = bBinary ? 1 : 4;
    const char* const pszUnit = bBinary ? "bits" : "hex digits";

    // What each byte is in a row of this base: a digit's value, or one of
    // the classes below, as the row rules say.
    enum : signed char { kSpace = -1, kRowEnd = -2, kUnexpected = -3 };
    signed char classes[256];
    for (int n = 0; n < 256; ++n)
    {
        const char c = static_cast<char>(n);
        switch (RowByteClass(c, m_nBase))
        {
        case ERowByte::end: classes[n] = kRowEnd; break;
        case ERowByte::unexpected: classes[n] = kUnexpected; break;
        case ERowByte::blank: classes[n] = kSpace; break;
        case ERowByte::digit: classes[n] = static_cast<signed char>(RowDigitValue(c)); break;
        }
    }

    int nLine = 0;
    int nErrors = 0;
    bool bTooLong = false;
    // The first accepted row is the origin; each one after it belongs at the
    // next address, from the origin on. -1 until the origin is read.
    long long nNextAddress = -1;
    bool bBeyondMemory = false;
    try
    {
        const char* pLine;
        std::size_t nRead;
        // One byte more than the longest line with its line end, so that an
        // overlong line shows as a read that ended without one.
        while (m_Input.NextLine(pLine, nRead, kMaxLineLength + 1))
        {
            if (nLine < INT_MAX)
                ++nLine;
            if (nRead == kMaxLineLength + 1 && pLine[kMaxLineLength] != '\n')
            {
                // The rest of the file is not read; the words so far stay.
                ReportMessage(nLine, "Line exceeds maximum length of %d characters",
                              kMaxLineLength + 1);
                bTooLong = true;
                break;
            }

            int nDigits = 0;
            unsigned nWord = 0;
            bool bRejected = false;
            for (std::size_t i = 0; i < nRead; ++i)
            {
                const signed char nClass = classes[static_cast<unsigned char>(pLine[i])];
                if (nClass >= 0)
                {
                    nWord = (nWord << nDigitBits) + static_cast<unsigned>(nClass);
                    ++nDigits;
                    continue;
                }
                if (nClass == kSpace)
                    continue;
                if (nClass == kUnexpected)
                {
                    ReportMessage(nLine, "Unexpected character '%c'",
                                  static_cast<unsigned char>(pLine[i]));
                    bRejected = true;
                }
                break;
            }
            if (bRejected)
            {
                ++nErrors;
                continue;
            }
            if (nDigits == 0)
                continue;
            if (nDigits != nRowDigits)
            {
                ReportMessage(nLine, "Expected %d %s, found %d", nRowDigits, pszUnit, nDigits);
                ++nErrors;
                continue;
            }
            if (nNextAddress < 0)
            {
                nNextAddress = nWord;
            }
            else if (nNextAddress > kLastAddress)
            {
                // Reported once; the rows after it are still checked.
                if (!bBeyondMemory)
                {
                    ReportMessage(nLine, "Row uses memory beyond memory location xFFFF");
                    ++nErrors;
                    bBeyondMemory = true;
                }
                continue;
            }
            else
            {
                ++nNextAddress;
            }
            const char bytes[2] = {static_cast<char>((nWord >> 8) & 0xFF),
                                   static_cast<char>(nWord & 0xFF)};
            if (m_pOutput != nullptr)
                m_pOutput->Write(bytes, sizeof bytes);
        }
    }
    catch (const CWriteFailure&)
    {
        m_pOutput = nullptr;
        m_pOutputs->Discard();
        return -2;
    }
    // A read that failed part way leaves the old object file as it was.
    if (m_Input.Failed())
    {
        if (m_pOutput != nullptr)
        {
            m_pOutput = nullptr;
            m_pOutputs->Discard();
        }
        return -1;
    }
    // Putting the file in place writes what is buffered: a failure there is
    // a failed write like any other.
    if (!CloseOutputFile())
        return -2;
    return bTooLong ? nErrors + 1 : nErrors;
}
