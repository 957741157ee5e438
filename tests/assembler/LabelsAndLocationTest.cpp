// The location counter with its one overflow message, and the symbol table:
// duplicate definitions, exact lookups, and the order of the symbol file.

#include "AssembleHelpers.h"

#include "assembler/Assembler.h"
#include "assembler/StatementKind.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// The fixed part of the message; each expected error puts its own "Line N: " before it.
const char kBeyond[] = "Instruction uses memory beyond memory location xFFFF";

// One source with the complete list of errors it must give; an empty list means that it assembles.
struct SLocationCase
{
    const char* pszName;
    std::string strSource;
    CMessages Errors;
};

std::ostream& operator<<(std::ostream& stream, const SLocationCase& row)
{
    return stream << row.pszName;
}

class LocationCounter : public testing::TestWithParam<SLocationCase>
{
};

TEST_P(LocationCounter, ReportsTheFirstStatementBeyondXFFFFOnce)
{
    const SLocationCase& row = GetParam();
    const SAssembly assembly = AssembleSource(row.strSource);
    EXPECT_EQ(assembly.Errors(), row.Errors);
    // The result is the number of errors, so it follows from the row and needs no field of its
    // own.
    EXPECT_EQ(assembly.nResult, static_cast<int>(row.Errors.size()));
}

// The rows sit on both sides of the limit. From xFFF0, 16 words end exactly at xFFFF, while 17
// need x10000. The string "ab" takes three words with its zero, so from xFFFE it is one too long.
// Where statements follow the one that crossed, as the third .FILL and the HALT do, they add no
// message.
const SLocationCase kLocationCases[] = {
    {"FillAtXFFFFFits", ".ORIG xFFFF\n.FILL #1\n.END\n", {}},
    {"SecondFillCrossesThirdSaysNothing", ".ORIG xFFFF\n.FILL #1\n.FILL #2\n.FILL #3\n.END\n",
     {{3, std::string("Line 3: ") + kBeyond}}},
    {"BlkwEndingAtXFFFFFits", ".ORIG xFFF0\n.BLKW #16 #7\n.END\n", {}},
    {"BlkwOneWordTooLong", ".ORIG xFFF0\n.BLKW #17 #7\nHALT\n.END\n", {{2, std::string("Line 2: ") + kBeyond}}},
    {"StringzCrossing", ".ORIG xFFFE\n.STRINGZ \"ab\"\n.END\n", {{2, std::string("Line 2: ") + kBeyond}}},
};

