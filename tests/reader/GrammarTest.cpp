// The grammar as pass 1 of an assembly: what each statement form hands on to
// the assembler, the operand checks with their messages, and the recovery
// after an error.

#include "PassOne.h"

#include "assembler/StatementKind.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

using V = std::vector<std::string>;

const std::string kOrigin = ".ORIG x3000\n";

// A field that carries no meaning for the statement's kind.
constexpr int kAny = INT_MIN;

// What the statement forms hand on.

struct CStatementCase
{
    const char* pszName;
    std::string strStatement; // on line 2, between .ORIG x3000 and .END
    int nKind;
    // No operand in these rows comes near INT_MIN, so kAny cannot hide a real value. For ADD and
    // AND the fourth says whether the third is a register, 0, or an immediate, 1; for a branch it
    // is the condition mask.
    int nOperand1, nOperand2, nOperand3, nOperand4;
    const char* pszText; // null: not looked at
    int nLine;
};

// googletest finds PrintTo by the argument's type, so it has to stay in the type's namespace;
// without it a failure would show the row's raw bytes, not its name.
void PrintTo(const CStatementCase& row, std::ostream* pStream) { *pStream << row.pszName; }

// TEST_P and INSTANTIATE_TEST_SUITE_P pair a test body with its table through the class name, so
// this empty class is what keeps the statement table apart from the two other tables.
class ReaderGrammarStatements : public testing::TestWithParam<CStatementCase>
{
};

TEST_P(ReaderGrammarStatements, HandsOnTheseValues)
{
    const CStatementCase& row = GetParam();
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(kOrigin + row.strStatement + "\n.END\n"));
    EXPECT_EQ(pass.Messages(), V{});
    const std::vector<CStatementView> statements = ViewStatements(pass.Assembler());
    // The .ORIG statement is at index 0 and the row's at index 1; .END hands on nothing.
    ASSERT_EQ(statements.size(), 2u);
    const CStatementView& statement = statements[1];
    EXPECT_EQ(statement.nKind, row.nKind);
    const int operands[] = {statement.nOperand1, statement.nOperand2, statement.nOperand3, statement.nOperand4};
    const int expected[] = {row.nOperand1, row.nOperand2, row.nOperand3, row.nOperand4};
    for (int i = 0; i < 4; ++i)
    {
        if (expected[i] != kAny)
        {
            EXPECT_EQ(operands[i], expected[i]) << "operand" << i + 1;
        }
    }
    // An empty string in the table demands an empty text; only null leaves the text unchecked.
    if (row.pszText)
    {
        EXPECT_EQ(statement.strText, row.pszText);
    }
    EXPECT_EQ(statement.nLine, row.nLine);
    EXPECT_EQ(statement.nAddress, 0x3000);
}

