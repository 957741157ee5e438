#include "Transport.h"

#include "Protocol.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

std::size_t CStandardInput::Read(char* pBuffer, std::size_t nSize)
{
    for (;;)
    {
#ifdef _WIN32
        const int nRead = _read(0, pBuffer, static_cast<unsigned>(std::min<std::size_t>(nSize, 1 << 20)));
#else
        const ssize_t nRead = ::read(0, pBuffer, nSize);
#endif
        if (nRead > 0)
            return static_cast<std::size_t>(nRead);
        if (nRead < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

CStandardOutput::CStandardOutput()
{
#ifdef _WIN32
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#elif defined(F_SETPIPE_SZ)
    // A pipe holds 64 KB: a large document or answer would go over in a
    // thousand rounds of one side waking the other. A megabyte (what the
    // system grants any process) makes them few; where it is refused, or
    // the stream is no pipe, nothing changes.
    fcntl(0, F_SETPIPE_SZ, 1 << 20);
    fcntl(1, F_SETPIPE_SZ, 1 << 20);
#endif
}

bool CStandardOutput::Write(const char* pData, std::size_t nSize)
{
    while (nSize > 0)
    {
#ifdef _WIN32
        const int nWritten = _write(1, pData, static_cast<unsigned>(std::min<std::size_t>(nSize, 1 << 20)));
#else
        const ssize_t nWritten = ::write(1, pData, nSize);
#endif
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

void CLspTransport::Send(const std::string& strBody)
{
    const std::string strHeader = "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n";
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A client that went away is noticed when its input ends.
    if (m_Output.Write(strHeader.data(), strHeader.size()))
        m_Output.Write(strBody.data(), strBody.size());
}

void CLspTransport::SendResult(const std::string& strId, const SJsonText& result)
{
    // Written around the result's pieces, which may be tens of megabytes:
    // the result is not copied into a message first.
    static const char kBegin[] = "{\"jsonrpc\":\"2.0\",\"id\":";
    const std::string strHead = kBegin + strId + ",\"result\":";
    const std::string strHeader =
        "Content-Length: " + std::to_string(strHead.size() + result.Size() + 1) + "\r\n\r\n";
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Output.Write(strHeader.data(), strHeader.size()) || !m_Output.Write(strHead.data(), strHead.size()))
        return;
    for (const SJsonText::SPiece& piece : result.pieces)
        if (piece.nSize != 0 && !m_Output.Write(piece.pBytes.get(), piece.nSize))
            return;
    m_Output.Write("}", 1);
}

void CLspTransport::SendError(const std::string& strId, int nCode, const std::string& strMessage)
{
    CJsonWriter out;
    out.Raw("{\"jsonrpc\":\"2.0\",\"id\":").Raw(strId).Raw(",\"error\":{\"code\":").Number(nCode);
    out.Raw(",\"message\":").String(strMessage).Raw("}}");
    Send(out.Text());
}

void CLspTransport::SendNotification(const char* pszMethod, const std::string& strParams)
{
    CJsonWriter out;
    out.Raw("{\"jsonrpc\":\"2.0\",\"method\":").String(pszMethod).Raw(",\"params\":").Raw(strParams).Raw("}");
    Send(out.Text());
}

void CLspTransport::LogWarning(const std::string& strText)
{
    CJsonWriter params;
    params.Raw("{\"type\":2,\"message\":").String(strText).Raw("}");
    SendNotification("window/logMessage", params.Text());
}
