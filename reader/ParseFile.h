#pragma once
// Pass 1 of an assembly: reads one source file and hands every label and
// statement to the running assembler, every error to the message sink.

#include <cstddef>
#include <string>

// True when the file was opened and read, whatever errors its source holds;
// false when it could not be opened or a read failed part way, with the
// reason in *pstrReason when one is given.
bool ParseFile(const std::string& strPath, std::string* pstrReason = nullptr);

// The same over source text in memory (the editor's text, unsaved): true
// unless a token was too long to read.
bool ParseBuffer(const char* pBytes, std::size_t nLength, std::string* pstrReason = nullptr);
