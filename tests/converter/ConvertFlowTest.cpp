// The Convert command from a source path to its object file: the progress
// lines around the conversion, the object file's name, and the statuses -1
// (input not read) and -2 (output not written).

#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using namespace std::string_literals;
using Messages = std::vector<std::pair<int, std::string>>;

// Line number 0 marks a message that belongs to no row of the source; the start and count lines
// carry it, while an error carries the number of its row.
std::pair<int, std::string> Progress(const std::string& strText) { return {0, strText}; }

std::pair<int, std::string> Error(int nLine, const std::string& strText)
{
    return {nLine, "Line " + std::to_string(nLine) + ": " + strText};
}

std::pair<int, std::string> Starting(const std::string& strPath, int nBase)
{
    return Progress("Converting " + strPath + " from base " + std::to_string(nBase) + "...");
}

// The count is the value ConvertFile returns when that is zero or more. The runs here that end in
// -1 or -2 have no such line.
std::pair<int, std::string> Complete(int nErrors)
{
    return Progress("Convert complete - " + std::to_string(nErrors) + " error(s)");
}

struct SRun
{
    int nResult;
    Messages messages;
};

// Gives each run a target of its own, so that the messages can be compared as a whole list with
// nothing in it from an earlier command.
SRun ConvertPath(const std::string& strPath, int nBase)
{
    CRecordingTarget target;
    const int nResult = ConvertFile(target, strPath, nBase);
    // The result is also left in the target, as the editor's document keeps it.
    EXPECT_EQ(target.m_nErrors, nResult);
    return {nResult, target.m_Messages};
}

TEST(ConvertFlow, CleanConversionReportsStartAndCount)
{
    CTempDir dir;
    const std::string strSource = dir.File("prog.hex");
    // A row of four hex digits becomes one word of two bytes, high byte first: 3000 gives 30 00
    // and F025 gives F0 25.
    WriteFileBytes(strSource, "3000\nF025\n");
    const SRun run = ConvertPath(strSource, 16);
    EXPECT_EQ(run.nResult, 0);
    EXPECT_EQ(run.messages, (Messages{Starting(strSource, 16), Complete(0)}));
    // The s suffix takes the literal at its full length. As a plain C string it would end at the
    // 00 byte and hold just the 30.
    EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "\x30\x00\xF0\x25"s);
}

TEST(ConvertFlow, BaseTwoIsNamedInTheStartLine)
{
    CTempDir dir;
    const std::string strSource = dir.File("prog.bin");
    WriteFileBytes(strSource, "0011000000000000\n");
    const SRun run = ConvertPath(strSource, 2);
    EXPECT_EQ(run.nResult, 0);
    EXPECT_EQ(run.messages, (Messages{Starting(strSource, 2), Complete(0)}));
    EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "\x30\x00"s);
}

TEST(ConvertFlow, ErrorLinesStandBetweenStartAndCount)
{
    CTempDir dir;
    const std::string strSource = dir.File("prog.hex");
    WriteFileBytes(strSource, "3000\nzz\n101\nF025\n");
    const SRun run = ConvertPath(strSource, 16);
    EXPECT_EQ(run.nResult, 2);
    EXPECT_EQ(run.messages, (Messages{Starting(strSource, 16), Error(2, "Unexpected character 'z'"),
                                      Error(3, "Expected 4 hex digits, found 3"), Complete(2)}));
    EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "\x30\x00\xF0\x25"s);
}

TEST(ConvertFlow, TooLongLineIsCountedAsAnError)
{
    CTempDir dir;
    const std::string strSource = dir.File("prog.hex");
    WriteFileBytes(strSource, "3000\n" + std::string(1023, ' ') + "\nF025\n");
    const SRun run = ConvertPath(strSource, 16);
    EXPECT_EQ(run.nResult, 1);
    EXPECT_EQ(run.messages, (Messages{Starting(strSource, 16),
                                      Error(2, "Line exceeds maximum length of 1023 characters"),
                                      Complete(1)}));
    EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "\x30\x00"s);
}

TEST(ConvertFlow, MissingInputStillCreatesAnEmptyObjectFile)
{
    CTempDir dir;
    // The old content is what lets the last check tell an emptied object file from one that was
    // left as it was.
    WriteFileBytes(dir.File("prog.obj"), "words of an earlier run");
    const SRun run = ConvertPath(dir.File("prog.hex"), 16);
    EXPECT_EQ(run.nResult, -1);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
    EXPECT_TRUE(FileExists(dir.File("prog.obj")));
    EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "");
}

