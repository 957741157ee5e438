#pragma once
// Output files written whole: each is written to a new temporary file beside
// it and renamed over the old one only when every output of the command is
// complete, so a run that fails or is stopped at any moment leaves each
// output wholly old or wholly new. A write failure surfaces as one
// exception, so that the writers can write line after line and the command
// alone decides what a failure means.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Whether two paths name one existing file, so that writing one would
// destroy the other.
bool IsSameFile(const std::string& strFirst, const std::string& strSecond);

// The writers' one exception: a write that the file did not take whole.
struct CWriteFailure
{
};

// A file that could not be used, as the command named it, and why: the
// system's reason or the clash.
struct SFileFailure
{
    std::string strPath;
    std::string strReason;
};

// Removes every temporary output file that exists at this moment. Safe in a
// signal handler: a program stopped by a signal calls it before it ends.
void RemoveTemporaryOutputs();

class COutputFile
{
public:
    COutputFile(const std::string& strPath, bool bText);
    // A file still open is abandoned: its temporary file is removed.
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Throws CWriteFailure when the file refuses bytes.
    void Write(const char* pData, std::size_t nLength);
    // Hands the buffered bytes to the file; throws CWriteFailure when refused.
    void Flush();

    // Room for nLength bytes at the end of the buffer, to be filled and then
    // taken with Commit. Lines are built there in place.
    char* Reserve(std::size_t nLength);
    void Commit(const char* pEnd) { m_nUsed = static_cast<std::size_t>(pEnd - m_Buffer); }

    // The output as the command named it.
    const std::string& Path() const { return m_strPath; }

private:
    friend class COutputSet;

    // Follows links to the file to replace and checks that it may be
    // replaced; false with the reason in m_nError or strReason.
    bool Check(std::string& strReason);
    // Whether an existing file may be written; false with m_nError.
    bool MayWrite();
    // Whether this output and another one are the same file.
    bool SameFileAs(const COutputFile& other) const;
    // Creates the temporary file, or opens the output itself where no file
    // can be made beside it. Nothing of the old output changes yet.
    bool Create();
    // Opens the output itself, to be written over and cut to length.
    bool OpenInPlace();
    // Whether the folder would refuse to let the output be replaced.
    bool RenameRefused(const std::string& strFolder) const;
    // Writes what is buffered and closes the file.
    bool Finish();
    // Puts the complete temporary file in the output's place.
    bool Replace();
    // Closes the file and removes the temporary one.
    void Discard();
    bool WriteBuffer(std::size_t nLength);

    const std::string m_strPath;
    const bool m_bText;
    // The file to replace, links followed.
    std::string m_strTarget;
    // Empty while none exists, and for an output written in place.
    std::string m_strTemporary;
    // The slot that lets RemoveTemporaryOutputs find m_strTemporary; -1: none.
    int m_nSlot = -1;
    bool m_bExists = false;
    unsigned m_nMode = 0;
    long long m_nOwner = -1;
    long long m_nGroup = -1;
    // What identifies the file: its own device and inode when it exists,
    // else its folder's and its name.
    unsigned long long m_nDevice = 0;
    unsigned long long m_nInode = 0;
    int m_nFile = -1;
    bool m_bFailed = false;
    // The system's error number of the failure.
    int m_nError = 0;
    std::size_t m_nUsed = 0;
    char m_Buffer[32768];
};

// The outputs of one command, put in place together: all are written to
// their temporary files first, and only then renamed over the old ones.
class COutputSet
{
public:
    COutputSet() = default;
    // Whatever was not committed is discarded.
    ~COutputSet();
    COutputSet(const COutputSet&) = delete;
    COutputSet& operator=(const COutputSet&) = delete;

    // Names one more output; nothing on disk is touched.
    COutputFile& Add(const std::string& strPath, bool bText);

    // Checks every output before any is touched: none may be the source
    // (strSource, when one is named), another of the outputs, a folder, a
    // FIFO, a device, a socket or a file that may not be written. Then
    // creates the temporary files. False with Failure() set when anything
    // fails; then no file is left behind and every output is as it was.
    bool Open(const std::string& strSource);
    // Writes what is buffered, closes every file and renames each temporary
    // file over its output. False with Failure() set (the temporary files
    // are removed; the outputs are as they were unless a rename failed).
    bool Commit();
    // Removes the temporary files; the outputs stay as they were.
    void Discard();

    // The failure of Open or Commit, or of a write that threw CWriteFailure.
    SFileFailure Failure() const;

private:
    std::vector<std::unique_ptr<COutputFile>> m_Files;
    SFileFailure m_Failure;
};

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
