#pragma once
// The instruction set and the directives as the help page states them: one
// row per row of its tables, in the same order and with the same words, so
// that an editor's hover says what the help page says. A test reads the help
// page and compares it with these rows.

#include <cstddef>
#include <string_view>
#include <vector>

enum class EHelpTable
{
    instructions, // names, operands, encoding, example, effect
    directives,   // names, operands, meaning
    trapAliases,  // names, the TRAP it stands for, its word, the routine
};

struct SInstructionHelp
{
    EHelpTable eTable;
    // The first cell: one name, or several ("BR, BRn, ...", "OUT or PUTC").
    const char* pszNames;
    // Instructions and directives: the operands; trap aliases: "TRAP x20".
    const char* pszOperands;
    // Instructions: the fields from bit 15 to bit 0; trap aliases: the word;
    // directives: empty.
    const char* pszEncoding;
    // Instructions only: an example with its word; empty otherwise.
    const char* pszExample;
    // What it does: effect, meaning or routine.
    const char* pszMeaning;
};

// All rows, the instructions first, then the directives, then the trap aliases.
const SInstructionHelp* InstructionHelpRows(std::size_t& nCount);

// The names a row covers, as written in its first cell.
std::vector<std::string_view> NamesOf(const SInstructionHelp& row);

// The rows that name the word, in any letter case (ADD has two: its register
// and its immediate form); none for a word that is no mnemonic.
std::vector<const SInstructionHelp*> FindInstructionHelp(std::string_view word);
