// The tokens of single lines with their places, as the editor colours them.

#include "reader/LineScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;

// One line and its expected colouring. Both strings must have the same length, since the test
// compares them byte for byte.
struct SLineCase
{
    const char* pszName;
    // A std::string rather than a C string, so that a row can hold a NUL byte and still pass its
    // full length to ScanLine.
    std::string strLine;
    // One letter a byte: the class of the token over it, '.' for none.
    // o opcode, t trap alias, d directive, r register, n number, s string,
    // l label, p comma, c comment, b rejected.
    std::string strClasses;
};

// Turns a class into its letter in the legend above. There is no default case: a class without its
// own line ends at '?', which no row expects, so the comparison fails.
char Letter(ETokenClass eClass)
{
    switch (eClass)
    {
    case ETokenClass::opcode: return 'o';
    case ETokenClass::trapAlias: return 't';
    case ETokenClass::directive: return 'd';
    case ETokenClass::registerName: return 'r';
    case ETokenClass::number: return 'n';
    case ETokenClass::string: return 's';
    case ETokenClass::label: return 'l';
    case ETokenClass::punctuation: return 'p';
    case ETokenClass::comment: return 'c';
    case ETokenClass::bad: return 'b';
    }
    return '?';
}

class ScanLineTest : public testing::TestWithParam<SLineCase>
{
};

TEST_P(ScanLineTest, ClassesEveryByteAsTheAssemblerReadsIt)
{
    const SLineCase& line = GetParam();
    std::vector<SLineToken> tokens;
    ScanLine(line.strLine.data(), line.strLine.size(), tokens);
    // Starts as all '.', so bytes that no token covers, such as blanks, keep the dot.
    std::string strClasses(line.strLine.size(), '.');
    std::size_t nPrevious = 0;
    for (const SLineToken& token : tokens)
    {
        // Equal is allowed, because tokens may touch: in "R1," the comma starts at the byte where
        // the register ends. An overlap has to be caught here, as the later token would simply
        // paint over the earlier one.
        ASSERT_GE(token.nStart, nPrevious) << "tokens overlap or go backwards";
        // Checked before the replace below, which throws for a start past the end and would
        // lengthen the string for a token that runs over it.
        ASSERT_LE(token.nStart + token.nLength, line.strLine.size());
        strClasses.replace(token.nStart, token.nLength, token.nLength, Letter(token.eClass));
        nPrevious = token.nStart + token.nLength;
    }
    EXPECT_EQ(strClasses, line.strClasses) << line.strLine;
}

// The third argument makes pszName part of the test name, so names must be unique and hold only
// letters, digits and underscores. The NUL row needs its s suffix, or the literal would end after
// "AB"; with it, the four bytes around the NUL form one rejected token, "bbbb".
INSTANTIATE_TEST_SUITE_P(
    Lines, ScanLineTest,
    testing::Values(
        SLineCase{"Statement", "LOOP ADD R1, R1, #-1 ; count",
                  "llll.ooo.rrp.rrp.nnn.ccccccc"},
        SLineCase{"SemicolonInsideString", ".STRINGZ \"a;b\" ; c", "dddddddd.sssss.ccc"},
        SLineCase{"SlashComment", "HALT // done", "tttt.ccccccc"},
        SLineCase{"XAloneIsALabel", "x", "l"},
        SLineCase{"HexNumber", "BRnz x-1F", "oooo.nnnn"},
        SLineCase{"HashMinusIsRejected", "ADD R0, R0, #-", "ooo.rrp.rrp.bb"},
        SLineCase{"LabelLikeARegister", "R8 R1X", "rr.lll"},
        SLineCase{"LabelWithColon", "DONE: RET", "lllll.ooo"},
        SLineCase{"TrapAliasesAndDirectives", ".ORIG x3000 PUTS", "ddddd.nnnnn.tttt"},
        SLineCase{"UnclosedString", ".STRINGZ \"abc", "dddddddd.bbbb"},
        SLineCase{"NulByteIsRejected", "AB\0C D"s, "bbbb.l"},
        SLineCase{"OnlyAComment", ";;; x", "ccccc"},
        SLineCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<SLineCase>& info) { return std::string(info.param.pszName); });

// The size passed in covers both lines, yet one token comes back: the line feed ends the scan and
// HALT is left unread.
TEST(ScanLine, StopsAtALineFeed)
{
    const std::string strText = "ADD\nHALT";
    std::vector<SLineToken> tokens;
    ScanLine(strText.data(), strText.size(), tokens);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].eClass, ETokenClass::opcode);
}
} // namespace
