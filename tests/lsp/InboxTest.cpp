#include "lsp/Inbox.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
std::string Framed(const std::string& strBody)
{
    return "Content-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

// Input that hands on its chunks one at a time, each once the test lets it
// go, then ends: the test decides what the reading thread has seen.
class CGatedSource : public CByteSource
{
public:
    explicit CGatedSource(std::vector<std::string> chunks) : m_Chunks(std::move(chunks)) {}

    std::size_t Read(char* pBuffer, std::size_t nSize) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_strLeft.empty())
        {
            m_Wake.wait(lock, [this] { return m_nLetGo > m_nNext || m_nNext == m_Chunks.size(); });
            if (m_nNext == m_Chunks.size())
                return 0;
            m_strLeft = m_Chunks[m_nNext++];
        }
        const std::size_t nCount = std::min(nSize, m_strLeft.size());
        std::memcpy(pBuffer, m_strLeft.data(), nCount);
        m_strLeft.erase(0, nCount);
        return nCount;
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nLetGo;
        m_Wake.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::vector<std::string> m_Chunks;
    std::size_t m_nNext = 0;
    std::size_t m_nLetGo = 0;
    std::string m_strLeft;
};
} // namespace

// A cancel read after the request has been taken from the queue, but
// before its answer begins, still stops it.
TEST(InboxTest, CancelReadBetweenTakingARequestAndBeginningItStopsIt)
{
    // The reading thread may outlive the test's scope: its input lives on.
    static CGatedSource source(
        {Framed(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/semanticTokens/full","params":{}})"),
         Framed(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":7}})")});
    CLspInbox inbox;
    inbox.Start(source);
    source.LetGo();
    SReadResult item;
    ASSERT_TRUE(inbox.Next(item));
    ASSERT_EQ(item.m_Message["id"], 7);
    source.LetGo();
    // The end of the input comes after the cancel: once it is seen, the
    // cancel has been read.
    SReadResult end;
    EXPECT_FALSE(inbox.Next(end));
    inbox.BeginRequest(7, std::string());
    EXPECT_EQ(inbox.StopCode()->load(), kRequestCancelled);
    inbox.EndRequest();
    EXPECT_EQ(inbox.StopCode()->load(), 0);
}
