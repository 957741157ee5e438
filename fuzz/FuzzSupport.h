#pragma once
// Shared by the fuzz targets: a scratch folder of this process's own, where
// each input becomes a file for the translate flows to read and where their
// outputs go, and translate targets that discard or record messages.

#include "sink/MessageSink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The folder, quorvel-fuzz-PID, is made on first use under
// $QUORVEL_FUZZ_TMPDIR, else /dev/shm when it exists (no disk traffic), else
// $TMPDIR or /tmp. It goes with its contents when the process exits normally,
// or after a crash when the next process makes its own.
const std::string& ScratchFolder();

// Writes the bytes to NAME in the scratch folder, replacing the last input,
// and returns the file's path. A failed write stops the process: a fuzz run
// on inputs that never reached the flow would prove nothing.
std::string WriteScratchFile(const char* pszName, const std::uint8_t* pData, std::size_t nSize);

// The bytes of NAME in the scratch folder; empty when it does not exist.
std::string ReadScratchFile(const char* pszName);

// Stops the run as a crash, with a note on standard error saying which
// promise was broken; libFuzzer then saves the input.
[[noreturn]] void FuzzFailure(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

class CDiscardingTarget : public CTranslateTarget
{
protected:
    void AppendMessage(int, const std::string&) override {}
};

class CRecordingTarget : public CTranslateTarget
{
public:
    std::vector<std::pair<int, std::string>> m_Messages;

protected:
    void AppendMessage(int nLine, const std::string& strText) override
    {
        m_Messages.emplace_back(nLine, strText);
    }
};
