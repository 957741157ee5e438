#pragma once
// The value record shared by the scanner's tokens and the grammar's symbols.
// It stays small because the parser copies it on every shift and reduction;
// texts live in the scanner's text slots and are referred to here.

#include "sink/MessageSink.h"

#include <cstddef>

// A label or string text of at most 255 characters. nFullLength counts
// every character the source held, so that an overlong text is noticed.
struct CTokenText
{
    static constexpr std::size_t kMaxLength = 255;
    std::size_t nLength = 0;
    std::size_t nFullLength = 0;
    char szText[kMaxLength + 1] = {};
};

struct ParseValue
{
    int number = 0;     // NUMBER, REGISTER, the BR mask; single-number symbols
    int kind = 0;       // statement kind: the opcode's or directive's token code
    int operand1 = 0;
    int operand2 = 0;
    int operand3 = 0;
    int operand4 = 0;   // also register_or_imm5's flag: 1 for an immediate value
    const CTokenText* text = nullptr; // null: empty
    SSourceSpan span;   // a token's place, which its symbol keeps for the checks
    int firstLine = 0;  // a statement's: the line of its opcode or directive
};
