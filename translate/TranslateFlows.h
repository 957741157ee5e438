#pragma once
// The Assemble and Convert commands from the source path to the output
// files, shared by the editor and the command line. Each runs with the target
// as the active translating target and leaves its result in m_nErrors: an
// error count, -1 when the input could not be read, -2 when an output could
// not be written.

#include <string>

class CTranslateTarget;

int AssembleFile(CTranslateTarget& target, const std::string& strPath);
// nBase is 2 or 16.
int ConvertFile(CTranslateTarget& target, const std::string& strPath, int nBase);
