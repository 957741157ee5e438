/*
 * Turns one line of source text into classed tokens with their places, by running the assembler's
 * own scanner over the line in memory. ScanLine feeds a CTextReader to a CScanner, sorts each
 * token code through ClassOf and DirectiveOf, and adds a comment last, since the scanner gives it
 * only as a start offset. Reader and scanner are local, so no state passes from one line to the
 * next.
 */
#include "LineScanner.h"

#include "Scanner.h"
#include "TextReader.h"

// Defined before Grammar.h so that the generated header uses ParseValue and declares no value type
// of its own.
#define YYSTYPE ParseValue
#define YYSTYPE_IS_DECLARED 1
#include "Grammar.h"

#include <cstring>
#include <new>

namespace
{
ETokenClass ClassOf(int nToken)
{
    switch (nToken)
    {
    case ADD: case AND: case BR: case NOP: case JSR: case JMP: case JSRR: case LD: case LDI:
    case LDR: case LEA: case NOT: case RET: case RTI: case ST: case STI: case STR: case TRAP:
        return ETokenClass::opcode;
    case GETC: case OUT: case PUTS: case IN: case PUTSP: case HALT:
        return ETokenClass::trapAlias;
    case ORIG: case END: case FILL: case BLKW: case STRINGZ:
        return ETokenClass::directive;
    case REGISTER: return ETokenClass::registerName;
    case NUMBER: return ETokenClass::number;
    case STRING: return ETokenClass::string;
    case LABEL: return ETokenClass::label;
    case ',': return ETokenClass::punctuation;
    default: break;
    }
    return ETokenClass::bad;
}

EDirective DirectiveOf(int nToken)
{
    switch (nToken)
    {
    case ORIG: return EDirective::orig;
    case END: return EDirective::end;
    case FILL: return EDirective::fill;
    case BLKW: return EDirective::blkw;
    case STRINGZ: return EDirective::stringz;
    default: return EDirective::none;
    }
}
} // namespace

void ScanLine(const char* pLine, std::size_t nLength, std::vector<SLineToken>& tokens)
{
    tokens.clear();
    // A line end inside the text would carry the scan on to a next line.
    if (const void* pFeed = std::memchr(pLine, '\n', nLength))
        nLength = static_cast<std::size_t>(static_cast<const char*>(pFeed) - pLine);
    CTextReader reader;
    reader.OpenBuffer(pLine, nLength);
    CScanner scanner;
    scanner.BeginScan(reader);
    try
    {
        ParseValue value;
        while (const int nToken = scanner.NextToken(value))
        {
            const std::size_t nMatched = scanner.TokenLength();
            const ETokenClass eClass = ClassOf(nToken);
            const bool bNumbered = eClass == ETokenClass::number || eClass == ETokenClass::registerName;
            // Offset() is already past the token, so its length is taken off: in "ADD R1" the
            // register ends at 6, is 2 long and starts at 4.
            tokens.push_back({eClass, scanner.Offset() - nMatched, nMatched, bNumbered ? value.number : 0,
                              DirectiveOf(nToken)});
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    // Without a comment CommentStart() is the largest size_t, so the test fails.
    if (scanner.CommentStart() < nLength)
        tokens.push_back({ETokenClass::comment, scanner.CommentStart(), nLength - scanner.CommentStart()});
    scanner.EndScan();
}
