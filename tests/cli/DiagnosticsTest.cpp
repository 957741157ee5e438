// quorvel-cli's --diagnostics and --quiet: the compiler form of each error
// line and failure, errors without progress lines, and where options stand.

#include "CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
// Runs the command-line program on small files in a temporary folder and compares its exit status,
// standard output and standard error with the text expected, in most tests to the byte. A table of
// rows drives one parameterized test, in which each row pairs its source with a function that
// builds the output expected for the path given. The other tests stand alone and share only these
// source texts and the read failure's line. The exit statuses tell the outcomes apart: 0 for clean
// files, 1 for errors in the source, 2 for files that cannot be read or written, 64 for wrong
// usage.
const char kHello[] = ".ORIG x3000\nLEA R0, HELLO\nPUTS\nHALT\nHELLO .STRINGZ \"Hi\"\n.END\n";
const char kPassOneErrors[] = ".ORIG x3000\nADD R9, R1, #16\nHALT\n.END\n";
// Ends with its newline, so the line with the system's reason can be joined straight to it.
const char kReadFailure[] = "Unexpected error reading input file\n";

// Rows are written as aggregates, so the order of these members is the order of the values in
// kGnuRows.
struct SGnuRow
{
    const char* pszName;
    const char* pszCommand;
    // The file's name in a fresh folder, and its bytes.
    const char* pszFile;
    // A std::string because some rows join their source from pieces to put an error on a chosen
    // line.
    std::string strSource;
    // The whole standard output, from the path as given.
    std::string (*expectedOut)(const std::string& strPath);
};

// Google Test finds this overload by argument lookup and shows the row's name in failure messages
// instead of a dump of its bytes.
void PrintTo(const SGnuRow& row, std::ostream* pStream) { *pStream << row.pszName; }

// Errors in pass one end the run: the total is the last line and "Starting Pass 2..." does not
// appear.
std::string GnuPassOne(const std::string& strPath)
{
    return AssemblyStart(strPath) + strPath + ":2: error: Register 9 does not exist\n" + strPath +
           ":2: error: 16 can not be represented as a signed number in 5 bits\n"
           "Pass 1 - 2 error(s)\n";
}

std::string GnuPassTwo(const std::string& strPath)
{
    return AssemblyStart(strPath) + "Pass 1 - 0 error(s)\nStarting Pass 2...\n" + strPath +
           ":2: error: Instruction references undefined label 'MISSING'\n" + strPath +
           ":2: error: Instruction references non-addressable memory location -1\n" + strPath +
           ":11: error: Instruction references undefined label 'MISSING'\n"
           "Pass 2 - 3 error(s)\n";
}

std::string GnuHexRows(const std::string& strPath)
{
    return ConversionStart(strPath, 16) + strPath + ":1: error: Unexpected character 'x'\n" + strPath +
           ":12: error: Expected 4 hex digits, found 5\n"
           "Convert complete - 2 error(s)\n";
}

// The row "101" has 3 of its 16 digits, and the count found is part of the message.
std::string GnuBinaryRow(const std::string& strPath)
{
    return ConversionStart(strPath, 2) + strPath + ":1: error: Expected 16 bits, found 3\n"
                                                   "Convert complete - 1 error(s)\n";
}

const SGnuRow kGnuRows[] = {
    {"PassOneErrors", "assemble", "bad.asm", kPassOneErrors, GnuPassOne},
    // Line 11 has two digits: the "Line N: " taken off is as long as N.
    {"PassTwoErrors", "assemble", "bad.asm",
     ".ORIG x3000\nLD R0, MISSING\n" + std::string(8, '\n') + ".FILL MISSING\nHALT\n.END\n", GnuPassTwo},
    {"HexRowErrors", "convert16", "rows.hex", "x300\n" + std::string(10, '\n') + "12345\n", GnuHexRows},
    {"BinaryRowError", "convert2", "rows.bin", "101\n", GnuBinaryRow},
    // A colon before digits and spaces, which a path rebuilt or split would lose.
    {"PathWithColonAndSpaces", "assemble", "my prog:7: v2.asm", kPassOneErrors, GnuPassOne},
};

// Holds no state: each test makes its own folder, so rows cannot see each other's files.
class CliGnuDiagnostics : public testing::TestWithParam<SGnuRow>
{
};

// Progress lines and errors share standard output, so their order is checked as well, and standard
// error must stay empty.
TEST_P(CliGnuDiagnostics, ErrorsNameTheFileAndLineAndProgressLinesStay)
{
    const SGnuRow& row = GetParam();
    CTempDir dir;
    // Written under the plain path, while the command below gets another spelling of the same
    // file.
    WriteFileBytes(dir.File(row.pszFile), row.strSource);
    // "/./" stays in every line: the path is printed as given, not resolved.
    const std::string strPath = dir.Path() + "/./" + row.pszFile;
    // Quote keeps a path with spaces, such as "my prog:7: v2.asm", one argument.
    const SCliRun run = RunCli(std::string("--diagnostics=gnu ") + row.pszCommand + " " + Quote(strPath));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.strOut, row.expectedOut(strPath));
    EXPECT_EQ(run.strErr, "");
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, CliGnuDiagnostics, testing::ValuesIn(kGnuRows),
                         [](const testing::TestParamInfo<SGnuRow>& info) { return info.param.pszName; });

