#pragma once
// The Assemble and Convert commands from the source path to the output
// files, shared by the editor and the command line. Each runs with the target
// as the active translating target and leaves its result in m_nErrors: an
// error count, -1 when the input could not be read, -2 when an output could
// not be written.

#include <cstddef>
#include <memory>
#include <string>

class CAssembler;
class CTranslateTarget;

int AssembleFile(CTranslateTarget& target, const std::string& strPath);
// nBase is 2 or 16.
int ConvertFile(CTranslateTarget& target, const std::string& strPath, int nBase);

// The same two commands over text in memory (the editor's unsaved text):
// every pass and every message, but no output file is written. The name
// stands for the text in the progress lines.
int CheckSource(CTranslateTarget& target, const std::string& strName, const char* pBytes,
                std::size_t nLength);
// CheckSource that hands over the assembler it ran, with its statements and
// labels as the passes left them, for those who ask what the text holds.
int CheckSource(CTranslateTarget& target, const std::string& strName, const char* pBytes,
                std::size_t nLength, std::unique_ptr<CAssembler>& pAssembler);
int CheckRows(CTranslateTarget& target, const std::string& strName, const char* pBytes,
              std::size_t nLength, int nBase);
