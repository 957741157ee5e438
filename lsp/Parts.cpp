/*
 * Runs numbered jobs on several threads and returns once all have finished. Threads, the caller's
 * included, draw the next number from a shared counter, so a slow part holds up only its own
 * thread.
 */
#include "Parts.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

void RunParts(std::size_t nParts, const std::function<void(std::size_t)>& run)
{
    // One slot for each part, so threads never write to the same one.
    std::vector<std::exception_ptr> failures(nParts);
    std::atomic<std::size_t> nNext{0};
    auto work = [&] {
        for (std::size_t nPart; (nPart = nNext++) < nParts;)
        {
            try
            {
                run(nPart);
            }
            catch (...)
            {
                failures[nPart] = std::current_exception();
            }
        }
    };
    // hardware_concurrency may return 0, hence the minimum of 1.
    const std::size_t nThreads = std::min<std::size_t>(
        nParts, std::max<std::size_t>(1, std::min<std::size_t>(8, std::thread::hardware_concurrency())));
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < nThreads; ++i)
    {
        try
        {
            workers.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            break; // no more threads to be had: the rest is done here
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
    // Rethrown only after joining; the lowest-numbered failure wins.
    for (const std::exception_ptr& pFailure : failures)
        if (pFailure)
            std::rethrow_exception(pFailure);
}
