// Pass 2: label operands become PC offsets or addresses, and every target is
// checked against memory and against the width of the offset field.

#include "AssembleHelpers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// The instruction at x3000 on line 2 names FAR, which lies nGap words past
// the word after it; the labelled word is on line 4.
std::string Forward(const std::string& strOpcode, int nGap)
{
    // The offset counts from the word after the instruction, so it equals nGap. With 255 the gap
    // fills x3001 to x30FF, FAR is x3100, and x3100 - x3001 is 255.
    return ProgramAt3000(strOpcode + " FAR\n.BLKW #" + std::to_string(nGap) + " #0\nFAR HALT");
}

// BACK is the word at x3000 (line 2); the instruction on line 4 follows nGap
// words after it, so its offset is -(nGap + 2).
std::string Backward(const std::string& strOpcode, int nGap)
{
    // With nGap 254 the instruction stands at x30FF and its offset counts from x3100, so the way
    // back to x3000 is -256. The 2 added to the gap stands for BACK and the instruction itself.
    return ProgramAt3000("BACK HALT\n.BLKW #" + std::to_string(nGap) + " #0\n" + strOpcode + " BACK");
}

std::string TooFar(int nLine, const std::string& strLabel, int nWidth)
{
    return "Line " + std::to_string(nLine) + ": Instruction references label '" + strLabel +
           "' that cannot be represented in a " + std::to_string(nWidth) + " bit signed PC offset";
}

struct SResolveCase
{
    const char* pszName;
    std::string strSource;
    // Index 0 is the origin word, so the first instruction of a program is at index 1. A negative
    // index (kLast) picks the last word.
    int nWordIndex;      // index in the object file of the resolved word
    // Not looked at when Errors has entries; such rows put 0 here.
    unsigned nWord;      // its expected value when pass 2 succeeds
    CMessages Errors;    // expected messages; none means success
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the row's name
// and not the bytes of the struct.
std::ostream& operator<<(std::ostream& stream, const SResolveCase& row)
{
    return stream << row.pszName;
}

class Resolve : public testing::TestWithParam<SResolveCase>
{
};

TEST_P(Resolve, EncodesTheOffsetOrReportsWhyItCannot)
{
    const SResolveCase& row = GetParam();
    const SAssembly assembly = AssembleSource(row.strSource);
    // The whole list is compared, so the line numbers, the wording and the order of the messages
    // all count.
    EXPECT_EQ(assembly.Errors(), row.Errors);
    if (row.Errors.empty())
    {
        ASSERT_EQ(assembly.nResult, 0);
        const std::vector<unsigned> words = assembly.ObjectWords();
        // If there were no words at all, size() - 1 would wrap round to the largest value, and the
        // assertion below would stop the test before the index is used.
        const std::size_t nIndex =
            row.nWordIndex >= 0 ? static_cast<std::size_t>(row.nWordIndex) : words.size() - 1;
        ASSERT_LT(nIndex, words.size());
        EXPECT_EQ(words[nIndex], row.nWord) << std::hex << "word 0x" << words[nIndex];
    }
    else
    {
        // The result counts messages, not faulty statements: one LD with an undefined label gives
        // 2.
        EXPECT_EQ(assembly.nResult, static_cast<int>(row.Errors.size()));
        for (const SOutputFile& output : assembly.Outputs)
            EXPECT_FALSE(output.bExists) << "no output is written after a pass-2 error";
    }
}

// In a Backward program the instruction comes after the gap, so its index changes with nGap; it is
// found from the end instead.
const int kLast = -1;

// The rows stand on both sides of each limit: -256 to 255 for the 9 bit field, -1024 to 1023 for
// the 11 bit field of JSR. The expected word is the opcode and register bits with the offset in
// two's complement below them: STI R1 with -256 is 0xB000 + 0x0200 + 0x100 = 0xB300.
const SResolveCase kLabelDistanceCases[] = {
    {"BrForward255", Forward("BR", 255), 1, 0x0EFF, {}},
    {"BrForward256", Forward("BR", 256), 1, 0, {{2, TooFar(2, "FAR", 9)}}},
    {"BrBackward256", Backward("BR", 254), kLast, 0x0F00, {}},
    {"BrBackward257", Backward("BR", 255), kLast, 0, {{4, TooFar(4, "BACK", 9)}}},
    {"JsrForward1023", Forward("JSR", 1023), 1, 0x4BFF, {}},
    {"JsrForward1024", Forward("JSR", 1024), 1, 0, {{2, TooFar(2, "FAR", 11)}}},
    {"JsrBackward1024", Backward("JSR", 1022), kLast, 0x4C00, {}},
    {"JsrBackward1025", Backward("JSR", 1023), kLast, 0, {{4, TooFar(4, "BACK", 11)}}},
    {"LdiToTheNextWord", Forward("LDI R0,", 0), 1, 0xA000, {}},
    {"LdForward255", Forward("LD R3,", 255), 1, 0x26FF, {}},
    {"StForward256", Forward("ST R3,", 256), 1, 0, {{2, TooFar(2, "FAR", 9)}}},
    {"StiBackward256", Backward("STI R1,", 254), kLast, 0xB300, {}},
    {"LeaBackward257", Backward("LEA R1,", 255), kLast, 0, {{4, TooFar(4, "BACK", 9)}}},
};

// GoogleTest builds the test names from pszName, so within a table it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(LabelDistance, Resolve, testing::ValuesIn(kLabelDistanceCases),
                         [](const testing::TestParamInfo<SResolveCase>& info) {
                             return std::string(info.param.pszName);
                         });

