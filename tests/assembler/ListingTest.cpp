// Listing columns: address, word, bits, source line, label, mnemonic and
// operands, one line per word placed in memory.

#include "AssembleHelpers.h"

#include <gtest/gtest.h>

namespace
{
class Listing : public testing::Test
{
protected:
    // Assembles the program once for the whole suite, and the tests only read the lines it leaves
    // in s_Lines. If the assembly fails, s_Lines stays empty and the tests fail on their own
    // comparisons.
    static void SetUpTestSuite()
    {
        // The number after each source line is its line in the file, and the addresses are those
        // of the words it places. The expected rows below depend on both, so a statement put in
        // the middle shifts all that follow.
        const SAssembly assembly = AssembleSource(
            "        .ORIG x3000\n"                         // 1
            "LOOP    ADD R1, R1, #-1\n"                     // 2  x3000
            "        RET\n"                                 // 3  x3001
            "        JMP R7\n"                              // 4  x3002
            "        JMP R3\n"                              // 5  x3003
            "        HALT\n"                                // 6  x3004
            "        NOP\n"                                 // 7  x3005
            "BUF     .BLKW #3 #0\n"                         // 8  x3006-x3008
            "        .STRINGZ \"Hi\"\n"                     // 9  x3009-x300B
            "        BRp LOOP\n"                            // 10 x300C
            "        BRp #-14\n"                            // 11 x300D, to x3000
            "ABCDEFGHIJKLMNOPQRST ADD R3, R3, R4\n"         // 12 x300E
            "        .END\n");
        ASSERT_EQ(assembly.nResult, 0) << testing::PrintToString(assembly.Messages);
        s_Lines = assembly.Lines(".lst");
    }

    // An index past the end gives a text that no listing line equals, so a short listing fails the
    // comparison instead of reading outside the vector.
    static std::string Line(std::size_t nIndex)
    {
        return nIndex < s_Lines.size() ? s_Lines[nIndex] : "<no line " + std::to_string(nIndex) + ">";
    }

    static std::vector<std::string> s_Lines;
};

std::vector<std::string> Listing::s_Lines;

// One line for .ORIG, six for the statements up to NOP, three each for .BLKW and .STRINGZ, two for
// the branches and one for the last ADD make 16. The .END line places no word and is not listed.
TEST_F(Listing, HasOneLinePerWordAndNothingElse)
{
    EXPECT_EQ(s_Lines.size(), 16u);
}

// The origin is not a word in memory, so its row shows address 0000 and has the origin itself in
// the word column.
TEST_F(Listing, OrigLineShowsAddressZeroNoLabelAndTheOrigin)
{
    EXPECT_EQ(Line(0), "(0000) 3000  0011000000000000 (   1)                 .ORIG x3000");
}

TEST_F(Listing, LabelledAddShowsEveryColumn)
{
    EXPECT_EQ(Line(1), "(3000) 127F  0001001001111111 (   2) LOOP            ADD   R1 R1 #-1");
}

// RET and JMP R7 both assemble to xC1C0, and both list as RET whichever was written. The mnemonic
// is padded even without operands, hence the spaces at the end.
TEST_F(Listing, JmpThroughR7ListsAsRetAndOtherRegistersAsJmp)
{
    EXPECT_EQ(Line(2), "(3001) C1C0  1100000111000000 (   3)                 RET   ");
    EXPECT_EQ(Line(3), "(3002) C1C0  1100000111000000 (   4)                 RET   ");
    EXPECT_EQ(Line(4), "(3003) C0C0  1100000011000000 (   5)                 JMP   R3");
}

// HALT is TRAP x25 under another name, and the listing shows the general form.
TEST_F(Listing, HaltListsAsTrap)
{
    EXPECT_EQ(Line(5), "(3004) F025  1111000000100101 (   6)                 TRAP  x25");
}

// The word x0000 is a branch with no condition bits and offset 0. Its target is counted from the
// following address: x3005 + 1 + 0 = x3006.
TEST_F(Listing, NopListsAsBrnopWithTheNextAddress)
{
    EXPECT_EQ(Line(6), "(3005) 0000  0000000000000000 (   7)                 BRNOP x3006");
}

TEST_F(Listing, BlkwGivesOneFillLinePerWordWithTheLabelOnTheFirst)
{
    EXPECT_EQ(Line(7), "(3006) 0000  0000000000000000 (   8) BUF             .FILL x0000");
    EXPECT_EQ(Line(8), "(3007) 0000  0000000000000000 (   8)                 .FILL x0000");
    EXPECT_EQ(Line(9), "(3008) 0000  0000000000000000 (   8)                 .FILL x0000");
}

TEST_F(Listing, StringzGivesOneFillLinePerCharacterAndTheZero)
{
    EXPECT_EQ(Line(10), "(3009) 0048  0000000001001000 (   9)                 .FILL x0048");
    EXPECT_EQ(Line(11), "(300A) 0069  0000000001101001 (   9)                 .FILL x0069");
    EXPECT_EQ(Line(12), "(300B) 0000  0000000000000000 (   9)                 .FILL x0000");
}

// Offsets count from the address after the branch. LOOP is x3000 - x300D = -13, nine bits x1F3,
// which gives x03F3. The second branch reaches x300E - 14 = x3000 as well, but it was written as a
// number, so it lists the address and not LOOP.
TEST_F(Listing, BranchShowsTheLabelNameOrTheNumericTarget)
{
    EXPECT_EQ(Line(13), "(300C) 03F3  0000001111110011 (  10)                 BRP   LOOP");
    EXPECT_EQ(Line(14), "(300D) 03F2  0000001111110010 (  11)                 BRP   x3000");
}

// The label has 20 letters and is not cut; one space still separates it from the mnemonic.
TEST_F(Listing, LabelLongerThanItsColumnPushesTheRestRight)
{
    EXPECT_EQ(Line(15), "(300E) 16C4  0001011011000100 (  12) ABCDEFGHIJKLMNOPQRST ADD   R3 R3 R4");
}
} // namespace
