/*
 * Checks that output files are replaced as a set and that a single file keeps its links, mode and
 * attributes. The OutputSet tests run the command-line program in a temporary folder, some under
 * strace, which makes chosen system calls fail. They first assemble one source and save its
 * outputs, then put a different source in place, so old and new bytes can be told apart after the
 * second run. The ReplacingFile tests call ReplaceFileWhole directly and look at inodes to tell a
 * rename from a write in place.
 */
#include "files/ReplacingFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
const char kOldSource[] = "  .ORIG x3000\n  ADD R1, R1, #1\nA .FILL x1234\n  .END\n";
const char kNewSource[] = "  .ORIG x3100\n  ADD R2, R2, #2\n  ADD R3, R3, #3\nB .FILL x4321\n  .END\n";
// The order matters: the saved bytes are matched to these names by index, and old[0] is used as
// the object file.
const char* const kOutputs[] = {"prog.obj", "prog.bin", "prog.hex", "prog.sym", "prog.lst"};

ino_t InodeOf(const std::string& strPath)
{
    struct stat info;
    // Zero stands for a failed stat.
    return ::stat(strPath.c_str(), &info) == 0 ? info.st_ino : 0;
}

bool HaveStrace()
{
    std::string strOutput;
    // Really runs a command under strace, because an installed strace may still be refused the
    // right to trace.
    return RunCommand("strace -o /dev/null true 2>/dev/null", strOutput) == 0;
}

// The five outputs of kOldSource, assembled in dir, and their bytes; the
// source then holds kNewSource.
std::vector<std::string> AssembleOld(const CTempDir& dir)
{
    WriteFileBytes(dir.File("prog.asm"), kOldSource);
    std::string strOutput;
    EXPECT_EQ(RunCommand("cd '" + dir.Path() + "' && " QUORVEL_CLI " assemble prog.asm", strOutput), 0) << strOutput;
    std::vector<std::string> old;
    for (const char* pszOutput : kOutputs)
        old.push_back(ReadFileBytes(dir.File(pszOutput)));
    // Written only after the old outputs are saved, so the next run has something different to
    // write.
    WriteFileBytes(dir.File("prog.asm"), kNewSource);
    return old;
}

int AssembleUnderStrace(const CTempDir& dir, const std::string& strInject, std::string& strOutput)
{
    // LeakSanitizer cannot run under ptrace (a sanitizer build).
    return RunCommand("cd '" + dir.Path() + "' && ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null " + strInject + " " QUORVEL_CLI
                      " assemble prog.asm 2>&1",
                      strOutput);
}

