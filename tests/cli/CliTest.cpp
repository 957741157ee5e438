// quorvel-cli end to end: the messages it prints, the files it writes, its
// exit statuses and what it says on standard error.

#include "CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using namespace std::string_literals;

// LEA is at x3000 and the string at x3003, after three instructions, so the offset in the LEA word
// is x3003 - x3001 = 2.
const char kHello[] = ".ORIG x3000\n"
                      "LEA R0, HELLO\n"
                      "PUTS\n"
                      "HALT\n"
                      "HELLO .STRINGZ \"Hi\"\n"
                      ".END\n";

// Standard error starts with one of these lines, followed by the path and the system's reason.
// Assembling uses the first pair, converting the second.
const std::string kReadFailure = "Unexpected error reading input file\n";
const std::string kWriteFailure = "Unexpected error writing output file\n";
const std::string kOpenForReading = "Unable to open file for reading\n";
const std::string kOpenForWriting = "Unable to open file for writing\n";

TEST(CliAssemble, CleanProgramWritesFiveFilesAndExitsZero)
{
    CTempDir dir;
    const std::string strSource = dir.File("hello.asm");
    WriteFileBytes(strSource, kHello);
    const SCliRun run = RunCli("assemble " + Quote(strSource));
    EXPECT_EQ(run.nExit, 0);
    EXPECT_EQ(run.strOut, CleanAssembly(strSource));
    EXPECT_EQ(run.strErr, "");

    // The origin comes first, then the words, each with its high byte first. The s suffix is
    // needed: without it the expected text would end at the first zero byte.
    EXPECT_EQ(ReadFileBytes(dir.File("hello.obj")), "\x30\x00\xE0\x02\xF0\x22\xF0\x25\x00\x48\x00\x69\x00\x00"s);
    EXPECT_EQ(ReadFileBytes(dir.File("hello.hex")), "3000\nE002\nF022\nF025\n0048\n0069\n0000\n");
    EXPECT_EQ(ReadFileBytes(dir.File("hello.bin")), "0011000000000000\n"
                                                    "1110000000000010\n"
                                                    "1111000000100010\n"
                                                    "1111000000100101\n"
                                                    "0000000001001000\n"
                                                    "0000000001101001\n"
                                                    "0000000000000000\n");
    EXPECT_EQ(ReadFileBytes(dir.File("hello.sym")), "//Symbol Name\t\tPage Address\n"
                                                    "//----------------\t------------\n"
                                                    "//\tHELLO                   3003\n");
    EXPECT_EQ(ReadFileBytes(dir.File("hello.lst")),
              "(0000) 3000  0011000000000000 (   1)                 .ORIG x3000\n"
              "(3000) E002  1110000000000010 (   2)                 LEA   R0 HELLO\n"
              "(3001) F022  1111000000100010 (   3)                 TRAP  x22\n"
              "(3002) F025  1111000000100101 (   4)                 TRAP  x25\n"
              "(3003) 0048  0000000001001000 (   5) HELLO           .FILL x0048\n"
              "(3004) 0069  0000000001101001 (   5)                 .FILL x0069\n"
              "(3005) 0000  0000000000000000 (   5)                 .FILL x0000\n");
}

// One statement can give several messages: R9 is no register, and 16 is just over the 5 bit range
// of -16 to 15. Pass 2 does not start after errors in pass 1, so its lines are absent. The exit
// status is 1 whatever the number of errors.
TEST(CliAssemble, PassOneErrorsAreListedAndExitOne)
{
    CTempDir dir;
    const std::string strSource = dir.File("bad.asm");
    WriteFileBytes(strSource, ".ORIG x3000\nADD R9, R1, #16\nHALT\n.END\n");
    const SCliRun run = RunCli("assemble " + Quote(strSource));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.strOut, AssemblyStart(strSource) +
                              "Line 2: Register 9 does not exist\n"
                              "Line 2: 16 can not be represented as a signed number in 5 bits\n"
                              "Pass 1 - 2 error(s)\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_FALSE(FileExists(dir.File("bad.obj")));
}

