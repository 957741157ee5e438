/*
 * Gives each fuzzing process its own folder for input and output files, and a way to stop with a
 * message when a check fails. The folder is made when its path is first asked for, then reused
 * until normal exit removes it. Failing to create the folder or write a file aborts the process.
 */
#include "FuzzSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string ChooseParent()
{
    const char* pszChosen = std::getenv("QUORVEL_FUZZ_TMPDIR");
    if (pszChosen != nullptr && *pszChosen != '\0')
        return pszChosen;
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* pszTemp = std::getenv("TMPDIR");
    return pszTemp != nullptr && *pszTemp != '\0' ? pszTemp : "/tmp";
}

const char kFolderPrefix[] = "quorvel-fuzz-";

std::string g_strFolder;

void RemoveFolder()
{
    // The error_code overload reports failure without throwing, which matters in an exit handler.
    std::error_code error;
    if (!g_strFolder.empty())
        std::filesystem::remove_all(g_strFolder, error);
}

// A crash ends a process without its exit handlers, leaving its folder
// behind: each new process removes the folders of processes that are gone.
void RemoveStaleFolders(const std::string& strParent)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(strParent, error))
    {
        const std::string strName = entry.path().filename().string();
        if (strName.compare(0, sizeof kFolderPrefix - 1, kFolderPrefix) != 0)
            continue;
        const std::string strPid = strName.substr(sizeof kFolderPrefix - 1);
        // Only a name ending in a plain process number qualifies: "quorvel-fuzz-12a" is left
        // alone.
        if (strPid.empty() || strPid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long nPid = std::strtol(strPid.c_str(), nullptr, 10);
        // Signal 0 only tests whether the process exists. ESRCH means it is gone; EPERM means it
        // lives under another user, so its folder stays.
        if (nPid > 0 && ::kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}
} // namespace

const std::string& ScratchFolder()
{
    if (g_strFolder.empty())
    {
        const std::string strParent = ChooseParent();
        RemoveStaleFolders(strParent);
        const std::string strFolder = strParent + "/" + kFolderPrefix + std::to_string(::getpid());
        std::error_code error;
        // A folder left by an earlier process with this same number survives the sweep above,
        // because that number is now alive, and mkdir would fail on it.
        std::filesystem::remove_all(strFolder, error);
        if (::mkdir(strFolder.c_str(), 0700) != 0)
        {
            std::perror(strFolder.c_str());
            std::abort();
        }
        g_strFolder = strFolder;
        std::atexit(RemoveFolder);
    }
    return g_strFolder;
}

std::string WriteScratchFile(const char* pszName, const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = ScratchFolder() + "/" + pszName;
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    // Buffered bytes may reach the file only in fclose, so its result counts as part of the write.
    if (pFile == nullptr || (nSize != 0 && std::fwrite(pData, 1, nSize, pFile) != nSize) ||
        std::fclose(pFile) != 0)
    {
        std::perror(strPath.c_str());
        std::abort();
    }
    return strPath;
}

std::string ReadScratchFile(const char* pszName)
{
    const std::string strPath = ScratchFolder() + "/" + pszName;
    std::string strBytes;
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    // A file that cannot be opened reads as empty, so callers cannot tell it from an empty one.
    if (pFile == nullptr)
        return strBytes;
    char buffer[8192];
    std::size_t nRead;
    while ((nRead = std::fread(buffer, 1, sizeof buffer, pFile)) != 0)
        strBytes.append(buffer, nRead);
    std::fclose(pFile);
    return strBytes;
}

void FuzzFailure(const char* pszFormat, ...)
{
    std::fputs("==== fuzz check failed: ", stderr);
    va_list args;
    va_start(args, pszFormat);
    std::vfprintf(stderr, pszFormat, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // The trap raises a signal, so the fuzzer sees a crash for this input.
    __builtin_trap();
}
