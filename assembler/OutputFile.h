#pragma once
// A buffered output file whose failures surface as one exception, so that
// the writers can write line after line and WriteOutputFiles alone decides
// what a failure means.

#include <cstddef>
#include <cstdio>
#include <string>

// The writers' one exception: a write that the file did not take whole.
struct CWriteFailure
{
};

class COutputFile
{
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Creates or empties the file; bText writes "\n" as the platform's line end.
    bool Open(const std::string& strPath, bool bText);
    bool IsOpen() const { return m_pFile != nullptr; }
    // Throws CWriteFailure when the file refuses bytes.
    void Write(const char* pData, std::size_t nLength);
    // Hands the buffered bytes to the file; throws CWriteFailure when refused.
    void Flush();
    // Writes what is buffered and closes; false when any byte was refused.
    bool Close();

private:
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    std::size_t m_nUsed = 0;
    char m_Buffer[32768];
};

// One line of text output, built without the cost of printf.
class CTextLine
{
public:
    void Clear() { m_nLength = 0; }
    void Put(char c) { if (m_nLength < sizeof m_Text) m_Text[m_nLength++] = c; }
    void Put(const char* pszText);
    void Put(const char* pText, std::size_t nLength);
    // The low nDigits hexadecimal digits, upper case ("%0*X").
    void PutHex(unsigned nValue, int nDigits);
    // As many digits as the value needs, at least nDigits ("%0*X").
    void PutHexAtLeast(unsigned nValue, int nDigits);
    // Signed decimal, right-aligned in nWidth places ("%*d").
    void PutDecimal(int nValue, int nWidth = 0);
    // Left-aligned and padded with blanks to nWidth; never cut ("%-*s").
    void PutPadded(const char* pszText, std::size_t nWidth);
    // Bits 15 down to 0 of the word as '1' and '0'.
    void PutBits(unsigned nWord);

    void WriteTo(COutputFile& file) const { file.Write(m_Text, m_nLength); }
    const char* Data() const { return m_Text; }
    std::size_t Length() const { return m_nLength; }

private:
    char m_Text[1024];
    std::size_t m_nLength = 0;
};
