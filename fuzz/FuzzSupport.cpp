#include "FuzzSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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

std::string g_strFolder;

void RemoveFolder()
{
    std::error_code error;
    if (!g_strFolder.empty())
        std::filesystem::remove_all(g_strFolder, error);
}
} // namespace

const std::string& ScratchFolder()
{
    if (g_strFolder.empty())
    {
        std::string strTemplate = ChooseParent() + "/quorvel-fuzz-XXXXXX";
        if (::mkdtemp(strTemplate.data()) == nullptr)
        {
            std::perror(strTemplate.c_str());
            std::abort();
        }
        g_strFolder = strTemplate;
        std::atexit(RemoveFolder);
    }
    return g_strFolder;
}

std::string WriteScratchFile(const char* pszName, const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = ScratchFolder() + "/" + pszName;
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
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
    __builtin_trap();
}