// LD gives two messages for the undefined label and .FILL one, hence the count of 3. The exit
// status is still 1.
TEST(CliAssemble, PassTwoErrorsAreListedAndExitOne)
{
    CTempDir dir;
    const std::string strSource = dir.File("bad.asm");
    WriteFileBytes(strSource, ".ORIG x3000\nLD R0, MISSING\n.FILL MISSING\nHALT\n.END\n");
    const SCliRun run = RunCli("assemble " + Quote(strSource));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.strOut, AssemblyStart(strSource) +
                              "Pass 1 - 0 error(s)\n"
                              "Starting Pass 2...\n"
                              "Line 2: Instruction references undefined label 'MISSING'\n"
                              "Line 2: Instruction references non-addressable memory location -1\n"
                              "Line 3: Instruction references undefined label 'MISSING'\n"
                              "Pass 2 - 3 error(s)\n");
    EXPECT_FALSE(FileExists(dir.File("bad.obj")));
}

// The opening lines are printed before the source is found to be missing, so standard output holds
// them and nothing of a finished pass.
TEST(CliAssemble, MissingSourceExitsTwoWithReadMessage)
{
    CTempDir dir;
    const std::string strSource = dir.File("missing.asm");
    const SCliRun run = RunCli("assemble " + Quote(strSource));
    EXPECT_EQ(run.nExit, 2);
    EXPECT_EQ(run.strOut, AssemblyStart(strSource));
    EXPECT_EQ(run.strErr, kReadFailure + strSource + ": No such file or directory\n");
}

TEST(CliAssemble, UncreatableOutputExitsTwoWithWriteMessage)
{
    CTempDir dir;
    const std::string strSource = dir.File("hello.asm");
    WriteFileBytes(strSource, kHello);
    // A folder in the output's place makes the writing fail even when the tests run as root, whom
    // file permissions would not stop.
    ASSERT_EQ(::mkdir(dir.File("hello.lst").c_str(), 0755), 0);
    const SCliRun run = RunCli("assemble " + Quote(strSource));
    EXPECT_EQ(run.nExit, 2);
    // The outputs are written after both passes, so standard output looks like that of a clean
    // run; only the status and standard error tell of the failure.
    EXPECT_EQ(run.strOut, CleanAssembly(strSource));
    EXPECT_EQ(run.strErr, kWriteFailure + dir.File("hello.lst") + ": Is a directory\n");
}

TEST(CliConvert, CleanRowsExitZero)
{
    CTempDir dir;
    // Spaces between groups of digits are allowed and do not count towards the 16 bits.
    WriteFileBytes(dir.File("prog.bin"), "0011 0000 0000 0000\n1111 0000 0010 0101\n");
    WriteFileBytes(dir.File("prog.hex"), "3000\nF025\n");
    for (const auto& [strCommand, strSource, nBase] :
         {std::tuple<std::string, std::string, int>{"convert2", dir.File("prog.bin"), 2},
          {"convert16", dir.File("prog.hex"), 16}})
    {
        SCOPED_TRACE(strCommand);
        const SCliRun run = RunCli(strCommand + " " + Quote(strSource));
        EXPECT_EQ(run.nExit, 0);
        EXPECT_EQ(run.strOut, ConversionStart(strSource, nBase) + "Convert complete - 0 error(s)\n");
        EXPECT_EQ(run.strErr, "");
        EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "\x30\x00\xF0\x25"s);
    }
}

