#pragma once
// Helpers shared by the tests: a translate target that records what it is
// told, temporary folders, and whole-file reads and writes.

#include "sink/MessageSink.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Records every message as the message list would hold it: text and line.
class CRecordingTarget : public CTranslateTarget
{
public:
    std::vector<std::pair<int, std::string>> m_Messages;

    // The texts alone, in order.
    std::vector<std::string> Texts() const;

protected:
    void AppendMessage(int nLine, const std::string& strText) override
    {
        m_Messages.emplace_back(nLine, strText);
    }
};

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Path of a file inside the folder.
    std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

// The file's bytes; an empty string when it cannot be read.
std::string ReadFileBytes(const std::string& strPath);
bool FileExists(const std::string& strPath);
void WriteFileBytes(const std::string& strPath, const std::string& strBytes);

// Runs a shell command; returns its exit status and puts its standard
// output (and, when asked, its standard error) into strOutput.
int RunCommand(const std::string& strCommand, std::string& strOutput);

// What a child process may be made to do before it runs a test's body.
struct SChildLimits
{
    // Bytes any file may grow to (RLIMIT_FSIZE); 0: no limit. SIGXFSZ is
    // ignored, so a write past it fails with EFBIG.
    unsigned long long nFileSizeLimit = 0;
    // Run as the unprivileged user nobody when started as root, so that
    // file permissions hold; a child of another user runs as that user.
    bool bUnprivileged = false;
};

// Runs body in a child process under the limits and a time limit of 60
// seconds, and returns what it returned (0-255); -1 when the child was
// ended by a signal (the time limit included) or could not be started.
// Whatever body changes in memory is lost: it reports through its result
// and through files.
int RunInChild(const SChildLimits& limits, const std::function<int()>& body);

// The names in a folder that start with a dot, other than . and .. (the
// temporary files a writer may have left).
std::vector<std::string> HiddenFiles(const std::string& strFolder);
