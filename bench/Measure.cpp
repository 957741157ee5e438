// bench-measure: runs commands several times with their output thrown away
// and prints one line for each, "MEDIAN_MS PEAK_RSS_KB STATUS": the median
// wall time of its runs in milliseconds, the largest resident set of any of
// them in kilobytes (ru_maxrss of wait4), and the exit status of the last.
//
//     bench-measure RUNS COMMAND [ARGUMENT...] [-- COMMAND [ARGUMENT...]]...
//
// The runs of several commands take turns, so that a command and the floor
// it is compared with see the same load on the machine. One untimed round
// comes first, so that every timed run finds its input in the page cache.

#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
struct SRun
{
    double dMilliseconds;
    long nPeakKilobytes;
    int nStatus;
};

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

SRun RunOnce(char** ppszCommand)
{
    const double dStart = Now();
    const pid_t pid = fork();
    if (pid < 0)
    {
        std::perror("bench-measure: fork");
        std::exit(2);
    }
    if (pid == 0)
    {
        const int nNull = open("/dev/null", O_WRONLY);
        dup2(nNull, STDOUT_FILENO);
        dup2(nNull, STDERR_FILENO);
        execvp(ppszCommand[0], ppszCommand);
        _exit(127);
    }
    int nWaitStatus = 0;
    rusage usage{};
    if (wait4(pid, &nWaitStatus, 0, &usage) != pid)
    {
        std::perror("bench-measure: wait4");
        std::exit(2);
    }
    const double dEnd = Now();
    const int nStatus = WIFEXITED(nWaitStatus) ? WEXITSTATUS(nWaitStatus)
                                               : 128 + WTERMSIG(nWaitStatus);
    // Linux gives ru_maxrss in kilobytes.
    return {dEnd - dStart, usage.ru_maxrss, nStatus};
}
} // namespace

struct SCommand
{
    std::vector<char*> arguments; // null-terminated for execvp
    std::vector<double> times;
    long nPeakKilobytes = 0;
    int nStatus = 0;
};

int main(int argc, char** argv)
{
    const int nRuns = argc >= 3 ? std::atoi(argv[1]) : 0;
    if (nRuns < 1)
    {
        std::fprintf(stderr, "Usage: bench-measure RUNS COMMAND [ARGUMENT...] [-- COMMAND [ARGUMENT...]]...\n");
        return 64;
    }
    std::vector<SCommand> commands(1);
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--") == 0)
            commands.emplace_back();
        else
            commands.back().arguments.push_back(argv[i]);
    }
    for (SCommand& command : commands)
    {
        if (command.arguments.empty())
        {
            std::fprintf(stderr, "bench-measure: an empty command\n");
            return 64;
        }
        command.arguments.push_back(nullptr);
    }

    for (int nRound = 0; nRound <= nRuns; ++nRound)
        for (SCommand& command : commands)
        {
            const SRun run = RunOnce(command.arguments.data());
            if (nRound > 0)
                command.times.push_back(run.dMilliseconds);
            command.nPeakKilobytes = std::max(command.nPeakKilobytes, run.nPeakKilobytes);
            command.nStatus = run.nStatus;
        }
    for (SCommand& command : commands)
    {
        // For an even count the upper middle; the script asks for odd counts.
        std::vector<double>& times = command.times;
        std::nth_element(times.begin(), times.begin() + nRuns / 2, times.end());
        std::printf("%.2f %ld %d\n", times[nRuns / 2], command.nPeakKilobytes, command.nStatus);
    }
    return 0;
}