TEST(CliConvert, EveryRowMessageIsPrintedAsListed)
{
    CTempDir dir;
    const std::string strSource = dir.File("rows.hex");
    WriteFileBytes(strSource, "x300\n12345\n3000\n" + std::string(1100, ' ') + "\nF025\n");
    const SCliRun run = RunCli("convert16 " + Quote(strSource));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.strOut, ConversionStart(strSource, 16) +
                              "Line 1: Unexpected character 'x'\n"
                              "Line 2: Expected 4 hex digits, found 5\n"
                              "Line 4: Line exceeds maximum length of 1023 characters\n"
                              "Convert complete - 3 error(s)\n");
    EXPECT_EQ(run.strErr, "");
    // Row errors do not discard the object file: 3000 is in it although two rows before it failed.
    // F025, which follows the line that is too long, is not.
    EXPECT_EQ(ReadFileBytes(dir.File("rows.obj")), "\x30\x00"s);
}

// The message counts in the unit of the base: bits here, hex digits for convert16.
TEST(CliConvert, BinaryRowErrorNamesBits)
{
    CTempDir dir;
    const std::string strSource = dir.File("rows.bin");
    WriteFileBytes(strSource, "101\n");
    const SCliRun run = RunCli("convert2 " + Quote(strSource));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.strOut, ConversionStart(strSource, 2) + "Line 1: Expected 16 bits, found 3\n"
                                                          "Convert complete - 1 error(s)\n");
}

// Unlike assembling, a conversion prints no opening line when its input cannot be opened. The
// object file is there all the same, with no bytes in it.
TEST(CliConvert, MissingInputExitsTwoAndLeavesAnEmptyObjectFile)
{
    CTempDir dir;
    const SCliRun run = RunCli("convert16 " + Quote(dir.File("prog.hex")));
    EXPECT_EQ(run.nExit, 2);
    EXPECT_EQ(run.strOut, "");
    EXPECT_EQ(run.strErr, kOpenForReading + dir.File("prog.hex") + ": No such file or directory\n");
    EXPECT_TRUE(FileExists(dir.File("prog.obj")));
    EXPECT_EQ(ReadFileBytes(dir.File("prog.obj")), "");
}

TEST(CliConvert, UncreatableObjectFileExitsTwoWithWriteMessage)
{
    CTempDir dir;
    WriteFileBytes(dir.File("prog.bin"), "0011000000000000\n");
    ASSERT_EQ(::mkdir(dir.File("prog.obj").c_str(), 0755), 0);
    const SCliRun run = RunCli("convert2 " + Quote(dir.File("prog.bin")));
    EXPECT_EQ(run.nExit, 2);
    // The opening line is missing here too: it is printed only once the object file could be
    // opened.
    EXPECT_EQ(run.strOut, "");
    EXPECT_EQ(run.strErr, kOpenForWriting + dir.File("prog.obj") + ": Is a directory\n");
}

TEST(CliFiles, SeveralFilesAreTranslatedInOrder)
{
    CTempDir dir;
    const std::string strGood = dir.File("good.asm");
    const std::string strBad = dir.File("bad.asm");
    WriteFileBytes(strGood, kHello);
    WriteFileBytes(strBad, ".ORIG x3000\nHALT\n");
    // The good source is named again after the bad one, to show that errors in one file neither
    // stop the next nor change its result. The status stays 1 although the last file was clean.
    const SCliRun run = RunCli("assemble " + Quote(strGood) + " " + Quote(strBad) + " " + Quote(strGood));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.strOut, CleanAssembly(strGood) + AssemblyStart(strBad) +
                              "Line 3: Expected .END at end of file\n"
                              "Pass 1 - 1 error(s)\n" +
                              CleanAssembly(strGood));
    EXPECT_EQ(run.strErr, "");
}

