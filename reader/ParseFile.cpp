#include "ParseFile.h"

#include "Parser.h"
#include "Scanner.h"
#include "TextReader.h"

bool ParseFile(const std::string& strPath)
{
    CTextReader reader;
    if (!reader.Open(strPath))
        return false;
    CScanner scanner;
    scanner.BeginScan(reader);
    ParseProgram(scanner);
    scanner.EndScan();
    // The parser stops at .END, so nothing after it can fail a read.
    const bool bFailed = reader.Failed() || scanner.TokenTooLong();
    reader.Close();
    return !bFailed;
}
