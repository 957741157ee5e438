// Texts and tokens at and beyond the lengths the reader can hold: a label or
// string of more than 255 characters is an error that stops the assembly
// after pass 1; a token of more than 16382 characters cannot be scanned and
// makes the read fail.

#include "PassOne.h"

#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using V = std::vector<std::string>;

// What one AssembleFile run left behind, gathered into plain values so that a test can check it
// after the recording target is gone.
struct CAssembly
{
    std::string strPath;
    // 0 on success, the number of errors when pass 1 rejects the source, -1 when the read itself
    // fails.
    int nResult;
    V messages;
    bool bObjectWritten;
};

CAssembly Assemble(const CTempDir& dir, const std::string& strSource)
{
    CAssembly assembly;
    // The name is fixed, so a caller needs a fresh CTempDir for each source: an object file left
    // by an earlier run in the same directory would be taken for this run's.
    assembly.strPath = dir.File("limits.asm");
    WriteFileBytes(assembly.strPath, strSource);
    CRecordingTarget target;
    assembly.nResult = AssembleFile(target, assembly.strPath);
    assembly.messages = target.Texts();
    assembly.bObjectWritten = FileExists(dir.File("limits.obj"));
    return assembly;
}

// The longest label that is accepted and the shortest that is refused. A run of 'L' matches no
// opcode or register, so it scans as a label.
const std::string kLabel255(255, 'L');
const std::string kLabel256(256, 'L');

TEST(ReaderLimits, TextsOf255CharactersAssemble)
{
    // The label rows use the name as definition and as operand, so both places are held to the
    // limit. The colon and the quotes do not count: "LLL...:" is 256 characters long and the
    // quoted string 257, yet both pass with 255 of text.
    const std::string rows[] = {
        kLabel255 + " HALT\nBR " + kLabel255,
        kLabel255 + ": HALT\nJSR " + kLabel255,
        ".STRINGZ \"" + std::string(255, 'S') + "\"",
    };
    for (const std::string& strStatements : rows)
    {
        CTempDir dir;
        const CAssembly assembly = Assemble(dir, ".ORIG x3000\n" + strStatements + "\n.END\n");
        EXPECT_EQ(assembly.nResult, 0) << testing::PrintToString(assembly.messages);
        EXPECT_TRUE(assembly.bObjectWritten);
    }
}

TEST(ReaderLimits, LongerTextsAreErrorsThatStopAfterPass1)
{
    const struct
    {
        const char* pszName;
        std::string strStatement;
        const char* pszMessage;
    } rows[] = {
        {"LabelInFront", kLabel256 + " HALT", "Line 2: Label exceeds maximum length of 255 characters"},
        {"LabelWithColon", kLabel256 + ": HALT", "Line 2: Label exceeds maximum length of 255 characters"},
        {"LabelOperand", "LD R0, " + kLabel256, "Line 2: Label exceeds maximum length of 255 characters"},
        {"String", ".STRINGZ \"" + std::string(256, 'S') + "\"",
         "Line 2: String exceeds maximum length of 255 characters"},
    };
    for (const auto& row : rows)
    {
        CTempDir dir;
        const CAssembly assembly = Assemble(dir, ".ORIG x3000\n" + row.strStatement + "\n.END\n");
        // The whole list is compared, so a "Starting Pass 2..." line after the error count would
        // fail the test.
        const V expected = {"Assembling " + assembly.strPath + "...", "Starting Pass 1...",
                            row.pszMessage, "Pass 1 - 1 error(s)"};
        EXPECT_EQ(assembly.messages, expected) << row.pszName;
        EXPECT_EQ(assembly.nResult, 1) << row.pszName;
        EXPECT_FALSE(assembly.bObjectWritten) << row.pszName;
    }
}

TEST(ReaderLimits, LabelOf255CharactersKeepsItsWholeName)
{
    CPassOne pass;
    ASSERT_TRUE(pass.ParseSource(".ORIG x3000\nHALT\n" + kLabel255 + " HALT\n.END\n"));
    EXPECT_EQ(pass.Messages(), V{});
    // HALT fills x3000, so the label behind it stands for x3001.
    EXPECT_EQ(pass.Assembler().LookupLabel(kLabel255), 0x3001);
    // A name cut by one character, or a lookup that matched prefixes, would find this shorter
    // label; -1 means not found.
    EXPECT_EQ(pass.Assembler().LookupLabel(std::string(254, 'L')), -1);
}

// A bad word keeps the label logic out of the way.
std::string BadWord(std::size_t nLength) { return "1" + std::string(nLength - 1, 'a'); }

TEST(ReaderLimits, TokenOf16382CharactersIsRead)
{
    CPassOne pass;
    const std::string strWord = BadWord(16382);
    EXPECT_TRUE(pass.ParseSource(".ORIG x3000\n" + strWord + " HALT\n.END\n"));
    // The message quotes all 16382 characters, and being the sole message it also shows that the
    // HALT after the word still parses.
    EXPECT_EQ(pass.Messages(), V{"Line 2: Invalid label '" + strWord + "'"});
}

TEST(ReaderLimits, LongerTokenFailsTheReadAndKeepsWhatCameBefore)
{
    CPassOne pass;
    // One character more than the test above, and the parse returns false instead of recording a
    // message.
    EXPECT_FALSE(pass.ParseSource(".ORIG x3000\nHALT\n" + BadWord(16383) + " HALT\n.END\n"));
    const std::vector<CStatementView> statements = ViewStatements(pass.Assembler());
    // Must stop the test here when it fails, as the next check indexes the second statement.
    ASSERT_GE(statements.size(), 2u);
    EXPECT_EQ(statements[1].nLine, 2);
    // The word taken by HALT stays counted: x3000 + 1, although the read failed on the next line.
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3001);
}

TEST(ReaderLimits, LongerTokenFailsTheAssembly)
{
    CTempDir dir;
    // With its quotes the token has 20002 characters. A string of 256 is scanned and counted as an
    // error, giving 1; this one cannot be scanned at all, hence -1.
    const CAssembly assembly = Assemble(dir, ".ORIG x3000\n\"" + std::string(20000, 's') + "\"\n.END\n");
    EXPECT_EQ(assembly.nResult, -1);
    EXPECT_FALSE(assembly.bObjectWritten);
}

TEST(ReaderLimits, LongCommentIsNoToken)
{
    CPassOne pass;
    // The comment is more than twice the longest token, and the HALT after it must still be read,
    // which moves the location from x3000 to x3001.
    EXPECT_TRUE(pass.ParseSource(".ORIG x3000\n; " + std::string(40000, 'c') + "\nHALT\n.END\n"));
    EXPECT_EQ(pass.Messages(), V{});
    EXPECT_EQ(pass.Assembler().GetLocation(), 0x3001);
}

// The parse ends at .END, so an overlong token after it is never scanned.
TEST(ReaderLimits, LongTokenAfterEndIsNeverRead)
{
    CPassOne pass;
    EXPECT_TRUE(pass.ParseSource(".ORIG x3000\nHALT\n.END\n" + BadWord(20000) + "\n"));
    EXPECT_EQ(pass.Messages(), V{});
}

} // namespace