const CStatementCase kStatementCases[] = {
    {"AddRegisters", "ADD R1, R2, R3", KIND_ADD, 1, 2, 3, 0, nullptr, 2},
    {"AddWithoutCommas", "ADD R1 R2 R3", KIND_ADD, 1, 2, 3, 0, nullptr, 2},
    {"AndImmediate", "AND R4, R5, #-16", KIND_AND, 4, 5, -16, 1, nullptr, 2},
    {"AddImmediateHex", "add r0 r7 xF", KIND_ADD, 0, 7, 15, 1, nullptr, 2},
    {"BranchToLabel", "BRnz LOOP", KIND_BR, kAny, kAny, kAny, 6, "LOOP", 2},
    {"BranchAlwaysWithOffset", "BR #-5", KIND_BR, -5, kAny, kAny, 7, "", 2},
    {"BranchNegativeHexOffset", "BRz x-1", KIND_BR, -1, kAny, kAny, 2, "", 2},
    {"NopIsABranchWithMaskZero", "NOP", KIND_BR, 0, kAny, kAny, 0, "", 2},
    {"JsrLabel", "JSR SUB", KIND_JSR, kAny, kAny, kAny, kAny, "SUB", 2},
    {"JsrOffset", "JSR #-1024", KIND_JSR, -1024, kAny, kAny, kAny, "", 2},
    {"Jmp", "JMP R3", KIND_JMP, 3, kAny, kAny, kAny, nullptr, 2},
    {"Jsrr", "JSRR R6", KIND_JSRR, 6, kAny, kAny, kAny, nullptr, 2},
    {"RetIsJmpThroughR7", "RET", KIND_JMP, 7, 0, kAny, kAny, "", 2},
    {"LdLabel", "LD R0, DATA", KIND_LD, 0, kAny, kAny, kAny, "DATA", 2},
    {"LdiOffset", "LDI R1, #-256", KIND_LDI, 1, -256, kAny, kAny, "", 2},
    {"LeaOffsetWithoutComma", "LEA R2 x10", KIND_LEA, 2, 16, kAny, kAny, "", 2},
    {"StLabel", "ST R3, VAL", KIND_ST, 3, kAny, kAny, kAny, "VAL", 2},
    {"StiOffset", "STI R4, #255", KIND_STI, 4, 255, kAny, kAny, "", 2},
    {"Ldr", "LDR R1, R2, #-32", KIND_LDR, 1, 2, -32, kAny, nullptr, 2},
    {"StrWithoutCommas", "STR R7 R6 #31", KIND_STR, 7, 6, 31, kAny, nullptr, 2},
    {"Not", "NOT R1, R2", KIND_NOT, 1, 2, kAny, kAny, nullptr, 2},
    {"Rti", "RTI", KIND_RTI, kAny, kAny, kAny, kAny, nullptr, 2},
    {"Trap", "TRAP x25", KIND_TRAP, 0x25, kAny, kAny, kAny, nullptr, 2},
    {"TrapZero", "TRAP #0", KIND_TRAP, 0, kAny, kAny, kAny, nullptr, 2},
    {"Getc", "GETC", KIND_TRAP, 0x20, kAny, kAny, kAny, nullptr, 2},
    {"Out", "OUT", KIND_TRAP, 0x21, kAny, kAny, kAny, nullptr, 2},
    {"Putc", "PUTC", KIND_TRAP, 0x21, kAny, kAny, kAny, nullptr, 2},
    {"Puts", "PUTS", KIND_TRAP, 0x22, kAny, kAny, kAny, nullptr, 2},
    {"In", "IN", KIND_TRAP, 0x23, kAny, kAny, kAny, nullptr, 2},
    {"Putsp", "PUTSP", KIND_TRAP, 0x24, kAny, kAny, kAny, nullptr, 2},
    {"Halt", "halt", KIND_TRAP, 0x25, kAny, kAny, kAny, nullptr, 2},
    {"FillAllOnesHex", ".FILL xFFFF", KIND_FILL, -1, kAny, kAny, kAny, "", 2},
    {"FillLargestUnsigned", ".FILL #65535", KIND_FILL, 65535, kAny, kAny, kAny, "", 2},
    {"FillSmallestSigned", ".FILL #-32768", KIND_FILL, -32768, kAny, kAny, kAny, "", 2},
    {"FillLabel", ".FILL Target", KIND_FILL, kAny, kAny, kAny, kAny, "Target", 2},
    // A fill value is not read until the next token shows that none follows.
    {"BlkwWithFill", ".BLKW 2, #-1", KIND_BLKW, 2, 65535, kAny, kAny, nullptr, 2},
    {"BlkwFillWithoutComma", ".BLKW 3 7", KIND_BLKW, 3, 7, kAny, kAny, nullptr, 2},
    {"BlkwWithoutFillTakesTheNextTokensLine", ".BLKW 3", KIND_BLKW, 3, 0, kAny, kAny, nullptr, 3},
    {"Stringz", R"(.STRINGZ "say \"hi\"")", KIND_STRINGZ, kAny, kAny, kAny, kAny, R"(say "hi")", 2},
    // Handed on as written, so the assembler turns the escaped backslash
    // into one backslash and leaves the n alone.
    {"StringzEscapesReachTheAssemblerAsWritten", R"(.STRINGZ "\\n")", KIND_STRINGZ, kAny, kAny, kAny, kAny, R"(\n)", 2},
    {"StatementOverSeveralLinesTakesItsLastLine", "ADD R1,\n R2,\n\n #1", KIND_ADD, 1, 2, 1, 1, nullptr, 5},
};

