// Where the outputs go: beside the source, named after it without its
// extension, where only the last dot after the last folder separator counts.

#include "AssembleHelpers.h"

#include "support/TestSupport.h"
#include "translate/Paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

namespace
{
struct SPathCase
{
    const char* pszName;
    const char* pszPath;
    const char* pszBase;
};

std::ostream& operator<<(std::ostream& stream, const SPathCase& row)
{
    return stream << row.pszPath;
}

class StripExtensionCase : public testing::TestWithParam<SPathCase>
{
};

TEST_P(StripExtensionCase, CutsAtTheLastDotOfTheFileName)
{
    std::string strPath = GetParam().pszPath;
    StripExtension(strPath);
    EXPECT_EQ(strPath, GetParam().pszBase);
}

const SPathCase kPathCases[] = {
    {"ExtensionRemoved", "/work/prog.asm", "/work/prog"},
    {"DotInAFolderNameIsKept", "/home/u/my.dir/prog", "/home/u/my.dir/prog"},
    {"OnlyTheLastExtensionGoes", "prog.tar.asm", "prog.tar"},
};

INSTANTIATE_TEST_SUITE_P(Paths, StripExtensionCase, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<SPathCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(OutputPaths, SourceWithoutExtensionInADottedFolderWritesBesideIt)
{
    CTempDir folder;
    ASSERT_EQ(::mkdir(folder.File("my.dir").c_str(), 0755), 0);
    WriteFileBytes(folder.File("my.dir/prog"), ProgramAt3000("HALT"));

    const SAssembly assembly = AssemblePath(folder.File("my.dir/prog"));
    ASSERT_EQ(assembly.nResult, 0);
    for (const char* pszExtension : kOutputExtensions)
    {
        EXPECT_TRUE(FileExists(folder.File(std::string("my.dir/prog") + pszExtension))) << pszExtension;
        EXPECT_FALSE(FileExists(folder.File(std::string("my") + pszExtension))) << pszExtension;
    }
    EXPECT_EQ(ReadFileBytes(folder.File("my.dir/prog.hex")), "3000\nF025\n");
}

TEST(OutputPaths, DoubleExtensionKeepsAllButTheLast)
{
    CTempDir folder;
    WriteFileBytes(folder.File("prog.tar.asm"), ProgramAt3000("HALT"));
    ASSERT_EQ(AssemblePath(folder.File("prog.tar.asm")).nResult, 0);
    for (const char* pszExtension : kOutputExtensions)
        EXPECT_TRUE(FileExists(folder.File(std::string("prog.tar") + pszExtension))) << pszExtension;
}
} // namespace