// Compares two runs with each other, not with a fixed text. Both use the same path, since the
// output names it.
TEST(CliDiagnostics, DefaultFormatNamedIsTheFormatWithoutTheOption)
{
    CTempDir dir;
    const std::string strSource = Quote(dir.File("bad.asm"));
    WriteFileBytes(dir.File("bad.asm"), kPassOneErrors);
    const SCliRun plain = RunCli("assemble " + strSource);
    const SCliRun named = RunCli("--diagnostics=default assemble " + strSource);
    EXPECT_EQ(named.nExit, plain.nExit);
    EXPECT_EQ(named.strOut, plain.strOut);
    EXPECT_EQ(named.strErr, plain.strErr);
}

TEST(CliDiagnostics, EachFileOfARunIsNamedInItsOwnErrors)
{
    CTempDir dir;
    const std::string strFirst = dir.File("first.hex");
    const std::string strSecond = dir.File("second.hex");
    WriteFileBytes(strFirst, "zz\n");
    WriteFileBytes(strSecond, "3000\n,\n");
    const SCliRun run = RunCli("--quiet --diagnostics=gnu convert16 " + Quote(strFirst) + " " + Quote(strSecond));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.strOut, strFirst + ":1: error: Unexpected character 'z'\n" + strSecond +
                              ":2: error: Unexpected character ','\n");
}

// The failure's line names the file given in the gnu form; the line after it
// names the file concerned and the system's reason in both forms.
TEST(CliDiagnostics, FailuresNameTheFileAndTheReasonOnStandardError)
{
    CTempDir dir;
    WriteFileBytes(dir.File("hello.asm"), kHello);
    // A folder in the place of the listing lets the source be read and assembled, so that only the
    // writing fails.
    ASSERT_EQ(::mkdir(dir.File("hello.lst").c_str(), 0755), 0);
    WriteFileBytes(dir.File("prog.bin"), "0011000000000000\n");
    ASSERT_EQ(::mkdir(dir.File("prog.obj").c_str(), 0755), 0);
    const struct
    {
        const char* pszCommand;
        std::string strPath;
        const char* pszFailure;
        // Names the file that failed, which for the two write failures is the output and not the
        // source given: hello.asm is passed, hello.lst is named.
        std::string strReasonLine;
    } cases[] = {
        {"assemble", dir.File("missing.asm"), "Unexpected error reading input file",
         dir.File("missing.asm") + ": No such file or directory"},
        {"assemble", dir.File("hello.asm"), "Unexpected error writing output file",
         dir.File("hello.lst") + ": Is a directory"},
        {"convert16", dir.File("missing.hex"), "Unable to open file for reading",
         dir.File("missing.hex") + ": No such file or directory"},
        {"convert2", dir.File("prog.bin"), "Unable to open file for writing",
         dir.File("prog.obj") + ": Is a directory"},
    };
    for (const auto& [pszCommand, strPath, pszFailure, strReasonLine] : cases)
    {
        SCOPED_TRACE(strPath);
        // --quiet leaves the failures as they are.
        const SCliRun gnu = RunCli(std::string("--quiet --diagnostics=gnu ") + pszCommand + " " + Quote(strPath));
        // Both runs of a case use the same folder, so the first must leave the cause of the
        // failure in place for the second.
        EXPECT_EQ(gnu.nExit, 2);
        EXPECT_EQ(gnu.strOut, "");
        EXPECT_EQ(gnu.strErr, strPath + ": error: " + pszFailure + "\n" + strReasonLine + "\n");
        const SCliRun plain = RunCli(std::string("--quiet ") + pszCommand + " " + Quote(strPath));
        EXPECT_EQ(plain.nExit, 2);
        // The parentheses make a std::string first; without them two plain character pointers
        // would be added, which does not compile.
        EXPECT_EQ(plain.strErr, pszFailure + ("\n" + strReasonLine) + "\n");
    }
}

// Silence alone could also mean that nothing was done, so the object files are looked for at the
// end. The last case assembles hello.asm again over the outputs of the first.
TEST(CliQuiet, CleanFilesPrintNothingAndAreStillTranslated)
{
    CTempDir dir;
    WriteFileBytes(dir.File("hello.asm"), kHello);
    WriteFileBytes(dir.File("prog.hex"), "3000\n");
    const std::pair<const char*, const char*> cases[] = {
        {"--quiet assemble ", "hello.asm"},
        {"--quiet convert16 ", "prog.hex"},
        {"--quiet --diagnostics=gnu assemble ", "hello.asm"},
    };
    for (const auto& [pszArguments, pszFile] : cases)
    {
        SCOPED_TRACE(pszArguments);
        const SCliRun run = RunCli(pszArguments + Quote(dir.File(pszFile)));
        EXPECT_EQ(run.nExit, 0);
        EXPECT_EQ(run.strOut, "");
        EXPECT_EQ(run.strErr, "");
    }
    EXPECT_TRUE(FileExists(dir.File("hello.obj")));
    EXPECT_TRUE(FileExists(dir.File("prog.obj")));
}

