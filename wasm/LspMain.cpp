// The language server of the WebAssembly build, run under Node with
// threads. Standard input cannot be read the native way there: a blocking
// read would stop Node's own thread, which carries every other thread's
// writes, so that an answer would wait for the client's next message. The
// launcher (quorvel-cli.js) reads standard input itself and hands the bytes
// in through QuorvelLspInput; the server's reading thread waits for them
// here. cli/main.cpp calls this in place of RunLanguageServer in that build.

#include "lsp/Server.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unistd.h>

namespace
{
class CHandedInput : public CByteSource
{
public:
    void Add(const char* pData, std::size_t nSize)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (nSize == 0)
                m_bEnded = true;
            else
                m_Chunks.emplace_back(pData, nSize);
        }
        m_Wake.notify_one();
    }

    std::size_t Read(char* pBuffer, std::size_t nSize) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Wake.wait(lock, [this] { return !m_Chunks.empty() || m_bEnded; });
        if (m_Chunks.empty())
            return 0;
        std::string& strFront = m_Chunks.front();
        const std::size_t nCopy = std::min(nSize, strFront.size() - m_nFrontAt);
        std::memcpy(pBuffer, strFront.data() + m_nFrontAt, nCopy);
        m_nFrontAt += nCopy;
        if (m_nFrontAt == strFront.size())
        {
            m_Chunks.pop_front();
            m_nFrontAt = 0;
        }
        return nCopy;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::string> m_Chunks;
    std::size_t m_nFrontAt = 0;
    bool m_bEnded = false;
};

// Static: the reading thread may still use it while the process ends.
CHandedInput g_Input;

class CStandardOutput : public CByteSink
{
public:
    bool Write(const char* pData, std::size_t nSize) override
    {
        while (nSize > 0)
        {
            const ssize_t nWritten = ::write(1, pData, nSize);
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0)
                return false;
            pData += nWritten;
            nSize -= static_cast<std::size_t>(nWritten);
        }
        return true;
    }
};
} // namespace

// Bytes of standard input; none at its end. The launcher calls it on Node's
// thread and frees the bytes afterwards (they are copied).
extern "C" EMSCRIPTEN_KEEPALIVE void QuorvelLspInput(const char* pData, std::size_t nSize)
{
    g_Input.Add(pData, nSize);
}

int RunWasmLanguageServer(const std::string& strVersion)
{
    CStandardOutput output;
    CLspServer server(g_Input, output, strVersion);
    return server.Run();
}