// The empty first argument leaves the test names without a prefix; the lambda makes each row's
// name the end of its test's name. The names therefore have to be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, ReaderGrammarStatements, testing::ValuesIn(kStatementCases),
                         [](const testing::TestParamInfo<CStatementCase>& info) { return info.param.pszName; });

TEST(ReaderGrammar, CorrectProgramHandsOnEveryStatementInOrder)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\n"
                                 "LOOP ADD R1, R1, #-1\n"
                                 "     BRp LOOP\n"
                                 "     HALT\n"
                                 ".END\n"));
    EXPECT_EQ(pass.Messages(), V{});
    const std::vector<CStatementView> statements = ViewStatements(pass.Assembler());
    ASSERT_EQ(statements.size(), 4u);

    // The .ORIG statement alone comes with no text at all.
    const CStatementView origin = {KIND_ORIG, 0x3000, 0, 0, 0, "", 0, 1, -1};
    EXPECT_EQ(statements[0], origin);

    EXPECT_EQ(statements[1].nKind, KIND_ADD);
    EXPECT_EQ(statements[1].nOperand1, 1);
    EXPECT_EQ(statements[1].nOperand2, 1);
    EXPECT_EQ(statements[1].nOperand3, -1);
    EXPECT_EQ(statements[1].nOperand4, 1);
    EXPECT_EQ(statements[1].nLine, 2);
    EXPECT_EQ(statements[1].nAddress, 0x3000);

    EXPECT_EQ(statements[2].nKind, KIND_BR);
    EXPECT_EQ(statements[2].nOperand4, 1);
    // Pass 1 does not resolve the operand: the label stays as text beside the mask 1 for p.
    EXPECT_EQ(statements[2].strText, "LOOP");
    EXPECT_EQ(statements[2].nLine, 3);
    EXPECT_EQ(statements[2].nAddress, 0x3001);

    EXPECT_EQ(statements[3].nKind, KIND_TRAP);
    // HALT is a trap with vector x25, the same statement that TRAP x25 makes.
    EXPECT_EQ(statements[3].nOperand1, 0x25);
    EXPECT_EQ(statements[3].nLine, 4);
    EXPECT_EQ(statements[3].nAddress, 0x3002);

    EXPECT_EQ(pass.Assembler().LookupLabel("LOOP"), 0x3000);
    // The location is the next free address: three statements of one word each after x3000.
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3003);
}

TEST(ReaderGrammar, SeveralStatementsMayShareALine)
{
    CPassOne pass;
    // Line breaks do not separate statements. Each of these takes one word, so HALT is at x3000,
    // GETC at x3001, .FILL at x3002 and RET at x3003; the labels get the last two.
    ASSERT_TRUE(pass.ParseSource(kOrigin + "HALT GETC A .FILL 1 B RET\n.END\n"));
    EXPECT_EQ(pass.Messages(), V{});
    std::vector<std::pair<int, int>> kindsAndLines;
    for (const CStatementView& statement : ViewStatements(pass.Assembler()))
        kindsAndLines.emplace_back(statement.nKind, statement.nLine);
    const std::vector<std::pair<int, int>> expected = {
        {KIND_ORIG, 1}, {KIND_TRAP, 2}, {KIND_TRAP, 2}, {KIND_FILL, 2}, {KIND_JMP, 2}};
    EXPECT_EQ(kindsAndLines, expected);
    EXPECT_EQ(pass.Assembler().LookupLabel("A"), 0x3002);
    EXPECT_EQ(pass.Assembler().LookupLabel("B"), 0x3003);
}

