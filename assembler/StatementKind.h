#pragma once
// Statement kinds: the token codes of the opcodes and directives, which the
// reader hands on unchanged. NOP, RET and the trap aliases arrive as BR, JMP
// and TRAP.

enum EStatementKind : int
{
    KIND_ADD = 260,
    KIND_AND = 261,
    KIND_BR = 262,
    KIND_JSR = 264,
    KIND_JMP = 265,
    KIND_JSRR = 266,
    KIND_LD = 268,
    KIND_LDI = 269,
    KIND_LDR = 270,
    KIND_LEA = 271,
    KIND_NOT = 272,
    KIND_RTI = 274,
    KIND_ST = 275,
    KIND_STI = 276,
    KIND_STR = 277,
    KIND_TRAP = 278,
    KIND_ORIG = 285,
    KIND_FILL = 287,
    KIND_BLKW = 288,
    KIND_STRINGZ = 289,
};
