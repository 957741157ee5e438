#pragma once
// Reads a file in text mode on every platform: a carriage return directly
// followed by a line feed is one line end ("\n"); a lone carriage return is
// an ordinary character. The C library does not translate on POSIX, so the
// translation is done here, once, for the scanner and the converter.

#include <cstddef>
#include <cstdio>
#include <string>

class CTextReader
{
public:
    CTextReader() = default;
    ~CTextReader();
    CTextReader(const CTextReader&) = delete;
    CTextReader& operator=(const CTextReader&) = delete;

    // Opens without ever blocking (a FIFO with no writer reads as empty);
    // a folder, a device, a socket or a file that cannot be read gives
    // false, and so does a regular file larger than the size limit.
    bool Open(const std::string& strPath);
    // Reads the bytes given instead of a file; they must outlive the reading.
    void OpenBuffer(const char* pBytes, std::size_t nLength);
    void Close();

    // Copies up to nMax translated bytes; 0 at the end of the input or
    // after a read error (Failed tells which).
    std::size_t Read(char* pBuffer, std::size_t nMax);

    // The next line, like fgets would read it into a buffer of nMax + 1
    // bytes: at most nMax bytes, ending after the first line feed. The view
    // stays valid until the next call. False when nothing is left.
    bool NextLine(const char*& pLine, std::size_t& nLength, std::size_t nMax);

    bool Failed() const { return m_bFailed; }
    // Why Open gave false or a read failed: the system's reason, or what
    // kind of file was refused.
    const std::string& FailureReason() const { return m_strFailureReason; }

    // No input holds more than this: a pipe or a file that is still
    // growing is cut off there as a read failure, so an endless input ends.
    // 1 GiB is far beyond any real source, and reading it takes seconds.
    static constexpr unsigned long long kDefaultSizeLimit = 1ull << 30;
    // Changes the limit for the next Open (tests use a small one).
    void SetSizeLimit(unsigned long long nBytes) { m_nSizeLimit = nBytes; }

    // The longest line NextLine can hand out whole.
    static constexpr std::size_t kMaxLine = 4096;

private:
    bool Fill();
    // Up to nMax bytes as they stand in the file or the buffer.
    std::size_t ReadRaw(char* pTarget, std::size_t nMax);

    static constexpr std::size_t kBufferSize = 65536;

    std::FILE* m_pFile = nullptr;
    // The bytes of OpenBuffer not read yet.
    const char* m_pMemory = nullptr;
    std::size_t m_nMemoryLeft = 0;
    // Translated bytes from m_nPos to m_nEnd. A carriage return that ended
    // the last read waits in m_bPendingReturn for the byte after it.
    char m_Buffer[kBufferSize];
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    bool m_bPendingReturn = false;
    bool m_bAtEnd = false;
    bool m_bFailed = false;
    std::string m_strFailureReason;
    // Bytes taken from the file so far, and how many it may give.
    unsigned long long m_nRawBytes = 0;
    unsigned long long m_nSizeLimit = kDefaultSizeLimit;
};
