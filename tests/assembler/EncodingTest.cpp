// The words that every instruction and directive assembles to, read back from
// the object file of a one-statement program at x3000.

#include "AssembleHelpers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct SEncodingCase
{
    const char* pszName;
    std::string strStatements;
    std::vector<unsigned> Words; // after the origin word
};

// GoogleTest prints a parameter with this operator, so a failing row shows its name instead of its
// raw bytes.
std::ostream& operator<<(std::ostream& stream, const SEncodingCase& row)
{
    return stream << row.pszName;
}

class Encoding : public testing::TestWithParam<SEncodingCase>
{
};

TEST_P(Encoding, ObjectFileHoldsTheOriginThenTheStatementWords)
{
    const SEncodingCase& row = GetParam();
    const SAssembly assembly = AssembleSource(ProgramAt3000(row.strStatements));
    // Stops on a failed assembly and prints the messages, which say more than a mismatch of words
    // would.
    ASSERT_EQ(assembly.nResult, 0) << testing::PrintToString(assembly.Messages);

    // Each program starts at x3000, so that word is added here and the table rows leave it out.
    std::vector<unsigned> expected = {0x3000};
    expected.insert(expected.end(), row.Words.begin(), row.Words.end());
    EXPECT_EQ(assembly.ObjectWords(), expected);
}

