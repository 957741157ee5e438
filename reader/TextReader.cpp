#include "TextReader.h"

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
std::FILE* OpenForReading(const std::string& strPath)
{
#ifdef _WIN32
    return std::fopen(strPath.c_str(), "rb");
#else
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting for
    // one; reads are made blocking again once the file is open.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* pFile = ::fdopen(fd, "rb");
    if (pFile == nullptr)
        ::close(fd);
    return pFile;
#endif
}
} // namespace

CTextReader::~CTextReader()
{
    Close();
}

bool CTextReader::Open(const std::string& strPath)
{
    Close();
    m_pFile = OpenForReading(strPath);
    m_nRawPos = m_nRawEnd = 0;
    m_nLinePos = m_nLineEnd = 0;
    m_bAtEnd = m_bFailed = false;
    return m_pFile != nullptr;
}

void CTextReader::Close()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

// Refills the raw buffer, keeping its last nKeep bytes in front.
bool CTextReader::FillRaw(std::size_t nKeep)
{
    if (m_pFile == nullptr || m_bAtEnd || m_bFailed)
        return false;
    std::memmove(m_Raw, m_Raw + m_nRawEnd - nKeep, nKeep);
    m_nRawPos = 0;
    m_nRawEnd = nKeep;
    const std::size_t nRead = std::fread(m_Raw + nKeep, 1, kRawSize - nKeep, m_pFile);
    m_nRawEnd += nRead;
    if (nRead == 0)
    {
        if (std::ferror(m_pFile))
            m_bFailed = true;
        else
            m_bAtEnd = true;
        return false;
    }
    return true;
}

std::size_t CTextReader::Read(char* pBuffer, std::size_t nMax)
{
    std::size_t nOut = 0;
    while (nOut < nMax)
    {
        if (m_nRawPos == m_nRawEnd && !FillRaw(0))
            break;
        if (m_Raw[m_nRawPos] == '\r')
        {
            // Whether this carriage return ends a line depends on the byte
            // after it, which may still be in the file.
            if (m_nRawPos + 1 == m_nRawEnd)
                FillRaw(1);
            if (m_nRawPos + 1 < m_nRawEnd && m_Raw[m_nRawPos + 1] == '\n')
            {
                ++m_nRawPos;
                continue;
            }
            pBuffer[nOut++] = '\r';
            ++m_nRawPos;
            continue;
        }
        const std::size_t nAvailable = std::min(m_nRawEnd - m_nRawPos, nMax - nOut);
        const char* pStart = m_Raw + m_nRawPos;
        const void* pReturn = std::memchr(pStart, '\r', nAvailable);
        const std::size_t nRun =
            pReturn ? static_cast<std::size_t>(static_cast<const char*>(pReturn) - pStart)
                    : nAvailable;
        std::memcpy(pBuffer + nOut, pStart, nRun);
        nOut += nRun;
        m_nRawPos += nRun;
    }
    return nOut;
}

bool CTextReader::FillLine()
{
    m_nLinePos = 0;
    m_nLineEnd = Read(m_Line, sizeof m_Line);
    return m_nLineEnd != 0;
}

std::size_t CTextReader::ReadLine(char* pBuffer, std::size_t nMax)
{
    std::size_t nOut = 0;
    while (nOut < nMax)
    {
        if (m_nLinePos == m_nLineEnd && !FillLine())
            break;
        const std::size_t nAvailable = std::min(m_nLineEnd - m_nLinePos, nMax - nOut);
        const char* pStart = m_Line + m_nLinePos;
        const void* pFeed = std::memchr(pStart, '\n', nAvailable);
        const std::size_t nRun =
            pFeed ? static_cast<std::size_t>(static_cast<const char*>(pFeed) - pStart) + 1
                  : nAvailable;
        std::memcpy(pBuffer + nOut, pStart, nRun);
        nOut += nRun;
        m_nLinePos += nRun;
        if (pFeed != nullptr)
            break;
    }
    return nOut;
}
