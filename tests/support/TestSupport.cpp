#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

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
    std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/quorvel-XXXXXX";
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
    while ((nRead = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        strOutput.append(buffer, nRead);
    const int nStatus = ::pclose(pPipe);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
