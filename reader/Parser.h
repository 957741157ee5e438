#pragma once
// The grammar of the assembly language: recognises the statements of one
// file, checks operand ranges and hands each statement to the assembler.

class CScanner;
struct ParseValue;

// Parses from the scanner's position to the end of the program: 0 when the
// program was recognised (with or without errors), 1 when the parse gave up
// at the end of input.
int ParseProgram(CScanner& scanner);

// Reports the format, filled with the value's number, over the value's
// token when the number lies outside nLow..nHigh.
bool CheckRange(CScanner& scanner, const ParseValue& value, int nLow, int nHigh, const char* pszFormat)
    __attribute__((format(printf, 5, 0)));