// Each offset here fits its field, so only the check against memory can reject it. The target is
// the instruction's address + 1 + the offset: xFFFF + 1 + 5 is x10005, and x0010 + 1 - 1024 is
// -1007. Targets above xFFFF are shown as eight hex digits, those below x0000 in decimal; xFFFF
// and x0000 themselves are accepted.
const SResolveCase kMemoryEndCases[] = {
    {"OffsetPastXFFFFShowsEightHexDigits", ".ORIG xFFFF\nBR #5\n.END\n", 0, 0,
     {{2, "Line 2: Instruction references non-addressable memory location x00010005"}}},
    {"BranchAtXFFFFTargetsX10000", ".ORIG xFFFF\nBRz #0\n.END\n", 0, 0,
     {{2, "Line 2: Instruction references non-addressable memory location x00010000"}}},
    {"LdPastXFFFF", ".ORIG xFFF0\nLD R0, #255\n.END\n", 0, 0,
     {{2, "Line 2: Instruction references non-addressable memory location x000100F0"}}},
    {"TargetExactlyXFFFF", ".ORIG xFFFD\nBR #1\n.END\n", 1, 0x0E01, {}},
    {"OffsetBelowX0000ShowsDecimal", ".ORIG x0000\nBR #-5\n.END\n", 0, 0,
     {{2, "Line 2: Instruction references non-addressable memory location -4"}}},
    {"JsrBelowX0000", ".ORIG x0010\nJSR #-1024\n.END\n", 0, 0,
     {{2, "Line 2: Instruction references non-addressable memory location -1007"}}},
    {"TargetExactlyX0000", ".ORIG x0000\nBR #-1\n.END\n", 1, 0x0FFF, {}},
};

INSTANTIATE_TEST_SUITE_P(NumericOffsetNearMemoryEnds, Resolve, testing::ValuesIn(kMemoryEndCases),
                         [](const testing::TestParamInfo<SResolveCase>& info) {
                             return std::string(info.param.pszName);
                         });

// Both texts lack the "Line N: " prefix, so that rows and tests can put their own line number in
// front.
const char kUndefined[] = "Instruction references undefined label 'NOWHERE'";
const char kMinus1[] = "Instruction references non-addressable memory location -1";

// An instruction that needs a PC offset gives a second message, about location -1, after the one
// for the label. .FILL stores the label's value and has no offset, so it gives only the first. In
// the last row LOOP is defined and loop is not.
const SResolveCase kUndefinedLabelCases[] = {
    {"LdGivesTwoMessages", ProgramAt3000("LD R0, NOWHERE"), 0, 0,
     {{2, std::string("Line 2: ") + kUndefined}, {2, std::string("Line 2: ") + kMinus1}}},
    {"BrGivesTwoMessages", ProgramAt3000("BRnp NOWHERE"), 0, 0,
     {{2, std::string("Line 2: ") + kUndefined}, {2, std::string("Line 2: ") + kMinus1}}},
    {"JsrGivesTwoMessages", ProgramAt3000("JSR NOWHERE"), 0, 0,
     {{2, std::string("Line 2: ") + kUndefined}, {2, std::string("Line 2: ") + kMinus1}}},
    {"FillGivesOneMessage", ProgramAt3000(".FILL NOWHERE"), 0, 0,
     {{2, std::string("Line 2: ") + kUndefined}}},
    {"CaseMatters", ProgramAt3000("LOOP HALT\nBR loop"), 0, 0,
     {{3, "Line 3: Instruction references undefined label 'loop'"}, {3, "Line 3: " + std::string(kMinus1)}}},
};

INSTANTIATE_TEST_SUITE_P(UndefinedLabel, Resolve, testing::ValuesIn(kUndefinedLabelCases),
                         [](const testing::TestParamInfo<SResolveCase>& info) {
                             return std::string(info.param.pszName);
                         });

// Three faulty statements give four messages, because the JSR counts twice. The correct ADD
// between them adds none, and pass 2 goes on after each error. BR FAR is at x3003, so its offset
// is x3130 - x3004 = 300, over the limit of 255.
TEST(Pass2, ReportsEveryStatementInSourceOrderAndCountsThem)
{
    const SAssembly assembly = AssembleSource(ProgramAt3000(
        "JSR NOWHERE\n"        // line 2
        "ADD R0, R0, #1\n"     // line 3
        ".FILL NOWHERE\n"      // line 4
        "BR FAR\n"             // line 5, x3003
        ".BLKW #300 #0\n"      // line 6, x3004-x312F
        "FAR HALT"));          // line 7, x3130
    const CMessages expected = {
        {2, std::string("Line 2: ") + kUndefined},
        {2, std::string("Line 2: ") + kMinus1},
        {4, std::string("Line 4: ") + kUndefined},
        {5, TooFar(5, "FAR", 9)},
    };
    EXPECT_EQ(assembly.Errors(), expected);
    EXPECT_EQ(assembly.nResult, 4);
    ASSERT_FALSE(assembly.Messages.empty());
    // The closing summary has line number 0, as it belongs to no source line, and its count agrees
    // with nResult.
    EXPECT_EQ(assembly.Messages.back(), std::make_pair(0, std::string("Pass 2 - 4 error(s)")));
}
} // namespace
