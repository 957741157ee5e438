#include "OutputFile.h"

#include <cstring>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

COutputFile::~COutputFile()
{
    Close();
}

#ifdef _WIN32

bool COutputFile::Open(const std::string& strPath, bool bText)
{
    Close();
    m_pFile = std::fopen(strPath.c_str(), bText ? "w" : "wb");
    // This object buffers; a second buffer in the C library would only
    // delay where a failure is seen.
    if (m_pFile != nullptr)
        std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    m_bOpen = m_pFile != nullptr;
    m_bFailed = false;
    m_nUsed = 0;
    return m_bOpen;
}

bool COutputFile::WriteBuffer(std::size_t nLength)
{
    return std::fwrite(m_Buffer, 1, nLength, m_pFile) == nLength;
}

bool COutputFile::CloseFile()
{
    const bool bClosed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return bClosed;
}

#else

// A regular file is written over in place and cut to its new length when it
// is closed, rather than emptied when it is opened: the file system then
// keeps its blocks instead of freeing and allocating them again on every
// run. Until Close the old bytes past the new ones may remain.
bool COutputFile::Open(const std::string& strPath, bool)
{
    Close();
    m_nFile = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    m_bOpen = m_nFile >= 0;
    m_bFailed = false;
    m_nUsed = 0;
    m_nWritten = 0;
    struct stat info;
    m_bRegular = m_bOpen && ::fstat(m_nFile, &info) == 0 && S_ISREG(info.st_mode);
    return m_bOpen;
}

bool COutputFile::WriteBuffer(std::size_t nLength)
{
    const char* pData = m_Buffer;
    while (nLength > 0)
    {
        const ssize_t nWritten = ::write(m_nFile, pData, nLength);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nLength -= static_cast<std::size_t>(nWritten);
        m_nWritten += static_cast<std::size_t>(nWritten);
    }
    return true;
}

bool COutputFile::CloseFile()
{
    bool bOk = !m_bRegular || ::ftruncate(m_nFile, static_cast<off_t>(m_nWritten)) == 0;
    if (::close(m_nFile) != 0)
        bOk = false;
    m_nFile = -1;
    return bOk;
}

#endif

bool COutputFile::Close()
{
    if (!m_bOpen)
        return true;
    try
    {
        Flush();
    }
    catch (const CWriteFailure&)
    {
        // Kept in m_bFailed.
    }
    const bool bClosed = CloseFile();
    m_bOpen = false;
    return bClosed && !m_bFailed;
}

void COutputFile::Flush()
{
    if (m_bFailed)
        throw CWriteFailure();
    if (m_nUsed == 0)
        return;
    const std::size_t nWanted = m_nUsed;
    m_nUsed = 0;
    if (!WriteBuffer(nWanted))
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

const char* CTextLine::ByteBits(unsigned nValue)
{
    static const auto kTable = [] {
        struct STable
        {
            char text[256][8];
        } table{};
        for (unsigned n = 0; n < 256; ++n)
            for (int bit = 0; bit < 8; ++bit)
                table.text[n][bit] = (n >> (7 - bit)) & 1u ? '1' : '0';
        return table;
    }();
    return kTable.text[nValue & 0xFF];
}

bool IsSameFile(const std::string& strFirst, const std::string& strSecond)
{
    if (strFirst.empty() || strSecond.empty())
        return false;
#ifdef _WIN32
    return strFirst == strSecond;
#else
    struct stat first, second;
    if (::stat(strFirst.c_str(), &first) != 0 || ::stat(strSecond.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}
