#pragma once
// Stops a long piece of work between two of its steps: a newer edit made
// its answer stale, or the client cancelled the request. The code is the
// error to answer with, 0 while the work may go on; another thread sets it.

#include <atomic>

struct SStopped
{
    int nCode;
};

class CStopToken
{
public:
    CStopToken() = default;
    explicit CStopToken(const std::atomic<int>* pCode) : m_pCode(pCode) {}

    // Throws SStopped once the work is to stop.
    void Check() const
    {
        if (m_pCode != nullptr)
            if (const int nCode = m_pCode->load(std::memory_order_relaxed))
                throw SStopped{nCode};
    }

private:
    const std::atomic<int>* m_pCode = nullptr;
};