// The status is the worst of all files, not the last: 1 for the bad row, 2 for the missing file, 0
// for the good one, so 2 in the end. Standard output skips the missing file, which appears on
// standard error alone.
TEST(CliFiles, FailureToReadOutranksSourceErrorsAndTheRestStillRuns)
{
    CTempDir dir;
    const std::string strBad = dir.File("bad.hex");
    const std::string strMissing = dir.File("missing.hex");
    const std::string strGood = dir.File("good.hex");
    WriteFileBytes(strBad, "zz\n");
    WriteFileBytes(strGood, "F025\n");
    const SCliRun run = RunCli("convert16 " + Quote(strBad) + " " + Quote(strMissing) + " " + Quote(strGood));
    EXPECT_EQ(run.nExit, 2);
    // The row "zz" gives one message, for its first wrong character, not one for each.
    EXPECT_EQ(run.strOut, ConversionStart(strBad, 16) + "Line 1: Unexpected character 'z'\n"
                                                        "Convert complete - 1 error(s)\n" +
                              ConversionStart(strGood, 16) + "Convert complete - 0 error(s)\n");
    EXPECT_EQ(run.strErr, kOpenForReading + strMissing + ": No such file or directory\n");
    EXPECT_EQ(ReadFileBytes(dir.File("good.obj")), "\xF0\x25"s);
}

// The failure comes first and a clean file follows, so a later success must not lower the status
// from 2.
TEST(CliFiles, WriteFailureOfOneFileGivesExitTwo)
{
    CTempDir dir;
    const std::string strFirst = dir.File("first.hex");
    const std::string strSecond = dir.File("second.hex");
    WriteFileBytes(strFirst, "3000\n");
    WriteFileBytes(strSecond, "3000\n");
    ASSERT_EQ(::mkdir(dir.File("first.obj").c_str(), 0755), 0);
    const SCliRun run = RunCli("convert16 " + Quote(strFirst) + " " + Quote(strSecond));
    EXPECT_EQ(run.nExit, 2);
    EXPECT_EQ(run.strOut, ConversionStart(strSecond, 16) + "Convert complete - 0 error(s)\n");
    EXPECT_EQ(run.strErr, kOpenForWriting + dir.File("first.obj") + ": Is a directory\n");
}

// Each folder is looked at once for what killed runs left, however many
// sources it holds: the temporaries of every source are still removed,
// those of the last as of the first, and of a name longer than most.
TEST(CliFiles, LeftOverTemporariesOfEverySourceInAFolderAreRemoved)
{
    CTempDir dir;
    const std::string strLong(100, 'n');
    const std::vector<std::string> sources = {"a.asm", "b.asm", "c.asm", strLong + ".asm"};
    for (const std::string& strSource : sources)
        WriteFileBytes(dir.File(strSource), kHello);
    // A temporary is named with a dot, the output's name, another dot and six letters or digits.
    const std::vector<std::string> leftOver = {".a.obj.abcDE1", ".c.lst.Zz9900", "." + strLong + ".sym.q1w2e3"};
    // Each of these misses the pattern in one way: eight characters at the end, a source (d) that
    // is not on the command line, and a name that only begins with that of a source.
    const std::vector<std::string> kept = {".a.obj.toolong7", ".d.obj.abcdef", "." + strLong + "x.sym.q1w2e3"};
    for (const std::string& strName : leftOver)
        WriteFileBytes(dir.File(strName), "left over");
    for (const std::string& strName : kept)
        WriteFileBytes(dir.File(strName), "kept");
    std::string strFiles;
    for (const std::string& strSource : sources)
        strFiles += " " + Quote(dir.File(strSource));
    const SCliRun run = RunCli("--quiet assemble" + strFiles);
    EXPECT_EQ(run.nExit, 0) << run.strErr;
    for (const std::string& strName : leftOver)
        EXPECT_FALSE(FileExists(dir.File(strName))) << strName;
    for (const std::string& strName : kept)
        EXPECT_TRUE(FileExists(dir.File(strName))) << strName;
}

TEST(CliOptions, HelpListsTheCommandsAndExitsZero)
{
    const SCliRun run = RunCli("--help");
    EXPECT_EQ(run.nExit, 0);
    // Only the presence of each word is checked, so the help text can be reworded freely as long
    // as it still names them.
    for (const char* pszCommand : {"assemble", "convert2", "convert16", "--diagnostics=", "gnu", "--quiet", "--help", "--version"})
        EXPECT_NE(run.strOut.find(pszCommand), std::string::npos) << pszCommand;
    EXPECT_EQ(run.strErr, "");
}