// A label takes the line of the statement it labels; a later definition of
// the same name shows that line in its message.
TEST(ReaderGrammar, LabelTakesTheLineOfItsStatement)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\n"   // 1
                                 "START\n"         // 2
                                 "\n"              // 3
                                 "  HALT\n"        // 4
                                 "ARR .BLKW 5\n"   // 5
                                 "; the array\n"   // 6
                                 "LD R2, ARR\n"    // 7
                                 "START HALT\n"    // 8
                                 "ARR .FILL 0\n"   // 9
                                 ".END\n"));
    EXPECT_EQ(pass.Messages(), (V{"Line 8: Duplicate label 'START' found with label on line 4",
                                  "Line 9: Duplicate label 'ARR' found with label on line 7"}));
    // The second definitions do not move the labels: START keeps x3000 and ARR x3001.
    EXPECT_EQ(pass.Assembler().LookupLabel("START"), 0x3000);
    EXPECT_EQ(pass.Assembler().LookupLabel("ARR"), 0x3001);
    const std::vector<CStatementView> statements = ViewStatements(pass.Assembler());
    ASSERT_GE(statements.size(), 4u);
    EXPECT_EQ(statements[2].nKind, KIND_BLKW);
    EXPECT_EQ(statements[2].nLine, 7);
    EXPECT_EQ(statements[3].nKind, KIND_LD);
    EXPECT_EQ(statements[3].nLine, 7);
    // The block takes five words from x3001, so LD is at x3006.
    EXPECT_EQ(statements[3].nAddress, 0x3006);
}

// Operand checks: each statement on line 2 of a program that is otherwise
// correct. The operand that does not fit is one that cannot begin a
// statement, so recovery discards it without a further message.

struct CMessageCase
{
    const char* pszName;
    std::string strStatement;
    // The whole list, in order. V{} demands that nothing is reported, which is how the rows at the
    // edge of a range show that the value still fits.
    V messages;
};

void PrintTo(const CMessageCase& row, std::ostream* pStream) { *pStream << row.pszName; }

class ReaderGrammarOperandChecks : public testing::TestWithParam<CMessageCase>
{
};

TEST_P(ReaderGrammarOperandChecks, ReportsTheseMessages)
{
    CPassOne pass;
    // True even where messages follow: errors in the source come through Messages(), not through
    // the result.
    EXPECT_TRUE(pass.ParseSource(kOrigin + GetParam().strStatement + "\n.END\n"));
    EXPECT_EQ(pass.Messages(), GetParam().messages);
}