INSTANTIATE_TEST_SUITE_P(EndOfMemory, LocationCounter, testing::ValuesIn(kLocationCases),
                         [](const testing::TestParamInfo<SLocationCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(LocationCounter, OverflowStopsBeforePass2)
{
    const SAssembly assembly = AssembleSource(".ORIG xFFFF\n.FILL #1\nBR NOWHERE\n.END\n");
    const CMessages expected = {{3, std::string("Line 3: ") + kBeyond}};
    EXPECT_EQ(assembly.Errors(), expected);
    for (const auto& message : assembly.Messages)
        EXPECT_NE(message.second, "Starting Pass 2...");
}

// After the second .FILL the location is x10000. That alone is no error, since no statement is
// placed there.
TEST(LocationCounter, ObjectWordsOfAProgramEndingAtXFFFF)
{
    const SAssembly assembly = AssembleSource(".ORIG xFFFE\n.FILL #1\n.FILL #2\n.END\n");
    ASSERT_EQ(assembly.nResult, 0);
    const std::vector<unsigned> expected = {0xFFFE, 1, 2};
    EXPECT_EQ(assembly.ObjectWords(), expected);
}

TEST(DuplicateLabel, IsReportedOnTheSecondDefinitionWithTheFirstLine)
{
    const SAssembly assembly = AssembleSource(ProgramAt3000(
        "DUP ADD R0, R0, #1\n"   // line 2
        "HALT\n"                 // line 3
        "DUP ADD R1, R1, #1"));  // line 4
    const CMessages expected = {{4, "Line 4: Duplicate label 'DUP' found with label on line 2"}};
    EXPECT_EQ(assembly.Errors(), expected);
    EXPECT_EQ(assembly.nResult, 1);
    // One error is enough to keep all five outputs from being written.
    for (const SOutputFile& output : assembly.Outputs)
        EXPECT_FALSE(output.bExists);
}

// The label table driven directly, as the reader's hand-off does: each
// label is defined at the location counter just before its statement.
class LabelTable : public testing::Test
{
protected:
    void SetUp() override { m_Assembler.AddStatement(KIND_ORIG, 0x3000, 0, 0, 0, nullptr, 0, 1); }

    // The label must be defined first, because AddStatement moves the location on and the label
    // would get the address after its statement. A null label adds the statement alone.
    void Add(const char* pszLabel, int nKind, int nOperand1, int nLine)
    {
        if (pszLabel != nullptr)
            m_Assembler.DefineLabel(pszLabel, nLine, -1);
        m_Assembler.AddStatement(nKind, nOperand1, 0, 0, 0, nullptr, 0, nLine);
    }

    // The order of these members matters: m_Active is built from m_Target, so the target must
    // exist before it and be destroyed after it. Messages from m_Assembler are then found in
    // m_Target.
    CRecordingTarget m_Target;
    CActiveTranslation m_Active{m_Target};
    CAssembler m_Assembler;
};

// The second DUP stands at x3001, so a lookup that gave that address would show that the first
// definition had been overwritten. Its statement is still added.
TEST_F(LabelTable, FirstDefinitionOfADuplicateStaysInForce)
{
    Add("DUP", KIND_TRAP, 0x25, 2);   // x3000
    Add("DUP", KIND_TRAP, 0x25, 3);   // x3001
    EXPECT_EQ(m_Assembler.LookupLabel("DUP"), 0x3000);
    const CMessages expected = {{3, "Line 3: Duplicate label 'DUP' found with label on line 2"}};
    EXPECT_EQ(m_Target.m_Messages, expected);
}

// The tries differ from LOOP in case, by a missing last letter and by an extra one; -1 is the
// answer for a label that is not there.
TEST_F(LabelTable, LookupIsExact)
{
    Add("LOOP", KIND_TRAP, 0x25, 2);
    EXPECT_EQ(m_Assembler.LookupLabel("LOOP"), 0x3000);
    EXPECT_EQ(m_Assembler.LookupLabel("loop"), -1);
    EXPECT_EQ(m_Assembler.LookupLabel("LOO"), -1);
    EXPECT_EQ(m_Assembler.LookupLabel("LOOP2"), -1);
}

// A .BLKW of 0 words leaves the location at x3000, so SECOND gets the address of FIRST. Looking up
// by name finds both, but looking up by address must choose one. The TRAP then takes one word,
// which leaves the location at x3001.
TEST_F(LabelTable, LabelsAfterAnEmptyBlkwShareAnAddressAndTheFirstNamesIt)
{
    Add("FIRST", KIND_BLKW, 0, 2);
    Add("SECOND", KIND_TRAP, 0x25, 3);
    EXPECT_EQ(m_Assembler.LookupLabel("FIRST"), 0x3000);
    EXPECT_EQ(m_Assembler.LookupLabel("SECOND"), 0x3000);
    EXPECT_EQ(m_Assembler.FindLabelAt(0x3000), "FIRST");
    EXPECT_EQ(m_Assembler.FindLabelAt(0x3001), "");
    EXPECT_EQ(m_Assembler.GetLocation(), 0x3001);
    EXPECT_TRUE(m_Target.m_Messages.empty());
}

// The labels are defined out of order so that neither definition order nor address order can pass.
// By byte value the capitals come first, then '_' (x5F), then 'a' (x61), where a sort that ignores
// case would put "a" beside "A". LOOP comes before LOOP2 because it is a prefix of it.
TEST(SymbolFile, RowsSortByUnsignedBytesWithAPrefixFirst)
{
    const SAssembly assembly = AssembleSource(ProgramAt3000(
        "a     .FILL #0\n"    // x3000
        "LOOP2 .FILL #0\n"    // x3001
        "B     .FILL #0\n"    // x3002
        "_x    .FILL #0\n"    // x3003
        "LOOP  .FILL #0\n"    // x3004
        "A     .FILL #0"));   // x3005
    ASSERT_EQ(assembly.nResult, 0);
    EXPECT_EQ(assembly.Output(".sym").strBytes,
              "//Symbol Name\t\tPage Address\n"
              "//----------------\t------------\n"
              "//\tA                       3005\n"
              "//\tB                       3002\n"
              "//\tLOOP                    3004\n"
              "//\tLOOP2                   3001\n"
              "//\t_x                      3003\n"
              "//\ta                       3000\n");
}
} // namespace