// The words are written out by hand so that they do not depend on the encoder. For example, ADD
// R1, R2, #-1 is 0001 001 010 1 11111, which is x12BF, and LD R2, #-256 is 0010 010 100000000,
// which is x2500. A numeric offset goes into the field as it stands, without the address being
// subtracted. In the row with TARGET, .FILL takes x3000 and .BLKW x3001 to x3004, so the label is
// x3005. Raw strings keep the backslashes for the assembler to interpret; an escape it does not
// know, such as \q, gives the character itself, x71.
const SEncodingCase kEncodingCases[] = {
    {"AddImmediateMinus1", "ADD R1, R2, #-1", {0x12BF}},
    {"AddRegister", "ADD R3, R3, R4", {0x16C4}},
    {"AndImmediate15", "AND R5, R6, #15", {0x5BAF}},
    {"AndImmediateMinus16", "AND R0, R0, #-16", {0x5030}},
    {"AndRegister", "AND R7, R0, R1", {0x5E01}},
    {"Not", "NOT R1, R2", {0x92BF}},
    {"LdrOffsetMinus1", "LDR R1, R2, #-1", {0x62BF}},
    {"LdrOffsetMinus32", "LDR R0, R1, #-32", {0x6060}},
    {"StrOffset31", "STR R6, R5, #31", {0x7D5F}},
    {"LeaOffset2", "LEA R0, #2", {0xE002}},
    {"LdOffsetMinus256", "LD R2, #-256", {0x2500}},
    {"StOffset255", "ST R7, #255", {0x3EFF}},
    {"LdiOffset1", "LDI R3, #1", {0xA601}},
    {"StiOffsetMinus1", "STI R4, #-1", {0xB9FF}},
    {"JsrOffset16", "JSR #16", {0x4810}},
    {"JsrOffset1023", "JSR #1023", {0x4BFF}},
    {"JsrOffsetMinus1024", "JSR #-1024", {0x4C00}},
    {"JsrrR3HasBit11Clear", "JSRR R3", {0x40C0}},
    {"JsrrR7", "JSRR R7", {0x41C0}},
    {"JmpR3", "JMP R3", {0xC0C0}},
    {"JmpR7", "JMP R7", {0xC1C0}},
    {"Ret", "RET", {0xC1C0}},
    {"Rti", "RTI", {0x8000}},
    {"BrMask7Offset0", "BR #0", {0x0E00}},
    {"BrnzpOffset255", "BRnzp #255", {0x0EFF}},
    {"BrzOffsetMinus3", "BRz #-3", {0x05FD}},
    {"BrnOffset1", "BRn #1", {0x0801}},
    {"BrpOffsetMinus1", "BRp #-1", {0x03FF}},
    {"BrnpOffset2", "BRnp #2", {0x0A02}},
    {"BrzpOffset0", "BRzp #0", {0x0600}},
    {"BrnzOffsetMinus256", "BRnz #-256", {0x0D00}},
    {"NopIsAllZero", "NOP", {0x0000}},
    {"TrapVector0", "TRAP #0", {0xF000}},
    {"TrapVector255", "TRAP #255", {0xF0FF}},
    {"Getc", "GETC", {0xF020}},
    {"Out", "OUT", {0xF021}},
    {"PutcIsOut", "PUTC", {0xF021}},
    {"Puts", "PUTS", {0xF022}},
    {"In", "IN", {0xF023}},
    {"Putsp", "PUTSP", {0xF024}},
    {"Halt", "HALT", {0xF025}},
    {"FillHex", ".FILL x1234", {0x1234}},
    {"FillMinus1", ".FILL #-1", {0xFFFF}},
    {"Fill65535", ".FILL #65535", {0xFFFF}},
    {"FillMinus32768", ".FILL #-32768", {0x8000}},
    {"FillLabelGivesItsAddress", ".FILL TARGET\n.BLKW #4\nTARGET HALT",
     {0x3005, 0, 0, 0, 0, 0xF025}},
    {"BlkwCount3Fill41", ".BLKW #3 x0041", {0x0041, 0x0041, 0x0041}},
    {"BlkwNegativeFillKeepsLow16Bits", ".BLKW #2 #-1", {0xFFFF, 0xFFFF}},
    {"BlkwWithoutFillIsZero", ".BLKW #1\nHALT", {0x0000, 0xF025}},
    {"BlkwCount0TakesNoMemory", ".BLKW #0\nHALT", {0xF025}},
    {"StringzHi", ".STRINGZ \"Hi\"", {0x0048, 0x0069, 0x0000}},
    {"StringzEmptyIsOneZeroWord", ".STRINGZ \"\"", {0x0000}},
    {"StringzLineFeedEscape", R"(.STRINGZ "A\n")", {0x0041, 0x000A, 0x0000}},
    {"StringzEveryEscape", R"(.STRINGZ "\t\"\\\0\a\b\f\r\v\q")",
     {0x09, 0x22, 0x5C, 0x00, 0x07, 0x08, 0x0C, 0x0D, 0x0B, 0x71, 0x00}},
    {"StringzZeroEscapeInsideText", R"(.STRINGZ "A\0B")", {0x41, 0x00, 0x42, 0x00}},
    {"StringzByteAbove7FHasHighByte0", ".STRINGZ \"\xE9\xFF\"", {0x00E9, 0x00FF, 0x0000}},
};

// Names each test after its row. GoogleTest needs these names to be unique and made of letters,
// digits and underscores, so a new row must follow that in pszName.
INSTANTIATE_TEST_SUITE_P(Statements, Encoding, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<SEncodingCase>& info) {
                             return std::string(info.param.pszName);
                         });

// Both text forms show the origin as their first line, as the object file does. The two statements
// give x12BF and x8001, one with leading zero bits and one with the top bit set, so lost padding
// or a sign extension would show.
TEST(TextOutputs, BinAndHexShowEveryObjectWordOnItsOwnLine)
{
    const SAssembly assembly = AssembleSource(ProgramAt3000("ADD R1, R2, #-1\n.FILL x8001"));
    ASSERT_EQ(assembly.nResult, 0);
    EXPECT_EQ(assembly.Output(".bin").strBytes,
              "0011000000000000\n"
              "0001001010111111\n"
              "1000000000000001\n");
    // Whole files are compared, which also fixes the upper-case digits and the line feed after the
    // last word.
    EXPECT_EQ(assembly.Output(".hex").strBytes, "3000\n12BF\n8001\n");
}
} // namespace
