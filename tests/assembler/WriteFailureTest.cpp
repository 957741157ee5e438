// Outputs that cannot be written, or must not be: the Assemble flow ends with
// status -2, names the file and the reason, and leaves every output as it
// was. Outputs that can be written are replaced whole.

#include "AssembleHelpers.h"

#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Each output of FOLDER/prog that is a regular file, with its bytes.
std::map<std::string, std::string> RegularOutputs(const CTempDir& folder)
{
    std::map<std::string, std::string> outputs;
    for (const char* pszExtension : kOutputExtensions)
    {
        struct stat info;
        const std::string strPath = folder.File(std::string("prog") + pszExtension);
        if (::lstat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            outputs[pszExtension] = ReadFileBytes(strPath);
    }
    return outputs;
}

// Writes an old output of a distinct text at every place that is still free.
void WriteOldOutputs(const CTempDir& folder)
{
    for (const char* pszExtension : kOutputExtensions)
    {
        const std::string strPath = folder.File(std::string("prog") + pszExtension);
        struct stat info;
        if (::lstat(strPath.c_str(), &info) != 0)
            WriteFileBytes(strPath, std::string("old ") + pszExtension + std::string(70000, 'Z'));
    }
}

void MakeSocket(const std::string& strPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(strPath.size(), sizeof address.sun_path);
    strPath.copy(address.sun_path, strPath.size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

struct SClash
{
    const char* pszName;
    // The source's name in the folder.
    const char* pszSource;
    // Puts what is in the way into the folder.
    std::function<void(const CTempDir&)> arrange;
    // The output named in the failure, and the reason (FOLDER stands for
    // the folder's path).
    const char* pszFailedOutput;
    std::string strReason;
};

void PrintTo(const SClash& clash, std::ostream* pStream) { *pStream << clash.pszName; }

// Frees the place of an old output for what a row puts there.
std::string Free(const CTempDir& folder, const char* pszName)
{
    ::unlink(folder.File(pszName).c_str());
    return folder.File(pszName);
}

void Link(const CTempDir& folder, const char* pszTarget, const char* pszName)
{
    EXPECT_EQ(::symlink(pszTarget, Free(folder, pszName).c_str()), 0);
}

const SClash kClashes[] = {
    {"SourceNamedLikeAnOutput", "prog.bin", nullptr, "prog.bin", "the output would replace the source file"},
    {"ListingLinkedToTheSource", "prog.asm", [](const CTempDir& f) { Link(f, "prog.asm", "prog.lst"); }, "prog.lst",
     "the output would replace the source file"},
    {"ObjectHardLinkedToTheSource", "prog.asm",
     [](const CTempDir& f) { EXPECT_EQ(::link(f.File("prog.asm").c_str(), Free(f, "prog.obj").c_str()), 0); },
     "prog.obj", "the output would replace the source file"},
    {"ListingLinkedToTheObjectFile", "prog.asm", [](const CTempDir& f) { Link(f, "prog.obj", "prog.lst"); },
     "prog.lst", "the same file as FOLDER/prog.obj"},
    {"ListingHardLinkedToTheObjectFile", "prog.asm",
     [](const CTempDir& f) { EXPECT_EQ(::link(f.File("prog.obj").c_str(), Free(f, "prog.lst").c_str()), 0); },
     "prog.lst", "the same file as FOLDER/prog.obj"},
    {"HexLinkedToAnObjectFileNotMadeYet", "prog.asm",
     [](const CTempDir& f) {
         Free(f, "prog.obj");
         Link(f, "prog.obj", "prog.hex");
     },
     "prog.hex", "the same file as FOLDER/prog.obj"},
    {"FifoAsListing", "prog.asm", [](const CTempDir& f) { EXPECT_EQ(::mkfifo(Free(f, "prog.lst").c_str(), 0644), 0); },
     "prog.lst", "not a regular file (a FIFO)"},
    {"DeviceAsObjectFile", "prog.asm", [](const CTempDir& f) { Link(f, "/dev/null", "prog.obj"); }, "prog.obj",
     "not a regular file (a character device)"},
    {"FullDeviceAsListing", "prog.asm", [](const CTempDir& f) { Link(f, "/dev/full", "prog.lst"); }, "prog.lst",
     "not a regular file (a character device)"},
    {"SocketAsHex", "prog.asm", [](const CTempDir& f) { MakeSocket(Free(f, "prog.hex")); }, "prog.hex",
     "not a regular file (a socket)"},
    {"FolderAsSymbols", "prog.asm", [](const CTempDir& f) { EXPECT_EQ(::mkdir(Free(f, "prog.sym").c_str(), 0755), 0); },
     "prog.sym", "Is a directory"},
    {"LinkLoopAsBinary", "prog.asm",
     [](const CTempDir& f) {
         Link(f, "prog.bin", "loop");
         Link(f, "loop", "prog.bin");
     },
     "prog.bin", "Too many levels of symbolic links"},
};

class Clash : public testing::TestWithParam<SClash>
{
};

// Found before any output is touched: every old output keeps its bytes, no
// new one appears, no temporary file is left, and nothing blocks (a FIFO
// with no reader would: the check runs in a child under a time limit).
TEST_P(Clash, IsAWriteFailureThatTouchesNoOutput)
{
    const SClash& clash = GetParam();
    CTempDir folder;
    const std::string strSource = folder.File(clash.pszSource);
    WriteFileBytes(strSource, kProgram);
    WriteOldOutputs(folder);
    if (clash.arrange)
        clash.arrange(folder);
    const std::map<std::string, std::string> before = RegularOutputs(folder);

    std::string strReason = clash.strReason;
    const std::size_t nAt = strReason.find("FOLDER");
    if (nAt != std::string::npos)
        strReason.replace(nAt, 6, folder.Path());
    const int nChild = RunInChild({}, [&] {
        CRecordingTarget target;
        if (Assemble(strSource, target) != -2)
            return 1;
        if (target.m_strFailedPath != folder.File(clash.pszFailedOutput))
            return 2;
        if (target.m_strFailureReason != strReason)
            return 3;
        return 0;
    });
    EXPECT_EQ(nChild, 0) << "1: not -2, 2: another file named, 3: another reason, -1: blocked";
    EXPECT_EQ(RegularOutputs(folder), before);
    EXPECT_EQ(ReadFileBytes(strSource), kProgram);
    EXPECT_TRUE(HiddenFiles(folder.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(, Clash, testing::ValuesIn(kClashes),
                         [](const testing::TestParamInfo<SClash>& info) { return info.param.pszName; });

TEST(WriteFailure, ProgressLinesComeBeforeTheFailure)
{
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    ASSERT_EQ(::mkdir(folder.File("prog.lst").c_str(), 0755), 0);
    CRecordingTarget target;
    EXPECT_EQ(Assemble(strSource, target), -2);
    ExpectOnlyProgressLines(target);
}

// A file-size limit stops the writing part way: the write fails (EFBIG),
// and every output keeps its old bytes, however far its new ones had got.
TEST(WriteFailure, WriteThatFailsPartWayLeavesEveryOldOutputWhole)
{
    const SAssembly clean = AssembleSource(ProgramAt3000(".BLKW 3000\nHALT"));
    ASSERT_EQ(clean.nResult, 0);
    ASSERT_GT(clean.Output(".lst").strBytes.size(), 100000u);

    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, ProgramAt3000(".BLKW 3000\nHALT"));
    WriteOldOutputs(folder);
    const std::map<std::string, std::string> before = RegularOutputs(folder);

    const int nChild = RunInChild({100000, false}, [&] {
        CRecordingTarget target;
        if (Assemble(strSource, target) != -2)
            return 1;
        if (target.m_strFailedPath != folder.File("prog.lst") || target.m_strFailureReason != "File too large")
            return 2;
        return 0;
    });
    EXPECT_EQ(nChild, 0);
    EXPECT_EQ(RegularOutputs(folder), before);
    EXPECT_TRUE(HiddenFiles(folder.Path()).empty());
}

TEST(WriteFailure, ReadOnlyListingFileIsAWriteFailure)
{
    CTempDir folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    WriteFileBytes(folder.File("prog.lst"), "old listing");
    ASSERT_EQ(::chmod(folder.File("prog.lst").c_str(), 0444), 0);

    const int nChild = RunInChild({0, true}, [&] {
        CRecordingTarget target;
        if (Assemble(strSource, target) != -2)
            return 1;
        if (target.m_strFailedPath != folder.File("prog.lst") || target.m_strFailureReason != "Permission denied")
            return 2;
        return 0;
    });
    EXPECT_EQ(nChild, 0);
    EXPECT_EQ(ReadFileBytes(folder.File("prog.lst")), "old listing");
    for (const char* pszExtension : {".obj", ".bin", ".hex", ".sym"})
        EXPECT_FALSE(FileExists(folder.File(std::string("prog") + pszExtension))) << pszExtension;
}

// Where no file can be made beside the outputs, outputs that may be written
// are written in place, cut to their new length.
TEST(WriteFailure, ReadOnlyFolderWithWritableOutputsIsWrittenInPlace)
{
    const SAssembly clean = AssembleSource(kProgram);
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    WriteOldOutputs(folder);
    for (const char* pszExtension : kOutputExtensions)
        ASSERT_EQ(::chmod(folder.File(std::string("prog") + pszExtension).c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);

    const int nChild = RunInChild({0, true}, [&] {
        CRecordingTarget target;
        return Assemble(strSource, target) == 0 ? 0 : 1;
    });
    EXPECT_EQ(nChild, 0);
    for (const char* pszExtension : kOutputExtensions)
        EXPECT_EQ(ReadFileBytes(folder.File(std::string("prog") + pszExtension)), clean.Output(pszExtension).strBytes)
            << pszExtension;
}

// In a sticky folder only the owners may replace a file: outputs of another
// owner that may be written are written in place there.
TEST(WriteFailure, OthersOutputsInAStickyFolderAreWrittenInPlace)
{
    const SAssembly clean = AssembleSource(kProgram);
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    WriteOldOutputs(folder);
    for (const char* pszExtension : kOutputExtensions)
        ASSERT_EQ(::chmod(folder.File(std::string("prog") + pszExtension).c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 01777), 0);

    const int nChild = RunInChild({0, true}, [&] {
        CRecordingTarget target;
        return Assemble(strSource, target) == 0 ? 0 : 1;
    });
    EXPECT_EQ(nChild, 0);
    for (const char* pszExtension : kOutputExtensions)
        EXPECT_EQ(ReadFileBytes(folder.File(std::string("prog") + pszExtension)), clean.Output(pszExtension).strBytes)
            << pszExtension;
}

TEST(WriteFailure, ReadOnlyFolderWithoutAnOutputTouchesNone)
{
    CTempDir folder;
    const std::string strSource = folder.File("prog.asm");
    WriteFileBytes(strSource, kProgram);
    WriteOldOutputs(folder);
    ASSERT_EQ(::unlink(folder.File("prog.sym").c_str()), 0);
    for (const char* pszExtension : kOutputExtensions)
        ::chmod(folder.File(std::string("prog") + pszExtension).c_str(), 0666);
    const std::map<std::string, std::string> before = RegularOutputs(folder);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);

    const int nChild = RunInChild({0, true}, [&] {
        CRecordingTarget target;
        if (Assemble(strSource, target) != -2)
            return 1;
        return target.m_strFailedPath == folder.File("prog.sym") && target.m_strFailureReason == "Permission denied"
                   ? 0
                   : 2;
    });
    EXPECT_EQ(nChild, 0);
    EXPECT_EQ(RegularOutputs(folder), before);
}
} // namespace
