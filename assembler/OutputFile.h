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

    // Room for nLength bytes at the end of the buffer, to be filled and then
    // taken with Commit. Lines are built there in place.
    char* Reserve(std::size_t nLength);
    void Commit(const char* pEnd) { m_nUsed = static_cast<std::size_t>(pEnd - m_Buffer); }

private:
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    std::size_t m_nUsed = 0;
    char m_Buffer[32768];
};

// One line of text output, built in place in the file's buffer without the
// cost of printf. A line holds at most kMaxLength bytes; longer texts are cut.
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
    void Put(const char* pszText);
    void Put(const char* pText, std::size_t nLength);
    // The low nDigits hexadecimal digits, upper case ("%0*X").
    void PutHex(unsigned nValue, int nDigits);
    // As many digits as the value needs, at least nDigits ("%0*X").
    void PutHexAtLeast(unsigned nValue, int nDigits);
    // Signed decimal, right-aligned in nWidth places ("%*d").
    void PutDecimal(int nValue, int nWidth = 0);
    // Left-aligned and padded with blanks to nWidth ("%-*s").
    void PutPadded(const char* pText, std::size_t nLength, std::size_t nWidth);
    // Bits 15 down to 0 of the word as '1' and '0'.
    void PutBits(unsigned nWord);

private:
    std::size_t Room() const;

    COutputFile& m_File;
    char* m_pStart;
    char* m_pNext;
};
