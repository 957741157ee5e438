#include "TextReader.h"

#include "files/FileAccess.h"

#include <cerrno>
#include <cstring>

namespace
{
const char kTooLarge[] = "the file is too large";

// Regular files and pipes are read; devices and sockets never end or
// never hold a source, and are refused before they are even opened. (A
// folder is refused by name when it is opened.)
bool IsReadableKind(const SFileStatus& status)
{
    return status.bRegular || status.bPipe || status.bFolder;
}

// The open file, or null with the reason in strReason. Opened as bytes:
// the line ends are translated in Fill.
std::FILE* OpenForReading(const std::string& strPath, unsigned long long nLimit, std::string& strReason)
{
    int nError = 0;
    if (const std::optional<SFileStatus> looked = StatusOf(strPath, nError))
        if (!IsReadableKind(*looked))
        {
            strReason = NotRegularFileReason(looked->nMode);
            return nullptr;
        }
    const int fd = OpenToRead(strPath, nError);
    if (fd < 0)
    {
        strReason = FileErrorReason(nError);
        return nullptr;
    }
    // Checked again on what was opened, which may differ from what was
    // looked at a moment before.
    const std::optional<SFileStatus> status = StatusOfOpen(fd, nError);
    if (!status)
        strReason = FileErrorReason(nError);
    else if (!IsReadableKind(*status))
        strReason = NotRegularFileReason(status->nMode);
    else if (status->bRegular && static_cast<unsigned long long>(status->identity.nSize) > nLimit)
        strReason = kTooLarge;
    else if (std::FILE* pFile = ReadingStream(fd))
        return pFile;
    else
        strReason = std::strerror(errno);
    CloseDescriptor(fd);
    return nullptr;
}
} // namespace

CTextReader::~CTextReader()
{
    Close();
}

bool CTextReader::Open(const std::string& strPath)
{
    Close();
    m_strFailureReason.clear();
    m_pFile = OpenForReading(strPath, m_nSizeLimit, m_strFailureReason);
    m_nPos = m_nEnd = 0;
    m_nRawBytes = 0;
    m_bPendingReturn = m_bAtEnd = m_bFailed = false;
    return m_pFile != nullptr;
}

void CTextReader::OpenBuffer(const char* pBytes, std::size_t nLength)
{
    Close();
    m_pMemory = pBytes;
    m_nMemoryLeft = pBytes != nullptr ? nLength : 0;
    m_nPos = m_nEnd = 0;
    m_nRawBytes = 0;
    m_strFailureReason.clear();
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
    {
        // One byte beyond the limit is asked for, to see that there is one.
        const unsigned long long nLeft = m_nSizeLimit - m_nRawBytes;
        if (nLeft < nMax)
            nMax = static_cast<std::size_t>(nLeft) + 1;
        errno = 0;
        const std::size_t nRead = std::fread(pTarget, 1, nMax, m_pFile);
        if (nRead < nMax && std::ferror(m_pFile))
        {
            m_bFailed = true;
            m_strFailureReason = std::strerror(errno != 0 ? errno : EIO);
            return 0;
        }
        m_nRawBytes += nRead;
        if (m_nRawBytes > m_nSizeLimit)
        {
            m_bFailed = true;
            m_strFailureReason = kTooLarge;
            return 0;
        }
        return nRead;
    }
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
            if (!m_bFailed)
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
