#pragma once
// Turns a text file of rows of binary or hexadecimal digits, one 16-bit word
// a row, into an object file. Bad rows are reported with their line and
// skipped; only a line that is too long ends a conversion early.

#include "assembler/OutputFile.h"
#include "reader/TextReader.h"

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
    bool OpenOutputFile(const std::string& strPath);
    void SetBase(int nBase) { m_nBase = nBase; }

    // The number of errors reported, -1 when a read failed, -2 when a word
    // could not be written whole. Closes the object file when done. Without
    // an object file the rows are only checked.
    int Convert();

    bool IsValidCharacter(char c) const;

    // Characters a line may hold before its line end.
    static constexpr int kMaxLineLength = 1022;

private:
    CTextReader m_Input;
    COutputFile m_Output;
    int m_nBase = 2;
    bool m_bOutputOpen = false;
};
