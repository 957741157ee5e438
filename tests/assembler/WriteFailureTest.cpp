// Outputs that cannot be created or written: the Assemble flow ends with
// status -2 and leaves on disk whatever it created.

#include "AssembleHelpers.h"

#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const std::string kProgram = ProgramAt3000("LOOP ADD R1, R1, #-1\nBRp LOOP\nHALT");

int Assemble(const std::string& strPath, CRecordingTarget& target)
{
    const int nResult = AssembleFile(target, strPath);
    EXPECT_EQ(target.m_nErrors, nResult);
    return nResult;
}

void ExpectOnlyProgressLines(const CRecordingTarget& target)
{
    for (const auto& message : target.m_Messages)
        EXPECT_EQ(message.first, 0) << message.second;
    ASSERT_FALSE(target.m_Messages.empty());
    EXPECT_EQ(target.m_Messages.back().second, "Pass 2 - 0 error(s)");
}

std::string OutputName(const testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param + 1);
}

class UnopenableOutput : public testing::TestWithParam<const char*>
{
};

// A folder in the output's place cannot be opened as a file, even by root.
TEST_P(UnopenableOutput, FailsWithTheOtherOutputsCreatedEmpty)
{
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    for (const char* pszExtension : kOutputExtensions)
        if (pszExtension != GetParam())
            WriteFileBytes(folder.File(std::string("prog") + pszExtension), "stale output");
    ASSERT_EQ(::mkdir(folder.File(std::string("prog") + GetParam()).c_str(), 0755), 0);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    ExpectOnlyProgressLines(target);
    for (const char* pszExtension : kOutputExtensions)
    {
        if (pszExtension == GetParam())
            continue;
        const std::string strOutput = folder.File(std::string("prog") + pszExtension);
        EXPECT_TRUE(FileExists(strOutput)) << pszExtension;
        EXPECT_EQ(ReadFileBytes(strOutput), "") << pszExtension;
    }
}

INSTANTIATE_TEST_SUITE_P(EachOutput, UnopenableOutput, testing::ValuesIn(kOutputExtensions), OutputName);

TEST(WriteFailure, ReadOnlyListingFileIsAWriteFailure)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only files";
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    WriteFileBytes(folder.File("prog.lst"), "");
    ASSERT_EQ(::chmod(folder.File("prog.lst").c_str(), 0444), 0);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    for (const char* pszExtension : {".obj", ".bin", ".hex", ".sym"})
    {
        EXPECT_TRUE(FileExists(folder.File(std::string("prog") + pszExtension))) << pszExtension;
        EXPECT_EQ(ReadFileBytes(folder.File(std::string("prog") + pszExtension)), "") << pszExtension;
    }
}

class FullDevice : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!FileExists("/dev/full"))
            GTEST_SKIP() << "no /dev/full";
    }
};

// /dev/full opens but refuses every byte, so only the write or the final
// flush can notice.
TEST_P(FullDevice, OutputThatRefusesBytesIsAWriteFailure)
{
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    ASSERT_EQ(::symlink("/dev/full", folder.File(std::string("prog") + GetParam()).c_str()), 0);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    ExpectOnlyProgressLines(target);
}

INSTANTIATE_TEST_SUITE_P(EachOutput, FullDevice, testing::ValuesIn(kOutputExtensions), OutputName);

TEST_F(FullDevice, CommandLineExitsWith2AndSaysWhy)
{
    CTempDir folder;
    WriteFileBytes(folder.File("prog.asm"), kProgram);
    ASSERT_EQ(::symlink("/dev/full", folder.File("prog.lst").c_str()), 0);

    std::string strOutput;
    const int nExit = RunCommand(
        "cd '" + folder.Path() + "' && '" QUORVEL_CLI "' assemble prog.asm 2>stderr.txt", strOutput);
    EXPECT_EQ(nExit, 2);
    EXPECT_EQ(ReadFileBytes(folder.File("stderr.txt")), "Unexpected error writing output file\n");
    EXPECT_EQ(strOutput,
              "Assembling prog.asm...\n"
              "Starting Pass 1...\n"
              "Pass 1 - 0 error(s)\n"
              "Starting Pass 2...\n"
              "Pass 2 - 0 error(s)\n");
}

class SourceInOutputsPlace : public testing::TestWithParam<const char*>
{
};

// A source named like one of its outputs must survive the assembly.
TEST_P(SourceInOutputsPlace, IsAWriteFailureThatKeepsTheSource)
{
    CTempDir folder;
    const std::string strSource = folder.File(std::string("prog") + GetParam());
    WriteFileBytes(strSource, kProgram);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    ExpectOnlyProgressLines(target);
    EXPECT_EQ(ReadFileBytes(strSource), kProgram);
}

// The refused output counts as one that failed to open: the other four are
// opened, and so created empty, all the same.
TEST_P(SourceInOutputsPlace, OtherOutputsAreCreatedEmpty)
{
    CTempDir folder;
    const std::string strSource = folder.File(std::string("prog") + GetParam());
    WriteFileBytes(strSource, kProgram);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    for (const char* pszExtension : kOutputExtensions)
    {
        if (pszExtension == GetParam())
            continue;
        const std::string strOutput = folder.File(std::string("prog") + pszExtension);
        EXPECT_TRUE(FileExists(strOutput)) << pszExtension;
        EXPECT_EQ(ReadFileBytes(strOutput), "") << pszExtension;
    }
}

INSTANTIATE_TEST_SUITE_P(EachOutput, SourceInOutputsPlace, testing::ValuesIn(kOutputExtensions),
                         OutputName);

TEST(WriteFailure, ListingThatIsASymbolicLinkToTheSourceKeepsTheSource)
{
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    ASSERT_EQ(::symlink("prog.asm", folder.File("prog.lst").c_str()), 0);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    EXPECT_EQ(ReadFileBytes(strSource), kProgram);
}

TEST(WriteFailure, ObjectFileThatIsAHardLinkToTheSourceKeepsTheSource)
{
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    ASSERT_EQ(::link(strSource.c_str(), folder.File("prog.obj").c_str()), 0);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    EXPECT_EQ(ReadFileBytes(strSource), kProgram);
}

// Earlier outputs longer than the new ones: after a failure each file holds
// only the start of its new content, never a tail of the old one.
TEST_F(FullDevice, FailureLeavesNoTailOfTheOldOutputs)
{
    const SAssembly clean = AssembleSource(kProgram);
    ASSERT_EQ(clean.nResult, 0);

    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    for (const char* pszExtension : {".obj", ".bin", ".hex", ".sym"})
        WriteFileBytes(folder.File(std::string("prog") + pszExtension), std::string(100000, 'Z'));
    ASSERT_EQ(::symlink("/dev/full", folder.File("prog.lst").c_str()), 0);

    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    for (const char* pszExtension : {".obj", ".bin", ".hex", ".sym"})
    {
        const std::string strBytes = ReadFileBytes(folder.File(std::string("prog") + pszExtension));
        const std::string& strNew = clean.Output(pszExtension).strBytes;
        EXPECT_EQ(strBytes.find('Z'), std::string::npos) << pszExtension << " keeps old bytes";
        EXPECT_EQ(strNew.compare(0, strBytes.size(), strBytes), 0) << pszExtension << ": " << strBytes;
    }
}
} // namespace
