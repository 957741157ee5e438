// Where the outputs go: beside the source, named after it without its
// extension, where only the last dot after the last folder separator counts.

#include "AssembleHelpers.h"

#include "support/TestSupport.h"
#include "translate/Paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A path and what must be left of it once the extension is removed.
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

// StripExtension changes the string in place, so the path is copied out of the parameter first.
TEST_P(StripExtensionCase, CutsAtTheLastDotOfTheFileName)
{
    std::string strPath = GetParam().pszPath;
    StripExtension(strPath);
    EXPECT_EQ(strPath, GetParam().pszBase);
}

// In the second row the only dot comes before the last slash, so nothing is cut. In the third only
// ".asm" goes, and ".tar" stays as part of the name.
const SPathCase kPathCases[] = {
    {"ExtensionRemoved", "/work/prog.asm", "/work/prog"},
    {"DotInAFolderNameIsKept", "/home/u/my.dir/prog", "/home/u/my.dir/prog"},
    {"OnlyTheLastExtensionGoes", "prog.tar.asm", "prog.tar"},
};

INSTANTIATE_TEST_SUITE_P(Paths, StripExtensionCase, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<SPathCase>& info) {
                             return std::string(info.param.pszName);
                         });

// Cutting at the last dot of the whole path would turn my.dir/prog into my and write my.obj one
// folder up. The loop therefore checks both that the right files exist and that those do not.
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

// Without the cut at the last dot only, prog.tar.asm would write prog.obj instead of prog.tar.obj.
TEST(OutputPaths, DoubleExtensionKeepsAllButTheLast)
{
    CTempDir folder;
    WriteFileBytes(folder.File("prog.tar.asm"), ProgramAt3000("HALT"));
    ASSERT_EQ(AssemblePath(folder.File("prog.tar.asm")).nResult, 0);
    for (const char* pszExtension : kOutputExtensions)
        EXPECT_TRUE(FileExists(folder.File(std::string("prog.tar") + pszExtension))) << pszExtension;
}
TEST(OutputPaths, LongerOutputsOfAnEarlierRunAreReplacedWhole)
{
    const std::string strProgram = ProgramAt3000("LOOP ADD R1, R1, #-1\nBRp LOOP\nHALT");
    CTempDir folder;
    WriteFileBytes(folder.File("prog.asm"), strProgram);
    // The old files are far longer than the new outputs, so writing over them without dropping the
    // rest would leave a tail of Z.
    for (const char* pszExtension : kOutputExtensions)
        WriteFileBytes(folder.File(std::string("prog") + pszExtension), std::string(100000, 'Z'));

    const SAssembly assembly = AssemblePath(folder.File("prog.asm"));
    ASSERT_EQ(assembly.nResult, 0);
    // The length 8 must be given, because the second byte is zero and would end the string there.
    // The word x03FE is BRp at x3001 with offset x3000 - x3002 = -2.
    EXPECT_EQ(assembly.Output(".obj").strBytes, std::string("\x30\x00\x12\x7F\x03\xFE\xF0\x25", 8));
    EXPECT_EQ(assembly.Output(".hex").strBytes, "3000\n127F\n03FE\nF025\n");
    EXPECT_EQ(assembly.Output(".bin").strBytes,
              "0011000000000000\n0001001001111111\n0000001111111110\n1111000000100101\n");
    EXPECT_EQ(assembly.Output(".sym").strBytes,
              "//Symbol Name\t\tPage Address\n//----------------\t------------\n"
              "//\tLOOP                    3000\n");
    // The origin line and one line for each of the three instructions.
    EXPECT_EQ(assembly.Lines(".lst").size(), 4u);
    EXPECT_EQ(assembly.Output(".lst").strBytes.find('Z'), std::string::npos);
}
} // namespace

namespace
{
// An output that is a link is written through to the file it names, which
// is replaced there; the link stays a link.
TEST(OutputPaths, LinkedOutputIsWrittenThroughToItsTarget)
{
    // A run without links supplies the bytes that the linked outputs must match.
    const SAssembly clean = AssembleSource(ProgramAt3000("HALT"));
    CTempDir folder;
    ASSERT_EQ(::mkdir(folder.File("kept").c_str(), 0755), 0);
    WriteFileBytes(folder.File("prog.asm"), ProgramAt3000("HALT"));
    WriteFileBytes(folder.File("kept/words.obj"), "old words");
    // A relative link target is resolved from the folder that holds the link, so this one leads to
    // kept/words.obj inside the temporary folder. The link for the listing uses a full path, which
    // covers both kinds.
    ASSERT_EQ(::symlink("kept/words.obj", folder.File("prog.obj").c_str()), 0);
    // A link to a file not made yet makes it.
    ASSERT_EQ(::symlink(folder.File("kept/new.lst").c_str(), folder.File("prog.lst").c_str()), 0);

    ASSERT_EQ(AssemblePath(folder.File("prog.asm")).nResult, 0);
    struct stat info;
    // lstat describes the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(::lstat(folder.File("prog.obj").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat(folder.File("prog.lst").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFileBytes(folder.File("kept/words.obj")), clean.Output(".obj").strBytes);
    EXPECT_EQ(ReadFileBytes(folder.File("kept/new.lst")), clean.Output(".lst").strBytes);
    // Checks both folders for leftovers, since the files are replaced in kept while the links
    // stand one level up.
    EXPECT_TRUE(HiddenFiles(folder.Path()).empty());
    EXPECT_TRUE(HiddenFiles(folder.File("kept")).empty());
}

// The temporary file beside an output must have a name the system takes
// even when the output's own name is as long as a name can be.
TEST(OutputPaths, OutputNamesOfTheLongestLengthAreWritten)
{
    CTempDir folder;
    // With a four-character extension the name has 255 characters, the usual limit for one file
    // name. All the output extensions have that length, so a temporary name made by adding to the
    // output's name would be too long.
    const std::string strBase(251, 'n');
    WriteFileBytes(folder.File(strBase + ".asm"), ProgramAt3000("HALT"));
    ASSERT_EQ(AssemblePath(folder.File(strBase + ".asm")).nResult, 0);
    for (const char* pszExtension : kOutputExtensions)
        EXPECT_TRUE(FileExists(folder.File(strBase + pszExtension))) << pszExtension;
    EXPECT_EQ(ReadFileBytes(folder.File(strBase + ".hex")), "3000\nF025\n");
}

TEST(OutputPaths, NewOutputsTakeTheUmaskAndOldOnesKeepTheirPermissions)
{
    CTempDir folder;
    WriteFileBytes(folder.File("prog.asm"), ProgramAt3000("HALT"));
    WriteFileBytes(folder.File("prog.lst"), "old listing");
    // Differs from what the umask below would give a new file, so a listing created afresh instead
    // of keeping its mode would be noticed.
    ASSERT_EQ(::chmod(folder.File("prog.lst").c_str(), 0604), 0);
    // The umask belongs to the whole process. It is put back right after the run and before any
    // assertion, so that a failure which leaves the test early cannot affect later tests.
    const mode_t previous = ::umask(027);
    const SAssembly assembly = AssemblePath(folder.File("prog.asm"));
    ::umask(previous);
    ASSERT_EQ(assembly.nResult, 0);
    struct stat info;
    ASSERT_EQ(::stat(folder.File("prog.obj").c_str(), &info), 0);
    // A new file asks for 0666, and the umask 027 takes away group write and all rights of others:
    // 0640. The mask 07777 drops the file type bits from st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(folder.File("prog.lst").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}
} // namespace
