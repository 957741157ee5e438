#include "TextReader.h"

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef _WIN32
int OpenWithoutBlocking(const std::string& strPath, int& nError)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        nError = errno;
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0)
        nError = errno;
    else if (S_ISDIR(info.st_mode))
        nError = EISDIR;
    else
        return fd;
    ::close(fd);
    return -1;
}
#endif

namespace
{
std::FILE* OpenForReading(const std::string& strPath)
{
#ifdef _WIN32
    return std::fopen(strPath.c_str(), "rb");
#else
    // Reads are made blocking again once the file is open.
    int nError = 0;
    const int fd = OpenWithoutBlocking(strPath, nError);
    if (fd < 0)
        return nullptr;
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
    m_nPos = m_nEnd = 0;
    m_bPendingReturn = m_bAtEnd = m_bFailed = false;
    return m_pFile != nullptr;
}

void CTextReader::OpenBuffer(const char* pBytes, std::size_t nLength)
{
    Close();
    m_pMemory = pBytes;
    m_nMemoryLeft = pBytes != nullptr ? nLength : 0;
    m_nPos = m_nEnd = 0;
    m_bPendingReturn = m_bAtEnd = m_bFailed = false;
}

void CTextReader::Close()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_pMemory = nullptr;
    m_nMemoryLeft = 0;
}

std::size_t CTextReader::ReadRaw(char* pTarget, std::size_t nMax)
{
    if (m_pFile != nullptr)
        return std::fread(pTarget, 1, nMax, m_pFile);
    const std::size_t nCopy = m_nMemoryLeft < nMax ? m_nMemoryLeft : nMax;
    if (nCopy != 0)
        std::memcpy(pTarget, m_pMemory, nCopy);
    m_pMemory += nCopy;
    m_nMemoryLeft -= nCopy;
    return nCopy;
}

// Moves the unread bytes to the front, reads more behind them and
// translates the new bytes in place (a line end only ever gets shorter).
// False when nothing could be added: the end of the file, or a read error.
bool CTextReader::Fill()
{
    if ((m_pFile == nullptr && m_pMemory == nullptr) || m_bAtEnd || m_bFailed)
        return false;
    std::memmove(m_Buffer, m_Buffer + m_nPos, m_nEnd - m_nPos);
    m_nEnd -= m_nPos;
    m_nPos = 0;
    const std::size_t nStart = m_nEnd;
    for (;;)
    {
        std::size_t nRaw = m_nEnd;
        if (m_bPendingReturn)
        {
            m_Buffer[nRaw++] = '\r';
            m_bPendingReturn = false;
        }
        const std::size_t nRead = ReadRaw(m_Buffer + nRaw, kBufferSize - nRaw);
        if (nRead == 0)
        {
            if (m_pFile != nullptr && std::ferror(m_pFile))
                m_bFailed = true;
            else
                m_bAtEnd = true;
            // A carriage return at the very end of the file stays.
            m_nEnd = nRaw;
            return m_nEnd > nStart;
        }
        const char* pSource = m_Buffer + m_nEnd;
        const char* const pStop = m_Buffer + nRaw + nRead;
        char* pTarget = m_Buffer + m_nEnd;
        while (pSource < pStop)
        {
            const char* pReturn = static_cast<const char*>(
                std::memchr(pSource, '\r', static_cast<std::size_t>(pStop - pSource)));
            const char* const pRunEnd = pReturn ? pReturn : pStop;
            if (pTarget != pSource)
                std::memmove(pTarget, pSource, static_cast<std::size_t>(pRunEnd - pSource));
            pTarget += pRunEnd - pSource;
            pSource = pRunEnd;
            if (pReturn == nullptr)
                break;
            if (pReturn + 1 == pStop)
            {
                m_bPendingReturn = true;
                pSource = pStop;
                break;
            }
            if (pReturn[1] != '\n')
                *pTarget++ = '\r';
            pSource = pReturn + 1;
        }
        m_nEnd = static_cast<std::size_t>(pTarget - m_Buffer);
        // A read of a single carriage return adds nothing yet: read on.
        if (m_nEnd > nStart)
            return true;
    }
}

std::size_t CTextReader::Read(char* pBuffer, std::size_t nMax)
{
    if (m_nPos == m_nEnd && !Fill())
        return 0;
    const std::size_t nCopy = m_nEnd - m_nPos < nMax ? m_nEnd - m_nPos : nMax;
    std::memcpy(pBuffer, m_Buffer + m_nPos, nCopy);
    m_nPos += nCopy;
    return nCopy;
}

bool CTextReader::NextLine(const char*& pLine, std::size_t& nLength, std::size_t nMax)
{
    if (nMax > kMaxLine)
        nMax = kMaxLine;
    for (;;)
    {
        const std::size_t nAvailable = m_nEnd - m_nPos;
        const std::size_t nLook = nAvailable < nMax ? nAvailable : nMax;
        const char* pStart = m_Buffer + m_nPos;
        const void* pFeed = std::memchr(pStart, '\n', nLook);
        if (pFeed != nullptr || nAvailable >= nMax || !Fill())
        {
            nLength = pFeed ? static_cast<std::size_t>(static_cast<const char*>(pFeed) - pStart) + 1
                            : nLook;
            pLine = m_Buffer + m_nPos;
            m_nPos += nLength;
            return nLength != 0;
        }
    }
}
