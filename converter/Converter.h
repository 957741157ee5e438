#pragma once
// Turns a text file of rows of binary or hexadecimal digits, one 16-bit word
// a row, into an object file. Bad rows are reported with their line and
// skipped; only a line that is too long ends a conversion early.

#include "assembler/OutputFile.h"
#include "reader/TextReader.h"

#include <memory>
#include <string>

class CConverter
{
public:
    CConverter() = default;
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    bool OpenInputFile(const std::string& strPath);
    // Rows in memory, which must outlive the conversion.
    void OpenInputBuffer(const char* pBytes, std::size_t nLength);
    // Checks the object file and makes its temporary file; the object file
    // itself is not touched until the conversion ends. It may not be the
    // source (strSource, when named), a folder, a device, a FIFO or a socket.
    bool OpenOutputFile(const std::string& strPath, const std::string& strSource = "");
    // Puts the object file in place with what was written to it (nothing,
    // when no conversion ran); false when that fails.
    bool CloseOutputFile();
    void SetBase(int nBase) { m_nBase = nBase; }

    // The number of errors reported, -1 when a read failed, -2 when a word
    // could not be written whole. Puts the object file in place when the
    // rows were read (errors or not), and leaves the old one as it was on a
    // failure. Without an object file the rows are only checked.
    int Convert();

    bool IsValidCharacter(char c) const;

    // Why the input could not be opened or read.
    const std::string& InputFailureReason() const { return m_Input.FailureReason(); }
    // Why the object file could not be opened or written.
    SFileFailure OutputFailure() const { return m_pOutputs ? m_pOutputs->Failure() : SFileFailure(); }

    // Characters a line may hold before its line end.
    static constexpr int kMaxLineLength = 1022;
    // The last address of memory; a row whose word would lie beyond it is
    // an error.
    static constexpr unsigned kLastAddress = 0xFFFF;

private:
    CTextReader m_Input;
    std::unique_ptr<COutputSet> m_pOutputs;
    // The object file while it is open.
    COutputFile* m_pOutput = nullptr;
    int m_nBase = 2;
};
