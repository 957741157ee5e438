// Where each kind of message is placed on its line: the token it quotes or
// names, else the whole line.

#include "lsp/Diagnostics.h"

#include <gtest/gtest.h>

namespace
{

struct SRangeRow
{
    const char* pszName;
    std::string strLine;
    std::string strMessage;
    int nStart; // characters of the line; -1: the whole line
    int nEnd;
};

const std::string kLongLabel(256, 'L');

const SRangeRow g_RangeRows[] = {
    {"quoted token", "FOO BRz BAR", "Instruction references undefined label 'BAR'", 8, 11},
    {"quoted token holding quotes", "LD R1, \"a'b\"", "Expected label or 9 bit signed PC offset, but found '\"a'b\"' instead", 7, 12},
    {"quoted text the scanner does not make a token", "00010x01", "Unexpected character 'x'", 5, 6},
    {"register by its number", "ADD R1, R1, R09", "Register 9 does not exist", 12, 15},
    {"number out of range", "ADD R1, R2, x-1F ; #3 in a comment", "-31 can not be represented as a signed number in 5 bits", 12, 16},
    {"label too long", "ADD R1 " + kLongLabel, "Label exceeds maximum length of 255 characters", 7, 263},
    {"string too long", " .STRINGZ \"" + std::string(256, 's') + "\"", "String exceeds maximum length of 255 characters", 10, 268},
    {"no token named", "LD R1, 5", "Instruction references non-addressable memory location 5", -1, -1},
    {"quoted token not on the line", "HALT", "Unrecognized opcode or syntax error at or before 'END'", -1, -1},
};

TEST(DiagnosticsTest, MessageRanges)
{
    for (const SRangeRow& row : g_RangeRows)
    {
        const CLspDocument document("file:///p.asm", EDocumentKind::source,
                                    ".ORIG x3000\r\n" + row.strLine + "\r\n.END\r\n", 1);
        const SLspRange range = MessageRange(document, 2, row.strMessage);
        const int nLength = static_cast<int>(row.strLine.size());
        EXPECT_EQ(range.start.nLine, 1) << row.pszName;
        EXPECT_EQ(range.end.nLine, 1) << row.pszName;
        EXPECT_EQ(range.start.nCharacter, row.nStart < 0 ? 0 : row.nStart) << row.pszName;
        EXPECT_EQ(range.end.nCharacter, row.nEnd < 0 ? nLength : row.nEnd) << row.pszName;
    }
}

TEST(DiagnosticsTest, LinePrefixIsTakenOffOnlyForItsLine)
{
    EXPECT_EQ(MessageWithoutLine(12, "Line 12: Register 9 does not exist"), "Register 9 does not exist");
    EXPECT_EQ(MessageWithoutLine(12, "Line 1: x"), "Line 1: x");
}

} // namespace