// The total, "Pass 1 - 2 error(s)", counts as a progress line and is dropped with the others; the
// exit status still tells of the errors.
TEST(CliQuiet, ErrorsArePrintedWithoutProgressLinesInEitherFormat)
{
    CTempDir dir;
    const std::string strSource = dir.File("bad.asm");
    WriteFileBytes(strSource, kPassOneErrors);
    const SCliRun plain = RunCli("--quiet assemble " + Quote(strSource));
    EXPECT_EQ(plain.nExit, 1);
    EXPECT_EQ(plain.strOut, "Line 2: Register 9 does not exist\n"
                            "Line 2: 16 can not be represented as a signed number in 5 bits\n");
    const SCliRun gnu = RunCli("--quiet --diagnostics=gnu assemble " + Quote(strSource));
    EXPECT_EQ(gnu.nExit, 1);
    EXPECT_EQ(gnu.strOut, strSource + ":2: error: Register 9 does not exist\n" + strSource +
                              ":2: error: 16 can not be represented as a signed number in 5 bits\n");
}

TEST(CliOptions, OptionsMayStandBeforeOrAfterTheCommand)
{
    CTempDir dir;
    const std::string strSource = dir.File("bad.asm");
    WriteFileBytes(strSource, kPassOneErrors);
    const std::string strFile = Quote(strSource);
    // Built from the bare path, since the quotes in strFile are for the command line only.
    const std::string expectedOut = strSource + ":2: error: Register 9 does not exist\n" + strSource +
                                    ":2: error: 16 can not be represented as a signed number in 5 bits\n";
    // Covers both options before the command, one on each side, both after the file, and both
    // between the command and a "--" that is followed by the file.
    for (const std::string& strArguments :
         {"--quiet --diagnostics=gnu assemble " + strFile, "--quiet assemble --diagnostics=gnu " + strFile,
          "assemble " + strFile + " --diagnostics=gnu --quiet", "assemble --quiet --diagnostics=gnu -- " + strFile})
    {
        SCOPED_TRACE(strArguments);
        const SCliRun run = RunCli(strArguments);
        EXPECT_EQ(run.nExit, 1);
        EXPECT_EQ(run.strOut, expectedOut);
        EXPECT_EQ(run.strErr, "");
    }
}

TEST(CliOptions, DoubleDashEndsTheOptionsWhereverItStands)
{
    // Past "--", "--quiet" and "--diagnostics=xml" are files; the first does
    // not exist in the working folder, and the quiet before it still holds.
    const SCliRun run = RunCli("--quiet assemble -- --quiet --diagnostics=xml");
    // Each of the two files gets its own failure and reason, so the first failure does not end the
    // run. The lines have the default form because the gnu form was not asked for.
    EXPECT_EQ(run.nExit, 2);
    EXPECT_EQ(run.strOut, "");
    EXPECT_EQ(run.strErr, std::string(kReadFailure) + "--quiet: No such file or directory\n" + kReadFailure +
                              "--diagnostics=xml: No such file or directory\n");
}

// Each case pairs a command line with a text that the message must contain. The value must be
// joined with "=", a later empty value is refused even after a good one, and "--quietly" does not
// pass for "--quiet". The last case has good options but no command.
TEST(CliOptions, BadOutputOptionsAreUsageErrors)
{
    CTempDir dir;
    const std::string strSource = Quote(dir.File("hello.asm"));
    WriteFileBytes(dir.File("hello.asm"), kHello);
    const std::pair<std::string, const char*> cases[] = {
        {"--diagnostics=xml assemble " + strSource, "'xml'"},
        {"assemble " + strSource + " --diagnostics=xml", "'xml'"},
        {"--diagnostics=gnu --diagnostics= assemble " + strSource, "''"},
        {"--diagnostics gnu assemble " + strSource, "'--diagnostics'"},
        {"--quiet=yes assemble " + strSource, "'--quiet=yes'"},
        {"--quietly assemble " + strSource, "'--quietly'"},
        {"--quiet --diagnostics=gnu", "missing command"},
    };
    for (const auto& [strArguments, pszNamed] : cases)
    {
        SCOPED_TRACE(strArguments);
        const SCliRun run = RunCli(strArguments);
        EXPECT_EQ(run.nExit, 64);
        EXPECT_EQ(run.strOut, "");
        EXPECT_NE(run.strErr.find(pszNamed), std::string::npos) << run.strErr;
        // The options are checked before any work starts: even when the bad one follows the
        // source, no object file is made.
        EXPECT_FALSE(FileExists(dir.File("hello.obj")));
    }
}
} // namespace
