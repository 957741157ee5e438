#include "ParseFile.h"

#include "Parser.h"
#include "Scanner.h"
#include "TextReader.h"

#include <new>

namespace
{
bool ParseReader(CTextReader& reader)
{
    CScanner scanner;
    scanner.BeginScan(reader);
    bool bOutOfMemory = false;
    try
    {
        ParseProgram(scanner);
    }
    catch (const std::bad_alloc&)
    {
        bOutOfMemory = true;
    }
    scanner.EndScan();
    // The parser stops at .END, so nothing after it can fail a read.
    const bool bFailed = bOutOfMemory || reader.Failed() || scanner.TokenTooLong();
    reader.Close();
    return !bFailed;
}
} // namespace

bool ParseFile(const std::string& strPath)
{
    CTextReader reader;
    if (!reader.Open(strPath))
        return false;
    return ParseReader(reader);
}

bool ParseBuffer(const char* pBytes, std::size_t nLength)
{
    CTextReader reader;
    reader.OpenBuffer(pBytes, nLength);
    return ParseReader(reader);
}