// A signed field of n bits takes -2^(n-1) to 2^(n-1)-1: -16 to 15 in 5 bits, -32 to 31 in 6, -256
// to 255 in 9, -1024 to 1023 in 11. The rows test both sides of each limit. Hexadecimal is folded
// to a negative number only as a 16 bit value: xFFFF is -1 and fits 9 bits, but x1FF is 511 and
// does not. A range error lets the rest of the statement be checked, so ADD R9, R1, #16 gives two
// messages.
const CMessageCase kOperandCases[] = {
    {"RegisterSevenExists", "ADD R7, R0, R7", V{}},
    {"DestinationRegisterEight", "ADD R8, R0, R1", V{"Line 2: Register 8 does not exist"}},
    {"ThirdOperandRegisterEight", "AND R1, R2, R8", V{"Line 2: Register 8 does not exist"}},
    {"BaseRegisterTwelve", "LDR R1, R12, #0", V{"Line 2: Register 12 does not exist"}},
    {"NotSourceRegister", "NOT R1, R9", V{"Line 2: Register 9 does not exist"}},
    {"JmpRegister", "JMP R8", V{"Line 2: Register 8 does not exist"}},

    {"Imm5At15", "ADD R1, R2, #15", V{}},
    {"Imm5AtMinus16", "ADD R1, R2, #-16", V{}},
    {"Imm5At16IsOutOfRange", "ADD R1, R2, #16", V{"Line 2: 16 can not be represented as a signed number in 5 bits"}},
    {"Imm5AtMinus17IsOutOfRange", "AND R1, R2, #-17", V{"Line 2: -17 can not be represented as a signed number in 5 bits"}},
    {"Imm5HexFoldsOnlyAtBit15", "ADD R1, R2, x1F", V{"Line 2: 31 can not be represented as a signed number in 5 bits"}},

    {"Offset6At31", "LDR R1, R2, #31", V{}},
    {"Offset6AtMinus32", "STR R1, R2, #-32", V{}},
    {"Offset6At32IsOutOfRange", "LDR R1, R2, #32", V{"Line 2: 32 can not be represented as a signed number in 6 bits"}},
    {"Offset6AtMinus33IsOutOfRange", "STR R1, R2, #-33", V{"Line 2: -33 can not be represented as a signed number in 6 bits"}},

    {"Offset9At255", "BR #255", V{}},
    {"Offset9AtMinus256", "LD R1, #-256", V{}},
    {"Offset9AllOnesHex", "BRz xFFFF", V{}},
    {"Offset9At256IsOutOfRange", "LDI R1, #256", V{"Line 2: 256 can not be represented as a signed number in 9 bits"}},
    {"Offset9AtMinus257IsOutOfRange", "ST R1, #-257", V{"Line 2: -257 can not be represented as a signed number in 9 bits"}},
    {"Offset9HexFoldsOnlyAtBit15", "BRz x1FF", V{"Line 2: 511 can not be represented as a signed number in 9 bits"}},
    {"Offset9OfLea", "LEA R1, #300", V{"Line 2: 300 can not be represented as a signed number in 9 bits"}},
    {"Offset9OfSti", "STI R1, #-300", V{"Line 2: -300 can not be represented as a signed number in 9 bits"}},

    {"Offset11At1023", "JSR #1023", V{}},
    {"Offset11AtMinus1024", "JSR #-1024", V{}},
    {"Offset11At1024IsOutOfRange", "JSR #1024", V{"Line 2: 1024 can not be represented as a signed number in 11 bits"}},
    {"Offset11AtMinus1025IsOutOfRange", "JSR #-1025", V{"Line 2: -1025 can not be represented as a signed number in 11 bits"}},

    {"TrapVectorAt255", "TRAP xFF", V{}},
    {"TrapVectorAt256IsOutOfRange", "TRAP x100", V{"Line 2: 256 can not be represented as an 8 bit trap vector"}},
    {"TrapVectorNegative", "TRAP #-1", V{"Line 2: -1 can not be represented as an 8 bit trap vector"}},

    {"FillAt65536IsOutOfRange", ".FILL #65536", V{"Line 2: 65536 can not be represented as an unsigned number in 16 bits"}},
    {"FillAtMinus32769IsOutOfRange", ".FILL #-32769", V{"Line 2: -32769 can not be represented as an unsigned number in 16 bits"}},
    {"BlkwCountOutOfRange", ".BLKW #65536", V{"Line 2: 65536 can not be represented as an unsigned number in 16 bits"}},
    {"BlkwFillOutOfRange", ".BLKW 1, #-32769", V{"Line 2: -32769 can not be represented as an unsigned number in 16 bits"}},

    {"RegisterExpected", "JMP #5", V{"Line 2: Expected register operand, but found '#5' instead"}},
    {"RegisterOrImmediateExpected", R"(ADD R1, R2, "s")", V{R"(Line 2: Expected register or immediate value, but found '"s"' instead)"}},
    {"Offset6Expected", "LDR R1, R2, R3", V{"Line 2: Expected 6 bit signed number, but found 'R3' instead"}},
    {"LabelOrOffset9Expected", "BRn R1", V{"Line 2: Expected label or 9 bit signed PC offset, but found 'R1' instead"}},
    {"LabelOrOffset9ExpectedAfterRegister", "LD R1, R2", V{"Line 2: Expected label or 9 bit signed PC offset, but found 'R2' instead"}},
    {"LabelOrOffset11Expected", "JSR R1", V{"Line 2: Expected label or 11 bit signed PC offset, but found 'R1' instead"}},
    {"TrapVectorExpected", "TRAP R1", V{"Line 2: Expected 8 bit non-negative trap vector, but found 'R1' instead"}},
    {"LabelOrValue16Expected", ".FILL R1", V{"Line 2: Expected label or 16 bit value, but found 'R1' instead"}},
    {"BlkwCountExpected", ".BLKW R1", V{"Line 2: Expected 16 bit value, but found 'R1' instead"}},
    {"StringExpected", ".STRINGZ R1", V{"Line 2: Expected string constant, but found 'R1' instead"}},
    {"BadWordAsLabelOperand", "LD R1, 12abc", V{"Line 2: Invalid label '12abc'"}},
    {"BadWordAsJsrTarget", "JSR 1x", V{"Line 2: Invalid label '1x'"}},
    {"TwoErrorsInOneStatement", "ADD R9, R1, #16",
     V{"Line 2: Register 9 does not exist", "Line 2: 16 can not be represented as a signed number in 5 bits"}},
};

