/*
 * Runs the parser over a file or a buffer and tells whether the input could be read as far as the
 * parse went. ParseFile and ParseBuffer differ only in how they open the CTextReader; ParseReader
 * then parses, picks the failure reason and closes the reader.
 */
#include "ParseFile.h"

#include "Parser.h"
#include "Scanner.h"
#include "TextReader.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace
{
bool ParseReader(CTextReader& reader, std::string* pstrReason)
{
    CScanner scanner;
    scanner.BeginScan(reader);
    bool bOutOfMemory = false;
    try
    {
        // The result is dropped: errors in the source do not count as a failed read.
        ParseProgram(scanner);
    }
    catch (const std::bad_alloc&)
    {
        // Caught here so that EndScan() and Close() still run.
        bOutOfMemory = true;
    }
    scanner.EndScan();
    // The parser stops at .END, so nothing after it can fail a read.
    const bool bFailed = bOutOfMemory || reader.Failed() || scanner.TokenTooLong();
    if (bFailed && pstrReason != nullptr)
    {
        if (bOutOfMemory)
            *pstrReason = std::strerror(ENOMEM);
        else if (reader.Failed())
            *pstrReason = reader.FailureReason();
        else
            *pstrReason = "a word of the source is too long to read";
    }
    reader.Close();
    return !bFailed;
}
} // namespace

bool ParseFile(const std::string& strPath, std::string* pstrReason)
{
    CTextReader reader;
    if (!reader.Open(strPath))
    {
        if (pstrReason != nullptr)
            *pstrReason = reader.FailureReason();
        return false;
    }
    return ParseReader(reader, pstrReason);
}

bool ParseBuffer(const char* pBytes, std::size_t nLength, std::string* pstrReason)
{
    CTextReader reader;
    reader.OpenBuffer(pBytes, nLength);
    return ParseReader(reader, pstrReason);
}
