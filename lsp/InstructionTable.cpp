/*
 * Keeps the help texts for instructions, directives and trap aliases in one constant table and
 * finds the rows that belong to a word. A search splits the first cell of each row with NamesOf
 * and compares the pieces through SameWord, without regard to letter case. The results are
 * pointers and views into static data, so they stay valid while the program runs and nobody has to
 * free them.
 */
#include "InstructionTable.h"

#include <cctype>

namespace
{
// The first column of a row; it tells InstructionHover which of the other columns to show and how
// to join them.
constexpr EHelpTable I = EHelpTable::instructions;
constexpr EHelpTable D = EHelpTable::directives;
constexpr EHelpTable T = EHelpTable::trapAliases;

// The columns follow the field order of SInstructionHelp. Five of them are plain strings, so the
// compiler does not notice two that are swapped. Unused columns hold "" and not null, because the
// texts are appended to strings. In an encoding, the bracketed numbers are field widths and must
// add up to 16 with the written bits: the first row has 4 + 3 + 3 + 1 + 2 + 3.
const SInstructionHelp kRows[] = {
    {I, "ADD", "DR, SR1, SR2", "0001 DR[3] SR1[3] 0 00 SR2[3]", "ADD R1, R2, R3 = x1283",
     "DR = SR1 + SR2; sets N Z P"},
    {I, "ADD", "DR, SR1, imm5", "0001 DR[3] SR1[3] 1 imm5[5]", "ADD R1, R2, #-1 = x12BF",
     "DR = SR1 + imm5; sets N Z P"},
    {I, "AND", "DR, SR1, SR2", "0101 DR[3] SR1[3] 0 00 SR2[3]", "AND R4, R5, R6 = x5946",
     "DR = SR1 AND SR2; sets N Z P"},
    {I, "AND", "DR, SR1, imm5", "0101 DR[3] SR1[3] 1 imm5[5]", "AND R0, R0, #0 = x5020",
     "DR = SR1 AND imm5; sets N Z P"},
    {I, "BR, BRn, BRz, BRp, BRnz, BRnp, BRzp, BRnzp", "label or PCoffset9",
     "0000 n z p PCoffset9[9]", "BRz #-3 = x05FD",
     "branch if one of the chosen condition codes is set (see below); BR alone is the same "
     "as BRnzp (always)"},
    {I, "NOP", "(none)", "0000 000 000000000", "NOP = x0000",
     "does nothing (a branch on no condition)"},
    {I, "JMP", "BaseR", "1100 000 BaseR[3] 000000", "JMP R3 = xC0C0", "PC = BaseR"},
    {I, "RET", "(none)", "1100 000 111 000000", "RET = xC1C0", "PC = R7 (the same as JMP R7)"},
    {I, "JSR", "label or PCoffset11", "0100 1 PCoffset11[11]", "JSR #16 = x4810",
     "R7 = PC; PC = PC + offset"},
    {I, "JSRR", "BaseR", "0100 0 00 BaseR[3] 000000", "JSRR R3 = x40C0", "R7 = PC; PC = BaseR"},
    {I, "LD", "DR, label or PCoffset9", "0010 DR[3] PCoffset9[9]", "LD R0, #16 = x2010",
     "DR = memory[PC + offset]; sets N Z P"},
    {I, "LDI", "DR, label or PCoffset9", "1010 DR[3] PCoffset9[9]", "LDI R1, #15 = xA20F",
     "DR = memory[memory[PC + offset]]; sets N Z P"},
    {I, "LDR", "DR, BaseR, offset6", "0110 DR[3] BaseR[3] offset6[6]", "LDR R1, R2, #-1 = x62BF",
     "DR = memory[BaseR + offset6]; sets N Z P"},
    {I, "LEA", "DR, label or PCoffset9", "1110 DR[3] PCoffset9[9]", "LEA R0, #2 = xE002",
     "DR = PC + offset (an address); leaves N Z P as they are"},
    {I, "NOT", "DR, SR", "1001 DR[3] SR[3] 111111", "NOT R1, R2 = x92BF",
     "DR = NOT SR; sets N Z P"},
    {I, "RTI", "(none)", "1000 000000000000", "RTI = x8000", "return from interrupt"},
    {I, "ST", "SR, label or PCoffset9", "0011 SR[3] PCoffset9[9]", "ST R0, #12 = x300C",
     "memory[PC + offset] = SR"},
    {I, "STI", "SR, label or PCoffset9", "1011 SR[3] PCoffset9[9]", "STI R0, #11 = xB00B",
     "memory[memory[PC + offset]] = SR"},
    {I, "STR", "SR, BaseR, offset6", "0111 SR[3] BaseR[3] offset6[6]", "STR R3, R4, #31 = x771F",
     "memory[BaseR + offset6] = SR"},
    {I, "TRAP", "trapvect8", "1111 0000 trapvect8[8]", "TRAP x25 = xF025",
     "call the system routine with that number"},

    {D, ".ORIG", "address (a number)", "", "",
     "The first statement: the program is placed from this address on. The value must lie in "
     "-32768..65535 and is taken as a 16-bit address. It becomes the first word of the object "
     "file."},
    {D, ".FILL", "value or label", "", "",
     "One word holding the value (-32768..65535, stored as 16 bits), or the address of the "
     "label."},
    {D, ".BLKW", "count [fill]", "", "",
     "count words, each holding fill (0 when left out). Both are numbers in -32768..65535, "
     "taken as 16 bits (so .BLKW #-1 reserves 65535 words). A count of 0 reserves nothing. "
     "Labels are not accepted here."},
    {D, ".STRINGZ", "\"string\"", "", "",
     "One word per character (high byte 0, character code in the low byte), followed by a zero "
     "word. .STRINGZ \"Hi\" gives x0048, x0069, x0000; .STRINGZ \"\" gives one zero word."},
    {D, ".END", "(none)", "", "", "The end of the program. Required."},

    {T, "GETC", "TRAP x20", "xF020", "", "read one character into R0 (no echo)"},
    {T, "OUT or PUTC", "TRAP x21", "xF021", "", "write the character in R0"},
    {T, "PUTS", "TRAP x22", "xF022", "", "write the zero-terminated string at the address in R0"},
    {T, "IN", "TRAP x23", "xF023", "", "prompt, then read one character into R0 (with echo)"},
    {T, "PUTSP", "TRAP x24", "xF024", "", "write a string packed two characters per word"},
    {T, "HALT", "TRAP x25", "xF025", "", "stop the program"},
};

// The lengths are compared first, so a prefix such as "AD" does not match ADD and the loop cannot
// run past b. The casts are needed because toupper is undefined for negative char values.
bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

// The count is taken from the array itself, so a new row needs no other change here.
const SInstructionHelp* InstructionHelpRows(std::size_t& nCount)
{
    nCount = sizeof kRows / sizeof kRows[0];
    return kRows;
}

// The views point into the row's own text and need no copy.
std::vector<std::string_view> NamesOf(const SInstructionHelp& row)
{
    // Names are separated by ", " or " or ".
    std::vector<std::string_view> names;
    std::string_view rest(row.pszNames);
    while (!rest.empty())
    {
        // Either character ends a piece. ", " therefore leaves an empty piece between comma and
        // space, and "OUT or PUTC" gives "or" as a piece; both kinds are dropped below.
        std::size_t nEnd = rest.find_first_of(", ");
        const std::string_view name = rest.substr(0, nEnd);
        if (!name.empty() && name != "or")
            names.push_back(name);
        // The last piece has to be handled apart: npos + 1 wraps to 0, which would keep the whole
        // rest and loop forever.
        rest = nEnd == std::string_view::npos ? std::string_view() : rest.substr(nEnd + 1);
    }
    return names;
}

// Rows come back in table order, so ADD gives its register form before its immediate form. An
// empty word finds nothing, since NamesOf returns no empty names.
std::vector<const SInstructionHelp*> FindInstructionHelp(std::string_view word)
{
    std::vector<const SInstructionHelp*> rows;
    for (const SInstructionHelp& row : kRows)
        for (const std::string_view name : NamesOf(row))
            if (SameWord(name, word))
            {
                rows.push_back(&row);
                // One matching name is enough; going on could add the same row twice.
                break;
            }
    return rows;
}