TEST(CliOptions, VersionIsOneLineAndExitsZero)
{
    const SCliRun run = RunCli("--version");
    EXPECT_EQ(run.nExit, 0);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the line open.
    EXPECT_EQ(run.strOut.rfind("quorvel-cli ", 0), 0u) << run.strOut;
    EXPECT_EQ(SplitLines(run.strOut).size(), 1u);
    EXPECT_EQ(run.strErr, "");
}

// --help wins wherever it stands, so the command before it must not have begun: the output is the
// plain help and no object file appears.
TEST(CliOptions, HelpAfterTheFilesTranslatesNothing)
{
    CTempDir dir;
    WriteFileBytes(dir.File("hello.asm"), kHello);
    const SCliRun run = RunCli("assemble " + Quote(dir.File("hello.asm")) + " --help");
    EXPECT_EQ(run.nExit, 0);
    EXPECT_EQ(run.strOut, RunCli("--help").strOut);
    EXPECT_FALSE(FileExists(dir.File("hello.obj")));
}

TEST(CliOptions, UsageErrorsExitSixtyFourAndTranslateNothing)
{
    CTempDir dir;
    const std::string strSource = Quote(dir.File("hello.asm"));
    // The source exists and has no errors, so a missing object file can only be due to the
    // rejected command line. All cases share this folder.
    WriteFileBytes(dir.File("hello.asm"), kHello);
    // Status 64 keeps a wrong command line apart from source errors (1) and from files that cannot
    // be read or written (2).
    const std::pair<const char*, std::string> cases[] = {
        {"no command", ""},
        {"unknown command", "link " + strSource},
        {"command without files", "assemble"},
        {"convert without files", "convert16"},
        {"unknown option", "assemble -q " + strSource},
    };
    for (const auto& [pszName, strArguments] : cases)
    {
        SCOPED_TRACE(pszName);
        const SCliRun run = RunCli(strArguments);
        EXPECT_EQ(run.nExit, 64);
        EXPECT_EQ(run.strOut, "");
        EXPECT_NE(run.strErr, "");
        EXPECT_FALSE(FileExists(dir.File("hello.obj")));
    }
}
// Standard output full or closed: whatever was to be printed, the status is
// 2 and standard error says why, so that a cut-short output is never taken
// for the whole.
TEST(CliOptions, UnwritableStandardOutputExitsTwoAndSaysSo)
{
    CTempDir dir;
    WriteFileBytes(dir.File("hello.asm"), kHello);
    const std::string strSource = Quote(dir.File("hello.asm"));
    const std::string strErr = dir.File("stderr");
    // /dev/full can be opened but refuses each write, while >&- leaves the program with no
    // standard output at all. Help and version text are covered as well as an assembly, since they
    // would otherwise exit with 0.
    const std::pair<std::string, std::string> cases[] = {
        {"--help", ">/dev/full"},
        {"--version", ">/dev/full"},
        {"assemble " + strSource, ">/dev/full"},
        {"--help", ">&-"},
        {"assemble " + strSource, ">&-"},
    };
    for (const auto& [strArguments, strRedirection] : cases)
    {
        SCOPED_TRACE(strArguments + " " + strRedirection);
        std::string strIgnored;
        // RunCommand is called directly because RunCli sends standard output to its own capture
        // file, which would override the redirection under test.
        const int nExit = RunCommand(Quote(QUORVEL_CLI) + " " + strArguments + " </dev/null 2>" + Quote(strErr) + " " +
                                         strRedirection,
                                     strIgnored);
        EXPECT_EQ(nExit, 2);
        // Only the start is compared, as the reason after it depends on how the writing failed.
        EXPECT_EQ(ReadFileBytes(strErr).rfind("quorvel-cli: standard output: ", 0), 0u) << ReadFileBytes(strErr);
    }
}
} // namespace
