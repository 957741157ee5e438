// The language server of the WebAssembly build, run under Node with
// threads. Standard input cannot be read the native way there: a blocking
// read would stop Node's own thread, which carries every other thread's
// writes, so that an answer would wait for the client's next message. The
// launcher (quorvel-lsp.js) reads standard input itself and puts the bytes
// in a ring in the module's memory; the server's reading thread waits for
// them here. cli/main.cpp calls this in place of RunLanguageServer in that build.

#include "lsp/Server.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Bytes of standard input, written by the launcher on Node's thread and read
// by the server's reading thread: a ring of which each side moves only its
// own count. Node's thread never waits for a lock here: a thread of the
// module holding one may itself wait for Node's thread (its writes, the
// memory's growth), and neither would go on.
struct SInputRing
{
    static constexpr std::uint32_t kSize = 1u << 20; // a power of two
    std::atomic<std::uint32_t> nWritten{0};          // bytes ever written
    std::atomic<std::uint32_t> nRead{0};             // bytes ever read
    std::atomic<std::uint32_t> nEnded{0};            // 1 at the input's end
    std::uint32_t nCapacity = kSize;
    char data[kSize];
};
static_assert(sizeof(std::atomic<std::uint32_t>) == 4, "the launcher reads the counts as 32-bit words");

SInputRing g_Ring;

class CRingInput : public CByteSource
{
public:
    std::size_t Read(char* pBuffer, std::size_t nSize) override
    {
        for (;;)
        {
            const std::uint32_t nWritten = g_Ring.nWritten.load();
            const std::uint32_t nRead = g_Ring.nRead.load();
            if (nWritten != nRead)
            {
                std::size_t nCopy = std::min<std::size_t>(nSize, nWritten - nRead);
                const std::uint32_t nAt = nRead % SInputRing::kSize;
                nCopy = std::min<std::size_t>(nCopy, SInputRing::kSize - nAt);
                std::memcpy(pBuffer, g_Ring.data + nAt, nCopy);
                g_Ring.nRead.store(nRead + static_cast<std::uint32_t>(nCopy));
                return nCopy;
            }
            // The end counts once every byte written before it is read.
            if (g_Ring.nEnded.load() != 0 && g_Ring.nWritten.load() == nRead)
                return 0;
            emscripten_futex_wait(&g_Ring.nWritten, nWritten, 1000);
        }
    }
};

// Static: the reading thread may still use it while the process ends.
CRingInput g_Input;

} // namespace

// The input ring, for the launcher: the counts written, read and the end
// as 32-bit words, then the capacity, then the bytes.
extern "C" EMSCRIPTEN_KEEPALIVE SInputRing* QuorvelLspInputRing()
{
    return &g_Ring;
}

int RunWasmLanguageServer(const std::string& strVersion)
{
    CStandardOutput output;
    CLspServer server(g_Input, output, strVersion);
    return server.Run();
}
