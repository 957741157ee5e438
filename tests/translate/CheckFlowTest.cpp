// The check flows run the commands over text in memory: the same messages
// as the commands on a saved file, and no file written.

#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;

// Skipping dot names also leaves out "." and "..". The names come in readdir's order, which is
// unspecified, and a folder that cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const std::string& strPath)
{
    std::vector<std::string> names;
    if (DIR* pDir = ::opendir(strPath.c_str()))
    {
        while (const dirent* pEntry = ::readdir(pDir))
            if (pEntry->d_name[0] != '.')
                names.push_back(pEntry->d_name);
        ::closedir(pDir);
    }
    return names;
}

struct SCheckCase
{
    // Becomes the end of the googletest name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* pszName;
    // A string with its own length, since one case has a null byte in the middle.
    std::string strSource;
};

class CheckSourceTest : public testing::TestWithParam<SCheckCase>
{
};

// The run on the saved file gives the expected result, and the run in memory must match it message
// for message, line numbers included.
TEST_P(CheckSourceTest, GivesTheMessagesOfAssembleAndWritesNothing)
{
    const SCheckCase& check = GetParam();
    CTempDir dir;
    const std::string strPath = dir.File("prog.asm");
    WriteFileBytes(strPath, check.strSource);
    CRecordingTarget assembled;
    const int nAssembled = AssembleFile(assembled, strPath);
    // The outputs of a clean assembly go; the check must add none.
    for (const char* pszExtension : {".obj", ".bin", ".hex", ".sym", ".lst"})
        std::remove((dir.File("prog") + pszExtension).c_str());

    CRecordingTarget checked;
    // The same path serves as the name because the "Assembling" line shows it; another name would
    // make the message lists differ.
    const int nChecked = CheckSource(checked, strPath, check.strSource.data(), check.strSource.size());
    EXPECT_EQ(nChecked, nAssembled);
    EXPECT_EQ(checked.m_Messages, assembled.m_Messages);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"prog.asm"});
}

// The s suffix on the NulBytes text keeps what follows the null; a plain literal would be cut
// there.
INSTANTIATE_TEST_SUITE_P(
    Sources, CheckSourceTest,
    testing::Values(SCheckCase{"Clean", ".ORIG x3000\nAND R0, R0, #0\nHALT\n.END\n"},
                    SCheckCase{"PassOneErrors", ".ORIG x3000\nADD R0, R0, #99\nLD R9, X\n.END\n"},
                    SCheckCase{"PassTwoErrors", ".ORIG x3000\nLD R0, NOWHERE\nBR FAR\n.END\n"},
                    SCheckCase{"CrLfAndLoneCr", ".ORIG x3000\r\nADD R0, R0, #99\rHALT\r\n.END\r\n"},
                    SCheckCase{"NulBytes", ".ORIG x3000\n\0HALT\n.END\n"s},
                    SCheckCase{"Empty", ""},
                    SCheckCase{"NoEnd", ".ORIG x3000\nHALT"}),
    [](const testing::TestParamInfo<SCheckCase>& info) { return std::string(info.param.pszName); });

TEST(CheckRows, GivesTheMessagesOfConvertAndWritesNothing)
{
    // Read in base 2, only the first row is well formed: the second has 11 digits, the third ends
    // in a 2 and the fourth is hexadecimal.
    const std::string strRows = "0011000000000000\n01010000001\n0101000000100002\nF025\n"s;
    CTempDir dir;
    const std::string strPath = dir.File("rows.bin");
    WriteFileBytes(strPath, strRows);
    CRecordingTarget converted;
    const int nConverted = ConvertFile(converted, strPath, 2);
    // Must go before the check, or the folder listing below would find it.
    std::remove(dir.File("rows.obj").c_str());

    CRecordingTarget checked;
    EXPECT_EQ(CheckRows(checked, strPath, strRows.data(), strRows.size(), 2), nConverted);
    EXPECT_EQ(checked.m_Messages, converted.m_Messages);
    // Makes sure that error messages were compared, not two clean runs or two failure statuses.
    EXPECT_GT(nConverted, 0);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"rows.bin"});
}

// No rows.hex exists on disk: the name is only shown in the progress line.
TEST(CheckRows, HexRowsInMemoryAreCheckedInBase16)
{
    const std::string strRows = "3000\n50G0\n";
    CRecordingTarget checked;
    EXPECT_EQ(CheckRows(checked, "rows.hex", strRows.data(), strRows.size(), 16), 1);
    // The opening line, one error and the closing line. The error is the middle one and belongs to
    // row 2, where G is no hexadecimal digit. ASSERT stops the test before a shorter list is
    // indexed.
    ASSERT_EQ(checked.m_Messages.size(), 3u);
    EXPECT_EQ(checked.m_Messages[1].first, 2);
}
} // namespace