INSTANTIATE_TEST_SUITE_P(, ReaderGrammarOperandChecks, testing::ValuesIn(kOperandCases),
                         [](const testing::TestParamInfo<CMessageCase>& info) { return info.param.pszName; });

// Recovery: whole files, the messages in order, and what reached the
// assembler. An error statement is placed like any other and takes one word.

struct CRecoveryCase
{
    const char* pszName;
    // Whole files, with their own .ORIG and .END or without, since what is missing is part of the
    // test; the lines in the messages count from the first line given here.
    std::string strSource;
    V messages;
};

void PrintTo(const CRecoveryCase& row, std::ostream* pStream) { *pStream << row.pszName; }

class ReaderGrammarRecovery : public testing::TestWithParam<CRecoveryCase>
{
};

TEST_P(ReaderGrammarRecovery, ReportsTheseMessages)
{
    CPassOne pass;
    // True for the empty file and for a missing .ORIG or .END as well; the messages alone tell
    // what was wrong.
    EXPECT_TRUE(pass.ParseSource(GetParam().strSource));
    EXPECT_EQ(pass.Messages(), GetParam().messages);
}

const CRecoveryCase kRecoveryCases[] = {
    {"EmptyFile", "", V{"Line 1: Expected .ORIG, but found '' instead"}},
    {"OnlyComments", "; one\n// two\n", V{"Line 3: Expected .ORIG, but found '' instead"}},
    {"OnlyCommentsWithoutFinalLineEnd", "; one\n  // two", V{"Line 2: Expected .ORIG, but found '' instead"}},
    {"MissingOrig", "; header\nHALT\n.END\n", V{"Line 2: Expected .ORIG, but found 'HALT' instead"}},
    {"OrigWithoutNumber", ".ORIG R1\nHALT\n.END\n", V{"Line 1: Expected 16 bit value, but found 'R1' instead"}},
    {"OrigOutOfRange", ".ORIG #65536\n.END\n", V{"Line 1: 65536 can not be represented as an unsigned number in 16 bits"}},
    {"MissingEnd", ".ORIG x3000\nHALT\n", V{"Line 3: Expected .END at end of file"}},
    {"MissingEndWithoutFinalLineEnd", ".ORIG x3000\nHALT", V{"Line 2: Expected .END at end of file"}},
    {"MissingEndAfterComment", ".ORIG x3000\nHALT\n; done", V{"Line 3: Expected .END at end of file"}},
    {"MissingEndAfterBlkwWithFill", ".ORIG x3000\n.BLKW 5 7\n", V{"Line 3: Expected .END at end of file"}},
    // The parser still waits for a possible fill value when the input ends.
    {"MissingEndAfterBlkwWithoutFill", ".ORIG x3000\nBUF .BLKW 5\n", V{"Line 3: Expected 16 bit value, but found '' instead"}},
    {"LabelAloneBeforeEnd", ".ORIG x3000\nHALT\nDONE\n.END\n",
     V{"Line 4: Unrecognized opcode or syntax error at or before '.END'"}},
    // Many labels discarded while recovering leave the statement's own label.
    {"LabelSurvivesDiscardedLabels",
     ".ORIG x3000\nFOO NOT L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12 L13 L14 L15 L16 L17 L18 L19 L20 R1\n"
     "L16 HALT\nFOO HALT\n.END\n",
     V{"Line 2: Expected register operand, but found 'L1' instead",
       "Line 4: Duplicate label 'FOO' found with label on line 2"}},
    {"ThreeLabelsInARow", ".ORIG x3000\nFOO BAR BAZ\n.END\n",
     V{"Line 2: Unrecognized opcode or syntax error at or before 'BAR'",
       "Line 2: Unrecognized opcode or syntax error at or before 'BAZ'",
       "Line 3: Unrecognized opcode or syntax error at or before '.END'"}},
    {"MissingThirdOperand", ".ORIG x3000\nADD R1, R2\nHALT\n.END\n",
     V{"Line 3: Expected register operand, but found 'HALT' instead"}},
    {"ExtraFourthOperand", ".ORIG x3000\nADD R1, R2, R3, R4\nHALT\n.END\n",
     V{"Line 3: Unrecognized opcode or syntax error at or before 'HALT'"}},
    {"LabelInPlaceOfThirdOperand", ".ORIG x3000\nADD R1, R2, FOO\nADD R3, R3, #1\n.END\n",
     V{"Line 2: Expected register or immediate value, but found 'FOO' instead"}},
    {"SecondOrig", ".ORIG x3000\nADD R1, R1, #1\n.ORIG x4000\n\nHALT\n.END\n",
     V{"Line 5: Unrecognized opcode or syntax error at or before 'HALT'"}},
    {"BadWordInFrontOfStatement", ".ORIG x3000\n12abc HALT\n.END\n", V{"Line 2: Invalid label '12abc'"}},
    // A zero byte standing alone is a bad word; the message shows no characters.
    {"ZeroByteInFrontOfStatement", std::string(".ORIG x3000\n\0 HALT\n.END\n", 23), V{"Line 2: Invalid label ''"}},
    {"CommaAfterTheLastOperand", ".ORIG x3000\nNOT R1, R2,\nHALT\n.END\n",
     V{"Line 3: Unrecognized opcode or syntax error at or before 'HALT'"}},
    {"CommaBeforeTheFirstOperand", ".ORIG x3000\nNOT , R1, R2\n.END\n",
     V{"Line 2: Expected register operand, but found ',' instead",
       "Line 3: Unrecognized opcode or syntax error at or before '.END'"}},
    {"LoneCharacterCannotBeginAStatement", ".ORIG x3000\nHALT\n? # :\nRET\n.END\n",
     V{"Line 4: Unrecognized opcode or syntax error at or before 'RET'"}},
    {"TextAfterEndIsNeverRead",
     ".ORIG x3000\nHALT\n.END ADD R9 \"open 12abc\nanything ,,, R99 #99999 .ORIG\n\x01\x02\xff",
     V{}},
};

