#pragma once
// The tokens of one source line as the assembler reads them, with their
// places in the line: what the editor colours is what the scanner sees.

#include <cstddef>
#include <vector>

enum class ETokenClass
{
    opcode,
    trapAlias,
    directive,
    registerName,
    number,
    string,
    label,
    punctuation,    // the comma between operands
    comment,        // from ";" or "//" to the end of the line
    bad,            // a word or character the scanner rejects
};

// The directives, told apart for those who show what a statement is.
enum class EDirective
{
    none,
    orig,
    end,
    fill,
    blkw,
    stringz,
};

struct SLineToken
{
    ETokenClass eClass;
    std::size_t nStart;
    std::size_t nLength;
    // The value the scanner gives a number (a register's number too).
    int nValue = 0;
    EDirective eDirective = EDirective::none;
};

// The line is given without its line end; tokens come in order and never
// overlap. A token too long for the scanner ends the list there.
void ScanLine(const char* pLine, std::size_t nLength, std::vector<SLineToken>& tokens);
