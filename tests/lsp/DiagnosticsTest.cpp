// Where each kind of message is placed on its line: the token its reporter
// names, else the whole line.

#include "lsp/Diagnostics.h"

#include "assembler/Assembler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// A line whose check gives the message first, and the
// bytes of that line the message's span covers (-1: the whole line).
struct SSpanRow
{
    const char* pszName;
    EDocumentKind eKind;
    std::string strLine;
    std::string strMessage;
    int nStart;
    int nEnd;
};

const std::string kLongLabel(256, 'L');

const SSpanRow g_SpanRows[] = {
    {"undefined label", EDocumentKind::source, "FOO BRz BAR", "Instruction references undefined label 'BAR'", 8, 11},
    {"label out of reach", EDocumentKind::source, "LD R1, FAR", "Instruction references label 'FAR' that cannot be represented in a 9 bit signed PC offset", 7, 10},
    // The first HERE was counted on the line after it, where the reader
    // saw that its statement had ended.
    {"duplicate label, its colon left out", EDocumentKind::source, "  HERE: HALT", "Duplicate label 'HERE' found with label on line 3", 2, 6},
    {"string where a label belongs, holding a quote", EDocumentKind::source, "LD R1, \"a'b\"", "Expected label or 9 bit signed PC offset, but found '\"a'b\"' instead", 7, 12},
    {"the second of two equal tokens", EDocumentKind::source, "LD R1, R1", "Expected label or 9 bit signed PC offset, but found 'R1' instead", 7, 9},
    {"register by its number", EDocumentKind::source, "ADD R1, R1, R09", "Register 9 does not exist", 12, 15},
    {"number out of range", EDocumentKind::source, "\tADD R1, R2, x-1F ; #3 in a comment", "-31 can not be represented as a signed number in 5 bits", 13, 17},
    {"label too long", EDocumentKind::source, "BRz " + kLongLabel, "Label exceeds maximum length of 255 characters", 4, 260},
    {"string too long", EDocumentKind::source, " .STRINGZ \"" + std::string(256, 's') + "\"", "String exceeds maximum length of 255 characters", 10, 268},
    {"bad opcode", EDocumentKind::source, "HALT XYZZY R1", "Unrecognized opcode or syntax error at or before 'R1'", 11, 13},
    {"no token named", EDocumentKind::source, "LD R1, #-5000", "-5000 can not be represented as a signed number in 9 bits", 7, 13},
    {"memory location named by number", EDocumentKind::source, "BR #-300", "-300 can not be represented as a signed number in 9 bits", 3, 8},
    {"character the converter rejects", EDocumentKind::rows2, "00010x01", "Unexpected character 'x'", 5, 6},
    {"row of the wrong length", EDocumentKind::rows16, "12", "Expected 4 hex digits, found 2", -1, -1},
};

// The lines of each document before the row's line, and after it.
std::string FirstLines(const SSpanRow& row)
{
    if (row.eKind != EDocumentKind::source)
        return row.eKind == EDocumentKind::rows2 ? "0011000000000000\r\n" : "3000\r\n";
    return ".ORIG x3000\r\nHERE .BLKW 1\r\n";
}

std::string LastLines(const SSpanRow& row)
{
    if (row.eKind != EDocumentKind::source)
        return "";
    return ".BLKW 1000\r\nFAR HALT\r\n.END\r\n";
}

// Each message comes with its token's span from where it is reported; the
// server takes the range from it (and the text without its line number).
TEST(DiagnosticsTest, EachMessageCarriesItsTokensSpan)
{
    for (const SSpanRow& row : g_SpanRows)
    {
        const std::string strFirstLines = FirstLines(row);
        const int nLine = static_cast<int>(std::count(strFirstLines.begin(), strFirstLines.end(), '\n'));
        const CLspDocument document("file:///p.txt", row.eKind,
                                    strFirstLines + row.strLine + "\r\n" + LastLines(row), 1);
        int nErrors = 0;
        std::unique_ptr<CAssembler> pAssembler;
        const std::vector<SDiagnostic> diagnostics = CheckDocument(document, nErrors, pAssembler);
        // The first message is the row's (an undefined label draws a
        // second one, over the whole line).
        ASSERT_FALSE(diagnostics.empty()) << row.pszName;
        const SDiagnostic& diagnostic = diagnostics[0];
        EXPECT_EQ(diagnostic.strMessage, row.strMessage) << row.pszName;
        const int nLength = static_cast<int>(row.strLine.size());
        EXPECT_EQ(diagnostic.range.start.nLine, nLine) << row.pszName;
        EXPECT_EQ(diagnostic.range.end.nLine, nLine) << row.pszName;
        EXPECT_EQ(diagnostic.range.start.nCharacter, row.nStart < 0 ? 0 : row.nStart) << row.pszName;
        EXPECT_EQ(diagnostic.range.end.nCharacter, row.nEnd < 0 ? nLength : row.nEnd) << row.pszName;
    }
}

// A span the line no longer holds falls back to the whole line.
TEST(DiagnosticsTest, SpanBeyondItsLineCoversTheLine)
{
    const CLspDocument document("file:///p.asm", EDocumentKind::source, "HALT\n.END\n", 1);
    const SLspRange range = MessageRange(document, SSourceSpan{1, 3, 9});
    EXPECT_EQ(range.start.nCharacter, 0);
    EXPECT_EQ(range.end.nCharacter, 4);
}

} // namespace