INSTANTIATE_TEST_SUITE_P(, ReaderGrammarRecovery, testing::ValuesIn(kRecoveryCases),
                         [](const testing::TestParamInfo<CRecoveryCase>& info) { return info.param.pszName; });

// What reached the assembler in the recovery cases above.

TEST(ReaderGrammar, MissingOperandDiscardsTheRestAndHandsOnNothing)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nADD R1, R2\nHALT\n.END\n"));
    // HALT is discarded with the unfinished ADD, so the location is still the origin and .ORIG is
    // the only statement.
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3000);
    EXPECT_EQ(ViewStatements(pass.Assembler()).size(), 1u);
}

TEST(ReaderGrammar, ExtraOperandIsDroppedAfterTheStatementIsHandedOn)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nADD R1, R2, R3, R4\nHALT\n.END\n"));
    const std::vector<CStatementView> statements = ViewStatements(pass.Assembler());
    ASSERT_GE(statements.size(), 2u);
    EXPECT_EQ(statements[1].nKind, KIND_ADD);
    EXPECT_EQ(statements[1].nOperand3, 3);
    EXPECT_EQ(statements[1].nLine, 2);
    // The ADD, the error statement before HALT, and HALT.
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3003);
}

TEST(ReaderGrammar, TokenThatDidNotFitBeginsTheNextStatement)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nADD R1, R2, FOO\nADD R3, R3, #1\n.END\n"));
    // The failed ADD takes the word at x3000. FOO, which did not fit as its operand, is then read
    // as the label of the next ADD, at x3001.
    EXPECT_EQ(pass.Assembler().LookupLabel("FOO"), 0x3001);
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3002);
}

TEST(ReaderGrammar, LabelsInFrontOfFailedStatementsAreDefined)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nFOO BAR BAZ\n.END\n"));
    // Each word is a label without an opcode, and the error statement behind it takes one word, so
    // the next label is one higher: x3000, x3001, x3002.
    EXPECT_EQ(pass.Assembler().LookupLabel("FOO"), 0x3000);
    EXPECT_EQ(pass.Assembler().LookupLabel("BAR"), 0x3001);
    EXPECT_EQ(pass.Assembler().LookupLabel("BAZ"), 0x3002);
}

