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
    // a folder or a file that cannot be read gives false.
    bool Open(const std::string& strPath);
    bool IsOpen() const { return m_pFile != nullptr; }
    void Close();

    // Copies up to nMax translated bytes; 0 at the end of the input or
    // after a read error (Failed tells which).
    std::size_t Read(char* pBuffer, std::size_t nMax);

    // Reads one line like fgets: at most nMax bytes, stopping after a line
    // feed. Returns the number of bytes stored (0 when nothing was left).
    std::size_t ReadLine(char* pBuffer, std::size_t nMax);

    bool AtEnd() const { return m_bAtEnd; }
    bool Failed() const { return m_bFailed; }

private:
    bool FillRaw(std::size_t nKeep);
    bool FillLine();

    static constexpr std::size_t kRawSize = 8192;

    std::FILE* m_pFile = nullptr;
    char m_Raw[kRawSize + 1];
    std::size_t m_nRawPos = 0;
    std::size_t m_nRawEnd = 0;
    bool m_bAtEnd = false;
    bool m_bFailed = false;

    // Translated bytes waiting for ReadLine.
    char m_Line[kRawSize];
    std::size_t m_nLinePos = 0;
    std::size_t m_nLineEnd = 0;
};