TEST(ConvertFlow, UnwritableObjectFileGivesWriteStatus)
{
    CTempDir dir;
    WriteFileBytes(dir.File("prog.hex"), "3000\n");
    // A directory under the object file's name cannot be written as a file by any user, root
    // included, so the test does not depend on who runs it.
    ASSERT_EQ(::mkdir(dir.File("prog.obj").c_str(), 0755), 0);
    const SRun run = ConvertPath(dir.File("prog.hex"), 16);
    EXPECT_EQ(run.nResult, -2);
    EXPECT_TRUE(run.messages.empty());
}

TEST(ConvertFlow, BothFailuresGiveWriteStatus)
{
    CTempDir dir;
    // The source is not created here, so both sides fail. The write status -2 wins over the read
    // status -1.
    ASSERT_EQ(::mkdir(dir.File("prog.obj").c_str(), 0755), 0);
    const SRun run = ConvertPath(dir.File("prog.hex"), 16);
    EXPECT_EQ(run.nResult, -2);
    EXPECT_TRUE(run.messages.empty());
}

TEST(ConvertFlow, DirectoryAsInputGivesReadStatus)
{
    CTempDir dir;
    const std::string strSource = dir.File("prog.hex");
    // Some systems let a directory be opened for reading and fail only at the first read. That is
    // why the start line may or may not be there.
    ASSERT_EQ(::mkdir(strSource.c_str(), 0755), 0);
    const SRun run = ConvertPath(strSource, 16);
    EXPECT_EQ(run.nResult, -1);
    // No row was read, so no error line and no count line; at most the start line.
    for (const auto& message : run.messages)
        EXPECT_EQ(message, Starting(strSource, 16));
    EXPECT_TRUE(FileExists(dir.File("prog.obj")));
}

// Special files are found before the conversion starts; a FIFO would block.
TEST(ConvertFlow, SpecialFileAsObjectFileIsRefusedBeforeTheStartLine)
{
    // The second link target is relative and is resolved from the directory that holds the link,
    // so it names the FIFO made below.
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/full", "not a regular file (a character device)"},
        {"fifo", "not a regular file (a FIFO)"},
    };
    for (const auto& [pszTarget, pszReason] : cases)
    {
        SCOPED_TRACE(pszTarget);
        CTempDir dir;
        const std::string strSource = dir.File("prog.hex");
        WriteFileBytes(strSource, "3000\nF025\n");
        ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
        ASSERT_EQ(::symlink(pszTarget, dir.File("prog.obj").c_str()), 0);
        // The conversion runs in a child because opening a FIFO for writing waits for a reader,
        // and none comes. The returned number tells which check failed: 1 for the status or the
        // messages, 2 for the failed path or the reason.
        const int nChild = RunInChild({}, [&] {
            CRecordingTarget target;
            if (ConvertFile(target, strSource, 16) != -2 || !target.m_Messages.empty())
                return 1;
            // The failed path is the name of the link, as derived from the source, and not what
            // the link points to.
            return target.m_strFailedPath == dir.File("prog.obj") && target.m_strFailureReason == pszReason ? 0 : 2;
        });
        EXPECT_EQ(nChild, 0) << "-1: blocked";
    }
}

// The check that the object file is not the source runs even when the
// source cannot be read; the source then keeps its bytes.
TEST(ConvertFlow, UnreadableSourceThatIsTheObjectFileIsNotEmptied)
{
    CTempDir dir;
    // The directory is open to every user, so its own mode cannot be what makes the conversion
    // fail.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    WriteFileBytes(dir.File("rows.obj"), "3000\n");
    // Mode 0 keeps even the owner from reading the file, though not root.
    ASSERT_EQ(::chmod(dir.File("rows.obj").c_str(), 0), 0);
    const int nChild = RunInChild({0, true}, [&] {
        CRecordingTarget target;
        if (ConvertFile(target, dir.File("rows.obj"), 16) != -2 || !target.m_Messages.empty())
            return 1;
        return target.m_strFailedPath == dir.File("rows.obj") &&
                       target.m_strFailureReason == "the output would replace the source file"
                   ? 0
                   : 2;
    });
    EXPECT_EQ(nChild, 0);
    // Reading the bytes back needs the permission that was taken away above.
    ASSERT_EQ(::chmod(dir.File("rows.obj").c_str(), 0644), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("rows.obj")), "3000\n");
}