TEST(ReaderGrammar, LabelAloneBeforeEndIsDefined)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nHALT\nDONE\n.END\n"));
    // HALT is at x3000, so the label is at x3001, although the statement it should label is
    // missing and reported.
    EXPECT_EQ(pass.Assembler().LookupLabel("DONE"), 0x3001);
}

TEST(ReaderGrammar, SecondOrigIsDiscardedWithItsOperand)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nADD R1, R1, #1\n.ORIG x4000\nDONE HALT\n.END\n"));
    EXPECT_EQ(pass.Messages(), V{"Line 4: Unrecognized opcode or syntax error at or before 'DONE'"});
    // The ADD, the error statement, then DONE HALT.
    EXPECT_EQ(pass.Assembler().LookupLabel("DONE"), 0x3002);
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3003);
}

TEST(ReaderGrammar, BadWordInFrontIsDroppedAndTheStatementHandedOn)
{
    // The second word is a single zero byte, built with a count because a literal would end at it;
    // std::string keeps the byte in the joined source.
    for (const std::string& strBad : {std::string("12abc"), std::string(1, '\0')})
    {
        CPassOne pass;
        ASSERT_TRUE(pass.ParseSource(".ORIG x3000\n" + strBad + " HALT\nNEXT HALT\n.END\n"));
        EXPECT_EQ(pass.Messages().size(), 1u);
        // HALT is at x3000, so the bad word in front of it took no memory.
        EXPECT_EQ(pass.Assembler().LookupLabel("NEXT"), 0x3001);
        EXPECT_EQ(pass.Assembler().LookupLabel(""), -1);
        // -1 is the answer for a name that is not defined: the bad word must not have become a
        // label.
        EXPECT_EQ(pass.Assembler().LookupLabel("12abc"), -1);
    }
}

TEST(ReaderGrammar, OutOfRangeOperandsStillHandOnTheStatement)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nADD R9, R1, #16\nNEXT HALT\n.END\n"));
    // The ADD with two errors still takes its word. Were it dropped, NEXT would be at x3000 and
    // the addresses behind it one too low.
    EXPECT_EQ(pass.Assembler().LookupLabel("NEXT"), 0x3001);
}

TEST(ReaderGrammar, OrigAddressIsCutTo16Bits)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG #65536\nSTART HALT\n.END\n"));
    // 65536 needs a 17th bit, so the 16 bits kept are 0. HALT then takes address 0 and the
    // location after it is 1.
    EXPECT_EQ(pass.Assembler().LookupLabel("START"), 0);
    EXPECT_EQ(pass.Assembler().GetLocation(), 1);
}

TEST(ReaderGrammar, OrigAcceptsAllOnesHex)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG xFFFF\nLAST HALT\n.END\n"));
    EXPECT_EQ(pass.Messages(), V{});
    // xFFFF is handed on as -1 by .FILL, but as an origin it is the address 65535, and no range
    // message comes.
    EXPECT_EQ(pass.Assembler().LookupLabel("LAST"), 0xFFFF);
}

TEST(ReaderGrammar, BlkwOfMinusOneReservesAllOfMemory)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x0\n.BLKW #-1\n.END\n"));
    EXPECT_EQ(pass.Messages(), V{});
    const std::vector<CStatementView> statements = ViewStatements(pass.Assembler());
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[1].nKind, KIND_BLKW);
    // The count -1 is taken as 16 bits, which is 65535, and a fill value left out is 0. From
    // origin 0 the location therefore ends at 65535.
    EXPECT_EQ(statements[1].nOperand1, 65535);
    EXPECT_EQ(statements[1].nOperand2, 0);
    EXPECT_EQ(pass.Assembler().GetLocation(), 65535);
}

TEST(ReaderGrammar, TextAfterEndHandsOnNothing)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nHALT\n.END HALT\nMORE .FILL 1\n"));
    EXPECT_EQ(pass.Messages(), V{});
    // These are .ORIG and the first HALT. Reading stops at .END, so neither the HALT on its line
    // nor MORE reaches the assembler.
    EXPECT_EQ(ViewStatements(pass.Assembler()).size(), 2u);
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3001);
    EXPECT_EQ(pass.Assembler().LookupLabel("MORE"), -1);
}

} // namespace
