/*
 * Gives the tests their file and process plumbing: temporary folders, whole-file reads and writes,
 * shell commands and forked children. A folder or file that cannot be written is reported as a
 * googletest failure and the test goes on, while a failed read just gives empty bytes. RunCommand
 * and RunInChild both reduce a wait status to an exit code, with -1 for an end that was not a
 * normal exit.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::vector<std::string> CRecordingTarget::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& message : m_Messages)
        texts.push_back(message.second);
    return texts;
}

CTempDir::CTempDir()
{
    const char* pszBase = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/quorvel-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable copy that ends with a null.
    std::vector<char> name(strTemplate.begin(), strTemplate.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        ADD_FAILURE() << "cannot create a temporary folder";
    m_strPath = name.data();
}

CTempDir::~CTempDir()
{
    // Tests may leave read-only folders behind; make them writable first.
    const std::string strCommand = "chmod -R u+rwx '" + m_strPath + "' 2>/dev/null; rm -rf '" + m_strPath + "'";
    if (std::system(strCommand.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", m_strPath.c_str());
}

std::string ReadFileBytes(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& strPath)
{
    struct stat info;
    return ::stat(strPath.c_str(), &info) == 0;
}

void WriteFileBytes(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
    if (!file)
        ADD_FAILURE() << "cannot write " << strPath;
}

int RunCommand(const std::string& strCommand, std::string& strOutput)
{
    strOutput.clear();
    std::FILE* pPipe = ::popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return -1;
    char buffer[65536];
    std::size_t nRead;
    // Reads to the end before pclose: a command with more output than the pipe holds would
    // otherwise block or be cut short.
    while ((nRead = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        strOutput.append(buffer, nRead);
    const int nStatus = ::pclose(pPipe);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

int RunInChild(const SChildLimits& limits, const std::function<int()>& body)
{
    // Text still in the stdio buffers would be copied into the child by fork and come out twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        ::alarm(60);
        if (limits.bUnprivileged && ::geteuid() == 0)
        {
            const gid_t nobodyGroup = 65534;
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(65534) != 0)
                ::_exit(254);
        }
        if (limits.nFileSizeLimit != 0)
        {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {static_cast<rlim_t>(limits.nFileSizeLimit),
                                  static_cast<rlim_t>(limits.nFileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(253);
        }
        const int nResult = body();
        // _exit skips the flushing that exit does, so the body's buffered output has to go out
        // here. Only the low eight bits of the result survive: 256 comes back as 0.
        std::fflush(nullptr);
        ::_exit(nResult & 0xFF);
    }
    int nStatus = 0;
    // A signal to the parent can interrupt the wait; the child is still there, so wait again.
    while (::waitpid(pid, &nStatus, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::vector<std::string> HiddenFiles(const std::string& strFolder)
{
    std::vector<std::string> names;
    if (DIR* pFolder = ::opendir(strFolder.c_str()))
    {
        while (const dirent* pEntry = ::readdir(pFolder))
        {
            const std::string strName = pEntry->d_name;
            if (strName[0] == '.' && strName != "." && strName != "..")
                names.push_back(strName);
        }
        ::closedir(pFolder);
    }
    return names;
}