TEST(ConvertFlow, UnreadableSourceStillLeavesAnEmptyObjectFile)
{
    CTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    WriteFileBytes(dir.File("rows.hex"), "3000\n");
    ASSERT_EQ(::chmod(dir.File("rows.hex").c_str(), 0), 0);
    WriteFileBytes(dir.File("rows.obj"), "words of an earlier run");
    // The old object file stays writable, so the source is the only file that can fail and the
    // status has to be -1, not -2.
    ASSERT_EQ(::chmod(dir.File("rows.obj").c_str(), 0666), 0);
    const int nChild = RunInChild({0, true}, [&] {
        CRecordingTarget target;
        if (ConvertFile(target, dir.File("rows.hex"), 16) != -1)
            return 1;
        return target.m_strFailedPath == dir.File("rows.hex") && target.m_strFailureReason == "Permission denied"
                   ? 0
                   : 2;
    });
    EXPECT_EQ(nChild, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("rows.obj")), "");
}

// A failure leaves the file and the reason; the next command starts without
// them.
TEST(ConvertFlow, FailureNamesTheFileUntilTheNextCommand)
{
    CTempDir dir;
    // One target serves both commands. With a fresh one for the second, the checks for empty
    // strings would hold even if nothing were cleared.
    CRecordingTarget target;
    EXPECT_EQ(ConvertFile(target, dir.File("prog.hex"), 16), -1);
    EXPECT_EQ(target.m_strFailedPath, dir.File("prog.hex"));
    EXPECT_EQ(target.m_strFailureReason, "No such file or directory");
    WriteFileBytes(dir.File("prog.hex"), "3000\n");
    EXPECT_EQ(ConvertFile(target, dir.File("prog.hex"), 16), 0);
    EXPECT_EQ(target.m_strFailedPath, "");
    EXPECT_EQ(target.m_strFailureReason, "");
}

TEST(ConvertFlow, ConvertingTheObjectFileItselfIsRefused)
{
    CTempDir dir;
    WriteFileBytes(dir.File("prog.obj"), "3000\n");
    // Taking off .obj and adding .obj gives the same name again, so the output path is the input
    // path.
    const SRun run = ConvertPath(dir.File("prog.obj"), 16);
    EXPECT_EQ(run.nResult, -2);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "3000\n");
}

TEST(ConvertFlow, ObjectFileLinkedToTheInputIsRefused)
{
    CTempDir dir;
    WriteFileBytes(dir.File("prog.hex"), "3000\n");
    // Here the two names differ and only the file behind them is the same, so comparing paths as
    // text would not find it.
    ASSERT_EQ(::symlink("prog.hex", dir.File("prog.obj").c_str()), 0);
    const SRun run = ConvertPath(dir.File("prog.hex"), 16);
    EXPECT_EQ(run.nResult, -2);
    EXPECT_EQ(ReadFileBytes(dir.File("prog.hex")), "3000\n");
}

TEST(ConvertFlow, ObjectFileIsNamedAfterTheSourceWithoutItsExtension)
{
    // Only the last extension is replaced, a name without one gets .obj added, and a dot in a
    // directory name starts no extension.
    const std::pair<const char*, const char*> cases[] = {
        {"prog.hex", "prog.obj"},
        {"prog.tar.hex", "prog.tar.obj"},
        {"prog", "prog.obj"},
        {"my.dir/prog", "my.dir/prog.obj"},
    };
    for (const auto& names : cases)
    {
        SCOPED_TRACE(names.first);
        CTempDir dir;
        ASSERT_EQ(::mkdir(dir.File("my.dir").c_str(), 0755), 0);
        WriteFileBytes(dir.File(names.first), "F025\n");
        EXPECT_EQ(ConvertPath(dir.File(names.first), 16).nResult, 0);
        EXPECT_EQ(ReadFileBytes(dir.File(names.second)), "\xF0\x25"s);
        // This name would come from cutting my.dir/prog at its last dot, which belongs to the
        // directory.
        EXPECT_FALSE(FileExists(dir.File("my.obj")));
    }
}
} // namespace
