// quorvel-cli stopped at random moments while it assembles a large program
// over the outputs of an earlier one: every output must be wholly the old
// one or wholly the new one. A stop it can catch (SIGTERM, SIGINT) also
// leaves none of its temporary files behind; kill -9 may leave one.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
const char* const kExtensions[] = {".obj", ".bin", ".hex", ".sym", ".lst"};

// A program of many words and labels, so that writing its outputs takes a
// while; nVersion makes versions whose five outputs all differ.
std::string LargeProgram(int nVersion)
{
    const std::string strLabel(1, static_cast<char>('A' + nVersion));
    std::string strSource = ".ORIG x0000\n";
    for (int i = 0; i < 60000; ++i)
        strSource += strLabel + std::to_string(i) + " ADD R" + std::to_string(nVersion) + ", R1, #1\n";
    return strSource + ".END\n";
}

struct SOutputs
{
    std::string bytes[5];
};

SOutputs ReadOutputs(const CTempDir& dir)
{
    SOutputs outputs;
    for (int i = 0; i < 5; ++i)
        outputs.bytes[i] = ReadFileBytes(dir.File(std::string("prog") + kExtensions[i]));
    return outputs;
}

void WriteOutputs(const CTempDir& dir, const SOutputs& outputs)
{
    for (int i = 0; i < 5; ++i)
        WriteFileBytes(dir.File(std::string("prog") + kExtensions[i]), outputs.bytes[i]);
}

pid_t StartAssembly(const std::string& strSource)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int fd = ::open("/dev/null", O_WRONLY);
        ::dup2(fd, 1);
        ::execl(QUORVEL_CLI, QUORVEL_CLI, "assemble", strSource.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The clean run's outputs and how long it takes.
std::chrono::microseconds Assemble(const std::string& strSource)
{
    const auto start = std::chrono::steady_clock::now();
    int nStatus = 0;
    ::waitpid(StartAssembly(strSource), &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

class StoppedRun : public testing::TestWithParam<int>
{
};

TEST_P(StoppedRun, LeavesEveryOutputWhollyOldOrWhollyNew)
{
    const int nSignal = GetParam();
    CTempDir dir;
    const std::string strSource = dir.File("prog.asm");
    WriteFileBytes(strSource, LargeProgram(2));
    Assemble(strSource);
    const SOutputs old = ReadOutputs(dir);
    WriteFileBytes(strSource, LargeProgram(3));
    const std::chrono::microseconds duration = Assemble(strSource);
    const SOutputs fresh = ReadOutputs(dir);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(old.bytes[i] != fresh.bytes[i]) << kExtensions[i];

    // Moments spread over the whole run, writing included, and a little past.
    std::mt19937 random(static_cast<unsigned>(nSignal));
    std::uniform_int_distribution<long long> moment(0, duration.count() * 5 / 4);
    int nStopped = 0;
    for (int nTrial = 0; nTrial < 20; ++nTrial)
    {
        WriteOutputs(dir, old);
        const pid_t pid = StartAssembly(strSource);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, nSignal);
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
        if (WIFSIGNALED(nStatus))
        {
            EXPECT_EQ(WTERMSIG(nStatus), nSignal);
            ++nStopped;
        }
        const SOutputs after = ReadOutputs(dir);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(after.bytes[i] == old.bytes[i] || after.bytes[i] == fresh.bytes[i])
                << kExtensions[i] << " is neither old nor new after a stop in trial " << nTrial << " ("
                << after.bytes[i].size() << " bytes)";
        if (nSignal != SIGKILL)
        {
            EXPECT_TRUE(HiddenFiles(dir.Path()).empty()) << "a temporary file was left in trial " << nTrial;
        }
        for (const std::string& strName : HiddenFiles(dir.Path()))
            ::unlink(dir.File(strName).c_str());
    }
    EXPECT_GT(nStopped, 0) << "no run was stopped before it ended";
}

INSTANTIATE_TEST_SUITE_P(, StoppedRun, testing::Values(SIGKILL, SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGKILL ? "Kill" : info.param == SIGTERM ? "Term" : "Int");
                         });
} // namespace