void ExpectOutputsOld(const CTempDir& dir, const std::vector<std::string>& old)
{
    for (std::size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ(ReadFileBytes(dir.File(kOutputs[i])), old[i]) << kOutputs[i] << " is not its old self";
    // Hidden files here would be temporaries or set-aside copies that the failed run left behind.
    EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
}

TEST(OutputSet, ReplacementThatFailsPartWayPutsTheReplacedOutputsBack)
{
    if (!HaveStrace())
        GTEST_SKIP() << "strace cannot run here";
    CTempDir dir;
    const std::vector<std::string> old = AssembleOld(dir);
    std::string strOutput;
    // Only the third renameat2 call fails, so two outputs are already replaced and the later calls
    // that put them back can work. Plain rename fails every time, which closes it as a way round
    // the failure.
    const int nStatus =
        AssembleUnderStrace(dir, "-e inject=renameat2:error=EIO:when=3 -e inject=rename:error=EIO", strOutput);
    EXPECT_EQ(nStatus, 2) << strOutput;
    EXPECT_NE(strOutput.find("prog.hex: Input/output error"), std::string::npos) << strOutput;
    ExpectOutputsOld(dir, old);
}

TEST(OutputSet, OutputWrittenInPlaceIsPutBackWhenALaterOneFails)
{
    if (!HaveStrace())
        GTEST_SKIP() << "strace cannot run here";
    CTempDir dir;
    const std::vector<std::string> old = AssembleOld(dir);
    // A second name makes the object file one to write in place.
    ASSERT_EQ(::link(dir.File("prog.obj").c_str(), dir.File("other.obj").c_str()), 0);
    std::string strOutput;
    const int nStatus =
        AssembleUnderStrace(dir, "-e inject=renameat2:error=EIO:when=2 -e inject=rename:error=EIO", strOutput);
    EXPECT_EQ(nStatus, 2) << strOutput;
    ExpectOutputsOld(dir, old);
    // Both names share one inode, so restoring prog.obj must also bring back the bytes seen
    // through other.obj.
    EXPECT_EQ(ReadFileBytes(dir.File("other.obj")), old[0]);
}

TEST(OutputSet, OldCopyThatCannotBeRemovedIsAFailure)
{
    if (!HaveStrace())
        GTEST_SKIP() << "strace cannot run here";
    CTempDir dir;
    AssembleOld(dir);
    std::string strOutput;
    // Both calls are made to fail, as a file can be removed through either one.
    const int nStatus = AssembleUnderStrace(dir, "-e inject=unlink,unlinkat:error=EIO", strOutput);
    EXPECT_EQ(nStatus, 2) << strOutput;
    EXPECT_NE(strOutput.find("the old file could not be removed from "), std::string::npos) << strOutput;
}

TEST(OutputSet, RunRemovesOnlyTheLeftOverTemporariesOfItsOutputs)
{
    CTempDir dir;
    AssembleOld(dir);
    // These match an output's name with a dot in front and six letters or digits behind.
    const char* const kLeftOver[] = {".prog.obj.abcDE1", ".prog.lst.Zz9900"};
    // Each breaks one condition: eight characters at the end, a hyphen among the six, a name that
    // is not an output of this run, and a file that is locked.
    const char* const kKept[] = {".prog.obj.toolong7", ".prog.obj.ab-de1", ".other.obj.abcdef", ".prog.sym.Held12"};
    for (const char* pszName : kLeftOver)
        WriteFileBytes(dir.File(pszName), "left over");
    for (const char* pszName : kKept)
        WriteFileBytes(dir.File(pszName), "kept");
    // One that a running writer holds.
    const int fd = ::open(dir.File(".prog.sym.Held12").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to this open file, so the program's own open of the same file meets it
    // as a conflict. It must be held until the command has ended.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::string strOutput;
    EXPECT_EQ(RunCommand("cd '" + dir.Path() + "' && " QUORVEL_CLI " assemble prog.asm 2>&1", strOutput), 0) << strOutput;
    ::close(fd);
    for (const char* pszName : kLeftOver)
        EXPECT_FALSE(FileExists(dir.File(pszName))) << pszName;
    for (const char* pszName : kKept)
        EXPECT_TRUE(FileExists(dir.File(pszName))) << pszName;
}

TEST(ReplacingFile, FileWithASecondNameIsWrittenInPlaceAndBothNamesSeeIt)
{
    CTempDir dir;
    WriteFileBytes(dir.File("p.asm"), "old text\n");
    ASSERT_EQ(::link(dir.File("p.asm").c_str(), dir.File("hard.asm").c_str()), 0);
    const ino_t nInode = InodeOf(dir.File("p.asm"));
    std::string strReason;
    bool bOpened = false;
    const std::string strNew = "new text, longer than the old\n";
    ASSERT_TRUE(ReplaceFileWhole(dir.File("p.asm"), strNew.data(), strNew.size(), SReplaceOptions(), strReason, bOpened))
        << strReason;
    // The same inode shows that no rename took place; a rename would have left hard.asm with the
    // old text.
    EXPECT_EQ(InodeOf(dir.File("p.asm")), nInode);
    EXPECT_EQ(ReadFileBytes(dir.File("hard.asm")), strNew);
    EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
}

TEST(ReplacingFile, PrivateFileReplacesALinkInsteadOfWritingThroughIt)
{
    CTempDir dir;
    WriteFileBytes(dir.File("victim"), "victim\n");
    ASSERT_EQ(::symlink("victim", dir.File("copy").c_str()), 0);
    SReplaceOptions options;
    options.bPrivate = true;
    std::string strReason;
    bool bOpened = false;
    ASSERT_TRUE(ReplaceFileWhole(dir.File("copy"), "mine\n", 5, options, strReason, bOpened)) << strReason;
    EXPECT_EQ(ReadFileBytes(dir.File("victim")), "victim\n");
    struct stat info;
    // lstat looks at the entry itself. stat would follow a link that was still there and report on
    // victim instead.
    ASSERT_EQ(::lstat(dir.File("copy").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFileBytes(dir.File("copy")), "mine\n");
}

TEST(ReplacingFile, ExtendedAttributesAndModeAreKept)
{
    CTempDir dir;
    const std::string strPath = dir.File("p.asm");
    WriteFileBytes(strPath, "old text\n");
    // Some file systems refuse user attributes; the test is skipped there, as nothing could be
    // kept.
    if (::setxattr(strPath.c_str(), "user.tag", "x", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
    ASSERT_EQ(::chmod(strPath.c_str(), 0640), 0);
    const ino_t nInode = InodeOf(strPath);
    std::string strReason;
    bool bOpened = false;
    ASSERT_TRUE(ReplaceFileWhole(strPath, "new\n", 4, SReplaceOptions(), strReason, bOpened)) << strReason;
    // A new inode means the mode and attribute had to be carried over to another file, which gives
    // the checks below their worth.
    EXPECT_NE(InodeOf(strPath), nInode) << "replaced by a rename, not written over";
    char szValue[8] = {};
    // getxattr returns the length, one byte, and adds no closing zero. The zero-filled buffer
    // supplies it for the string comparison.
    EXPECT_EQ(::getxattr(strPath.c_str(), "user.tag", szValue, sizeof szValue), 1);
    EXPECT_STREQ(szValue, "x");
    struct stat info;
    ASSERT_EQ(::stat(strPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(strPath), "new\n");
}
} // namespace
