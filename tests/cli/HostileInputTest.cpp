// quorvel-cli on inputs built to break a reader or a writer: empty, huge,
// binary, special files, and outputs that cannot be written. Every row runs
// the real program under a time limit: it must end by itself, not by a
// signal, with the stated exit status and messages. Large inputs are made in
// the temporary folder when the row runs.

#include "CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using namespace std::string_literals;

// Feeds the program a table of difficult inputs and checks how each run ends, what it prints and
// which files it leaves. The helpers return closures that make an input, build the expected output
// or check the result, so building the table touches no files and holds no large input. For each
// row the one test makes the input in a fresh folder, runs the program, compares the exit status
// and both outputs, and calls the row's own check last, while the folder still exists. The
// closures hold copies of their arguments because they outlive the calls that made them.
constexpr std::size_t kTwentyMegabytes = 20u << 20;
constexpr int kMillion = 1000000;

// The first two failures belong to the assemble rows, the other two to the conversions. Each ends
// with its newline, so that the test can add the reason as the next line.
const char kReadFailure[] = "Unexpected error reading input file\n";
const char kWriteFailure[] = "Unexpected error writing output file\n";
const char kOpenForReading[] = "Unable to open file for reading\n";
const char kOpenForWriting[] = "Unable to open file for writing\n";

// A program without errors, for rows whose failure must come from the files and not from the
// source.
const char kHello[] = ".ORIG x3000\nLEA R0, HELLO\nPUTS\nHALT\nHELLO .STRINGZ \"Hi\"\n.END\n";

using MakeInput = std::function<std::string(const CTempDir&)>;
using ExpectedOut = std::function<std::string(const std::string& strPath)>;
using Check = std::function<void(const CTempDir&, const SCliRun&)>;

// Rows are written as aggregates in the order of these members. A row that gives a reason must
// therefore also spell out check and bNeedsPermissions before it, even as nullptr and false.
struct SHostileRow
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* pszName;
    const char* pszCommand;
    // Makes the input and returns its path.
    MakeInput makeInput;
    // 0 for a clean run, 1 for errors in the input, 2 for a file that cannot be read or written.
    int nExit;
    // The whole standard output; null where check states what matters.
    ExpectedOut expectedOut;
    // The whole standard error when pszReason is null; otherwise only its first line, to which the
    // test adds the reason.
    std::string strErr;
    Check check;
    // Rows that rely on file permissions, which do not hold for root: the
    // program then runs as the user nobody.
    bool bNeedsPermissions = false;
    // The reason printed on the line after the failure, for FILE (a name
    // in the folder; null for the input's path).
    const char* pszReason = nullptr;
    // Set where an output fails and not the input. It may lead through a folder, as
    // "locked/hello.obj" does.
    const char* pszFailedFile = nullptr;
};

// Shows the row's name in failure messages; the closures inside a row have no readable form.
void PrintTo(const SHostileRow& row, std::ostream* pStream) { *pStream << row.pszName; }

// Takes a std::string so that pieces with NUL bytes keep their full length.
std::string Repeat(const std::string& strPiece, std::size_t nTimes)
{
    std::string strText;
    // Reserves the final size at once, so that texts of many megabytes are not copied again and
    // again while they grow.
    strText.reserve(strPiece.size() * nTimes);
    for (std::size_t i = 0; i < nTimes; ++i)
        strText += strPiece;
    return strText;
}

// A file of the given bytes, made when the row runs.
MakeInput File(const std::string& strName, std::function<std::string()> bytes)
{
    // Calls bytes only when the row runs, so a text of twenty megabytes exists just for its own
    // row.
    return [strName, bytes](const CTempDir& dir) {
        WriteFileBytes(dir.File(strName), bytes());
        return dir.File(strName);
    };
}

// For short contents, which the row can hold from the start.
MakeInput Bytes(const std::string& strName, const std::string& strBytes)
{
    return File(strName, [strBytes] { return strBytes; });
}

// A source in the folder whose output file strOutput is a link to /dev/full.
MakeInput WithOutputOnFullDevice(const std::string& strName, const std::string& strBytes, const std::string& strOutput)
{
    return [=](const CTempDir& dir) {
        WriteFileBytes(dir.File(strName), strBytes);
        // An EXPECT and not an ASSERT, here and in the other makers: ASSERT returns without a
        // value, which does not compile in a function that returns the path.
        EXPECT_EQ(::symlink("/dev/full", dir.File(strOutput).c_str()), 0);
        return dir.File(strName);
    };
}

// A source in the folder, and something made in the place of one of its outputs.
MakeInput WithOutput(const std::string& strName, const std::string& strBytes,
                     std::function<void(const CTempDir&)> makeOutput)
{
    // The source is written before makeOutput runs, and its path is the one returned: the thing in
    // the output's place is for the program to find by itself.
    return [=](const CTempDir& dir) {
        WriteFileBytes(dir.File(strName), strBytes);
        makeOutput(dir);
        return dir.File(strName);
    };
}

// Nothing reads from this FIFO, so a program that simply opened it for writing would wait until
// the time limit.
std::function<void(const CTempDir&)> FifoAt(const std::string& strName)
{
    return [=](const CTempDir& dir) { EXPECT_EQ(::mkfifo(dir.File(strName).c_str(), 0644), 0); };
}

// The target is stored as given: a relative one such as "prog.obj" is looked up in the folder of
// the link and need not exist yet.
std::function<void(const CTempDir&)> LinkAt(const std::string& strName, const std::string& strTarget)
{
    return [=](const CTempDir& dir) { EXPECT_EQ(::symlink(strTarget.c_str(), dir.File(strName).c_str()), 0); };
}

// A file of one byte more than the size limit of sources, made sparse so
// that it takes no room.
MakeInput LargerThanTheLimit(const std::string& strName)
{
    return [=](const CTempDir& dir) {
        // The file must exist first, since truncate does not create one.
        WriteFileBytes(dir.File(strName), "");
        // 1 << 30 is 1073741824, so the file is 1073741825 bytes long.
        EXPECT_EQ(::truncate(dir.File(strName).c_str(), (1ll << 30) + 1), 0);
        return dir.File(strName);
    };
}

// Ignores the folder and passes a path of the system itself, such as /dev/zero.
MakeInput Path(const char* pszPath)
{
    return [=](const CTempDir&) { return std::string(pszPath); };
}

// The link gives the input a name in the folder, and with it the output: null.hex leads to
// null.obj, where the row can check it.
MakeInput LinkTo(const std::string& strName, const char* pszTarget)
{
    return [=](const CTempDir& dir) {
        EXPECT_EQ(::symlink(pszTarget, dir.File(strName).c_str()), 0);
        return dir.File(strName);
    };
}

// Nothing writes to this FIFO either. The rows expect it to be read as an empty file: an error for
// a source, a clean run for rows of digits.
MakeInput Fifo(const std::string& strName)
{
    return [=](const CTempDir& dir) {
        EXPECT_EQ(::mkfifo(dir.File(strName).c_str(), 0644), 0);
        return dir.File(strName);
    };
}

// A folder can often be opened like a file and fails only when it is read, so it takes another
// path than a missing file.
MakeInput Directory(const std::string& strName)
{
    return [=](const CTempDir& dir) {
        EXPECT_EQ(::mkdir(dir.File(strName).c_str(), 0755), 0);
        return dir.File(strName);
    };
}

MakeInput Unreadable(const std::string& strName, const std::string& strBytes)
{
    return [=](const CTempDir& dir) {
        WriteFileBytes(dir.File(strName), strBytes);
        // The mode is taken away after the writing, and it binds only a user other than root, so
        // rows with this input set bNeedsPermissions.
        EXPECT_EQ(::chmod(dir.File(strName).c_str(), 0), 0);
        return dir.File(strName);
    };
}

// A source inside a folder that takes no new files.
MakeInput InReadOnlyFolder(const std::string& strName, const std::string& strBytes)
{
    return [=](const CTempDir& dir) {
        // Rows that use this folder repeat its name in pszFailedFile.
        const std::string strFolder = dir.File("locked");
        EXPECT_EQ(::mkdir(strFolder.c_str(), 0755), 0);
        WriteFileBytes(strFolder + "/" + strName, strBytes);
        // Locked only after the source is inside, since no file can be added afterwards. Reading
        // stays allowed, so the failure comes from the outputs alone.
        EXPECT_EQ(::chmod(strFolder.c_str(), 0555), 0);
        return strFolder + "/" + strName;
    };
}

ExpectedOut EmptySourceOut()
{
    return [](const std::string& strPath) {
        return AssemblyStart(strPath) + "Line 1: Expected .ORIG, but found '' instead\nPass 1 - 1 error(s)\n";
    };
}

// The error lines go between the start and the total and must bring their own newlines. They are
// not counted here, so nErrors has to agree with them.
ExpectedOut Converted(int nBase, int nErrors, const std::string& strErrorLines = "")
{
    return [=](const std::string& strPath) {
        return ConversionStart(strPath, nBase) + strErrorLines + "Convert complete - " + std::to_string(nErrors) +
               " error(s)\n";
    };
}

// For runs that end with pass one; as in Converted, nErrors must match the lines given.
ExpectedOut AssembledWithErrors(const std::string& strErrorLines, int nErrors)
{
    return [=](const std::string& strPath) {
        return AssemblyStart(strPath) + strErrorLines + "Pass 1 - " + std::to_string(nErrors) + " error(s)\n";
    };
}

Check ObjectIs(const std::string& strName, std::function<std::string()> bytes)
{
    return [=](const CTempDir& dir, const SCliRun&) {
        EXPECT_TRUE(FileExists(dir.File(strName)));
        const std::string strObject = ReadFileBytes(dir.File(strName));
        // Built only now, so the table does not hold the large objects.
        const std::string strExpected = bytes();
        EXPECT_EQ(strObject.size(), strExpected.size());
        // Compares inside EXPECT_TRUE so that a difference does not print both files; the sizes
        // above give the first hint.
        EXPECT_TRUE(strObject == strExpected) << "object file differs";
    };
}

// Expected bytes that contain NULs need the s suffix at the call: "\x30\x00\xF0\x25"s has four
// bytes, while the plain literal would end after the first.
Check ObjectIs(const std::string& strName, const std::string& strBytes)
{
    return ObjectIs(strName, [strBytes] { return strBytes; });
}

// No file of these names is in the folder.
Check NoFiles(std::vector<std::string> names)
{
    // Goes through all the names even after one is found, so a failure lists each file that should
    // not be there.
    return [=](const CTempDir& dir, const SCliRun&) {
        for (const std::string& strName : names)
            EXPECT_FALSE(FileExists(dir.File(strName))) << strName;
    };
}

// Standard output opens with strStart and holds no line that begins with
// strNever: for inputs whose few messages depend on where the reading stops.
Check OutStartsWithout(std::function<std::string(const CTempDir&)> start, const std::string& strNever)
{
    // The start is a function of the folder because the path it names is known only when the row
    // runs.
    return [=](const CTempDir& dir, const SCliRun& run) {
        // rfind with position 0 tests for a prefix: it can match only at the start, and then
        // returns 0.
        EXPECT_EQ(run.strOut.rfind(start(dir), 0), 0u) << run.strOut;
        for (const std::string& strLine : SplitLines(run.strOut))
            EXPECT_NE(strLine.rfind(strNever, 0), 0u) << strLine;
    };
}

// The lines of standard output that name a source line.
std::vector<std::string> ErrorLines(const std::string& strOut)
{
    // Drops the start and total lines, which do not begin with "Line ".
    std::vector<std::string> lines;
    for (const std::string& strLine : SplitLines(strOut))
        if (strLine.rfind("Line ", 0) == 0)
            lines.push_back(strLine);
    return lines;
}

// Compares the whole line and leaves other errors free, for inputs where one mistake may draw
// further messages.
Check HasErrorOnce(const std::string& strLine)
{
    return [=](const CTempDir&, const SCliRun& run) {
        const std::vector<std::string> lines = ErrorLines(run.strOut);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), strLine), 1) << run.strOut;
    };
}

// .BLKW 0 takes no memory, so the address stays at x0000 and a million labels fit in a memory of
// 65536 words.
std::string MillionLabelsSource()
{
    std::string strSource = ".ORIG x0000\n";
    // The longest line, "L999999 .BLKW 0" with its newline, has 16 bytes, so a million of them
    // stay below this size.
    strSource.reserve(20u << 20);
    for (int i = 0; i < kMillion; ++i)
        strSource += "L" + std::to_string(i) + " .BLKW 0\n";
    return strSource + ".END\n";
}

// Every label at x0000, in byte order of their names.
std::string MillionLabelsSymbols()
{
    std::vector<std::string> names;
    names.reserve(kMillion);
    for (int i = 0; i < kMillion; ++i)
        names.push_back("L" + std::to_string(i));
    // Sorted as text and not by number: L10 comes before L2.
    std::sort(names.begin(), names.end());
    std::string strSymbols = "//Symbol Name\t\tPage Address\n//----------------\t------------\n";
    strSymbols.reserve(40u << 20);
    // The name is filled up to 24 columns: L0 gets 22 spaces. The longest name here has 7
    // characters, so the unsigned subtraction cannot wrap around.
    for (const std::string& strName : names)
        strSymbols += "//\t" + strName + std::string(24 - strName.size(), ' ') + "0000\n";
    return strSymbols;
}

// Google Test needs the rows to register the tests, even those a filter leaves out, so anything
// large belongs in a closure. Rows that leave expectedOut null either cannot state the full output
// or build a very large one in their check.
std::vector<SHostileRow> HostileRows()
{
    std::vector<SHostileRow> rows = {
        // Empty and nearly empty files.
        {"EmptySource", "assemble", Bytes("empty.asm", ""), 1, EmptySourceOut(), "", nullptr},
        {"EmptyRows", "convert16", Bytes("empty.hex", ""), 0, Converted(16, 0), "", ObjectIs("empty.obj", "")},
        {"OnlyCarriageReturnsSource", "assemble", Bytes("cr.asm", "\r\r\r\r"), 1,
         AssembledWithErrors("Line 1: Expected .ORIG, but found '\r\r\r\r' instead\n"
                             "Line 1: Invalid label '\r\r\r\r'\n"
                             "Line 1: Unrecognized opcode or syntax error at or before ''\n",
                             3),
         "", nullptr},
        {"OnlyCarriageReturnsRows", "convert2", Bytes("cr.bin", "\r\r\r\r"), 0, Converted(2, 0), "",
         ObjectIs("cr.obj", "")},

        // NUL bytes.
        {"NulBytesInsideAWord", "assemble", Bytes("nul.asm", ".ORIG x3000\nA\0B HALT\n.END\n"s), 1, nullptr, "",
         [](const CTempDir&, const SCliRun& run) {
             // Two start lines, one error and the total make four. ASSERT stops here on any other
             // count, so the indexes below stay in range.
             const std::vector<std::string> lines = SplitLines(run.strOut);
             ASSERT_EQ(lines.size(), 4u) << run.strOut;
             // Matched only up to the A, so the row leaves open how the message shows the NUL and
             // what follows it.
             EXPECT_EQ(lines[2].rfind("Line 2: Invalid label 'A", 0), 0u) << lines[2];
             EXPECT_EQ(lines[3], "Pass 1 - 1 error(s)");
         }},
        {"OnlyNulBytesSource", "assemble", Bytes("nul.asm", std::string(4096, '\0')), 1, nullptr, "",
         [](const CTempDir&, const SCliRun& run) {
             // Neither the number of errors nor the text after the quote is stated: only how the
             // first error and the total begin.
             const std::vector<std::string> lines = ErrorLines(run.strOut);
             ASSERT_FALSE(lines.empty()) << run.strOut;
             EXPECT_EQ(lines[0].rfind("Line 1: Expected .ORIG, but found '", 0), 0u) << lines[0];
             EXPECT_EQ(SplitLines(run.strOut).back().rfind("Pass 1 - ", 0), 0u) << run.strOut;
         }},
        {"NulBytesEndARow", "convert16", Bytes("nul.hex", "3000\0FFFF\nF025\n"s), 0, Converted(16, 0), "",
         ObjectIs("nul.obj", "\x30\x00\xF0\x25"s)},
        {"LongRunOfNulBytesIsTooLongALine", "convert16", Bytes("nul.hex", std::string(5000, '\0')), 1,
         Converted(16, 1, "Line 1: Line exceeds maximum length of 1023 characters\n"), "", ObjectIs("nul.obj", "")},

        // Twenty megabytes in one line, one token, one string.
        {"TwentyMegabyteLineOfShortTokens", "assemble",
         File("line.asm", [] { return ".ORIG x3000\n" + Repeat(".BLKW 0 ", kTwentyMegabytes / 8) + "HALT\n.END\n"; }),
         0, CleanAssembly, "", ObjectIs("line.obj", "\x30\x00\xF0\x25"s)},
        {"TwentyMegabyteLineOfRows", "convert16", File("line.hex", [] { return Repeat("F025 ", kTwentyMegabytes / 5) + "\n"; }),
         1, Converted(16, 1, "Line 1: Line exceeds maximum length of 1023 characters\n"), "", ObjectIs("line.obj", "")},
        {"TwentyMegabyteToken", "assemble",
         File("token.asm", [] { return ".ORIG x3000\n" + std::string(kTwentyMegabytes, 'A') + "\n.END\n"; }), 2,
         // The cut statement draws no error: the read failure is the one message.
         [](const std::string& strPath) { return AssemblyStart(strPath); },
         kReadFailure, nullptr, false, "a word of the source is too long to read"},
        {"TwentyMegabyteStringConstant", "assemble",
         File("string.asm",
              [] { return ".ORIG x3000\n.STRINGZ \"" + std::string(kTwentyMegabytes, 's') + "\"\n.END\n"; }),
         2,
         [](const std::string& strPath) { return AssemblyStart(strPath); },
         kReadFailure, nullptr, false, "a word of the source is too long to read"},

        // Texts at and beyond their 255 characters.
        {"StringOf255Characters", "assemble",
         Bytes("string.asm", ".ORIG x3000\n.STRINGZ \"" + std::string(255, 's') + "\"\n.END\n"), 0, CleanAssembly, "",
         ObjectIs("string.obj", "\x30\x00"s + Repeat("\x00s"s, 255) + "\x00\x00"s)},
        {"StringOf256Characters", "assemble",
         Bytes("string.asm", ".ORIG x3000\n.STRINGZ \"" + std::string(256, 's') + "\"\n.END\n"), 1, nullptr, "",
         HasErrorOnce("Line 2: String exceeds maximum length of 255 characters")},
        {"LabelOf255Characters", "assemble",
         Bytes("label.asm", ".ORIG x3000\n" + std::string(255, 'L') + " HALT\n.END\n"), 0, CleanAssembly, "",
         [](const CTempDir& dir, const SCliRun&) {
             // The address follows the name without a space, since 255 characters leave nothing of
             // the 24 columns to fill.
             EXPECT_NE(ReadFileBytes(dir.File("label.sym")).find("//\t" + std::string(255, 'L') + "3000\n"),
                       std::string::npos);
         }},
        {"LabelOf256Characters", "assemble",
         Bytes("label.asm", ".ORIG x3000\n" + std::string(256, 'L') + " HALT\n.END\n"), 1, nullptr, "",
         HasErrorOnce("Line 2: Label exceeds maximum length of 255 characters")},

        // A million of something.
        {"MillionLabels", "assemble", File("labels.asm", MillionLabelsSource), 0, CleanAssembly, "",
         [](const CTempDir& dir, const SCliRun&) {
             // The expected table is built here, after the run, and not kept in the row.
             ExpectSameText(ReadFileBytes(dir.File("labels.sym")), MillionLabelsSymbols());
             // Only the origin word x0000 is left in the object file, since .BLKW 0 adds no words.
             EXPECT_EQ(ReadFileBytes(dir.File("labels.obj")), "\x00\x00"s);
         }},
        {"MillionErrors", "assemble",
         File("errors.asm", [] { return ".ORIG x3000\n" + Repeat(".BLKW 0,70000\n", kMillion) + ".END\n"; }), 1,
         nullptr, "",
         [](const CTempDir& dir, const SCliRun& run) {
             std::string strErrors;
             strErrors.reserve(80u * kMillion);
             for (int nLine = 2; nLine <= kMillion + 1; ++nLine)
                 strErrors += "Line " + std::to_string(nLine) +
                              ": 70000 can not be represented as an unsigned number in 16 bits\n";
             // Uses the same builder as the smaller rows, but only now, so that some seventy
             // megabytes of text are not made with the table.
             ExpectSameText(run.strOut, AssembledWithErrors(strErrors, kMillion)(dir.File("errors.asm")));
         }},
        {"MillionErrorRows", "convert16", File("errors.hex", [] { return Repeat(",\n", kMillion); }), 1, nullptr, "",
         [](const CTempDir& dir, const SCliRun& run) {
             std::string strErrors;
             // The longest line here has 39 bytes with its newline.
             strErrors.reserve(40u * kMillion);
             // Starts at 1, unlike the assembler's errors above: a file of rows has no .ORIG line
             // before them.
             for (int nLine = 1; nLine <= kMillion; ++nLine)
                 strErrors += "Line " + std::to_string(nLine) + ": Unexpected character ','\n";
             ExpectSameText(run.strOut, Converted(16, kMillion, strErrors)(dir.File("errors.hex")));
             // No row was good, so no word may reach the object file.
             EXPECT_EQ(ReadFileBytes(dir.File("errors.obj")), "");
         }},
        {"MillionCommas", "assemble",
         File("commas.asm", [] { return ".ORIG x3000\n" + std::string(kMillion, ',') + "\n.END\n"; }), 1,
         AssembledWithErrors("Line 3: Unrecognized opcode or syntax error at or before '.END'\n", 1), "", nullptr},

        // The whole memory, and one word more.
        {"SixtyFiveThousandFiveHundredThirtySixWords", "assemble",
         File("full.asm", [] { return ".ORIG x0000\n" + Repeat("RTI\n", 65536) + ".END\n"; }), 0, CleanAssembly, "",
         ObjectIs("full.obj", [] { return "\x00\x00"s + Repeat("\x80\x00"s, 65536); })},
        {"OneWordBeyondMemory", "assemble",
         File("beyond.asm", [] { return ".ORIG x0000\n" + Repeat("RTI\n", 65536 + 100) + ".END\n"; }), 1,
         AssembledWithErrors("Line 65538: Instruction uses memory beyond memory location xFFFF\n", 1), "", nullptr},

        // Bytes that are not UTF-8.
        {"InvalidUtf8Label", "assemble", Bytes("utf8.asm", ".ORIG x3000\n\xFF\xFE HALT\n.END\n"), 1,
         AssembledWithErrors("Line 2: Invalid label '\xFF\xFE'\n", 1), "", nullptr},
        {"InvalidUtf8String", "assemble", Bytes("utf8.asm", ".ORIG x3000\n.STRINGZ \"\xC3\x28\xFF\"\n.END\n"), 0,
         CleanAssembly, "", ObjectIs("utf8.obj", "\x30\x00\x00\xC3\x00\x28\x00\xFF\x00\x00"s)},
        {"InvalidUtf8Rows", "convert16", Bytes("utf8.hex", "\xC3\x28\n"), 1,
         Converted(16, 1, "Line 1: Unexpected character '\xC3'\n"), "", nullptr},

        // Text that a careless message would take for a format.
        {"FormatDirectivesInABadWord", "assemble", Bytes("format.asm", ".ORIG x3000\n%n%s%x HALT\n.END\n"), 1,
         AssembledWithErrors("Line 2: Invalid label '%n%s%x'\n", 1), "", nullptr},

        // Special files. Devices and sockets never end or hold nothing, and
        // are refused before they are read; FIFOs are read.
        {"DirectorySource", "assemble", Directory("folder.asm"), 2, nullptr, kReadFailure,
         OutStartsWithout([](const CTempDir& dir) { return AssemblyStart(dir.File("folder.asm")); }, "Pass 1 - "),
         false, "Is a directory"},
        {"DirectoryRows", "convert2", Directory("folder.bin"), 2, nullptr, kOpenForReading,
         [](const CTempDir& dir, const SCliRun& run) {
             // At most the start line: no row was read.
             EXPECT_TRUE(run.strOut.empty() || run.strOut == ConversionStart(dir.File("folder.bin"), 2)) << run.strOut;
             // The object file is there although nothing was read, as in the other conversions
             // whose source is refused.
             EXPECT_TRUE(FileExists(dir.File("folder.obj")));
         },
         false, "Is a directory"},
        {"DevNullSource", "assemble", LinkTo("null.asm", "/dev/null"), 2, AssemblyStart, kReadFailure, nullptr, false,
         "not a regular file (a character device)"},
        {"DevNullRows", "convert16", LinkTo("null.hex", "/dev/null"), 2, [](const std::string&) { return ""s; },
         kOpenForReading, ObjectIs("null.obj", ""), false, "not a regular file (a character device)"},
        {"DevZeroSource", "assemble", Path("/dev/zero"), 2, AssemblyStart, kReadFailure, nullptr, false,
         "not a regular file (a character device)"},
        {"DevUrandomSource", "assemble", Path("/dev/urandom"), 2, AssemblyStart, kReadFailure, nullptr, false,
         "not a regular file (a character device)"},
        {"DevZeroRows", "convert2", LinkTo("zero.bin", "/dev/zero"), 2, [](const std::string&) { return ""s; },
         kOpenForReading, ObjectIs("zero.obj", ""), false, "not a regular file (a character device)"},
        {"DevUrandomRows", "convert16", LinkTo("random.hex", "/dev/urandom"), 2, [](const std::string&) { return ""s; },
         kOpenForReading, ObjectIs("random.obj", ""), false, "not a regular file (a character device)"},
        {"SourceLargerThanTheLimit", "assemble", LargerThanTheLimit("huge.asm"), 2, AssemblyStart, kReadFailure,
         NoFiles({"huge.obj"}), false, "the file is too large"},
        {"RowsLargerThanTheLimit", "convert16", LargerThanTheLimit("huge.hex"), 2, [](const std::string&) { return ""s; },
         kOpenForReading, ObjectIs("huge.obj", ""), false, "the file is too large"},
        {"FifoWithoutWriterSource", "assemble", Fifo("fifo.asm"), 1, EmptySourceOut(), "", nullptr},
        {"FifoWithoutWriterRows", "convert16", Fifo("fifo.hex"), 0, Converted(16, 0), "", ObjectIs("fifo.obj", "")},
        {"UnreadableSource", "assemble", Unreadable("secret.asm", kHello), 2, AssemblyStart, kReadFailure, nullptr, true,
         "Permission denied"},
        {"UnreadableRows", "convert16", Unreadable("secret.hex", "3000\n"), 2, [](const std::string&) { return ""s; },
         kOpenForReading, ObjectIs("secret.obj", ""), true, "Permission denied"},
        // Converting an unreadable object file must not empty it.
        {"UnreadableRowsNamedLikeTheirObjectFile", "convert16", Unreadable("rows.obj", "3000\n"), 2,
         [](const std::string&) { return ""s; }, kOpenForWriting,
         [](const CTempDir& dir, const SCliRun&) {
             ::chmod(dir.File("rows.obj").c_str(), 0644);
             // Source and output are the same file here, as rows.obj gives rows.obj. The mode was
             // 0 during the run and had to be opened up above before the bytes can be compared.
             EXPECT_EQ(ReadFileBytes(dir.File("rows.obj")), "3000\n");
         },
         true, "the output would replace the source file"},

        // Outputs that cannot be written, or must not be: found before any
        // output is touched, and nothing blocks on a FIFO.
        {"ReadOnlyFolderForAssembly", "assemble", InReadOnlyFolder("hello.asm", kHello), 2, CleanAssembly,
         kWriteFailure, nullptr, true, "Permission denied", "locked/hello.obj"},
        {"ReadOnlyFolderForConversion", "convert16", InReadOnlyFolder("prog.hex", "3000\n"), 2,
         [](const std::string&) { return ""s; }, kOpenForWriting, nullptr, true, "Permission denied",
         "locked/prog.obj"},
        {"ObjectFileOnFullDeviceForAssembly", "assemble", WithOutputOnFullDevice("hello.asm", kHello, "hello.obj"), 2,
         CleanAssembly, kWriteFailure, NoFiles({"hello.bin", "hello.hex", "hello.sym", "hello.lst"}), false,
         "not a regular file (a character device)", "hello.obj"},
        {"ListingOnFullDeviceForAssembly", "assemble", WithOutputOnFullDevice("hello.asm", kHello, "hello.lst"), 2,
         CleanAssembly, kWriteFailure, NoFiles({"hello.obj", "hello.bin", "hello.hex", "hello.sym"}), false,
         "not a regular file (a character device)", "hello.lst"},
        {"ObjectFileOnFullDeviceForConversion", "convert16", WithOutputOnFullDevice("prog.hex", "3000\nF025\n", "prog.obj"),
         2, [](const std::string&) { return ""s; }, kOpenForWriting, nullptr, false,
         "not a regular file (a character device)", "prog.obj"},
        {"DevNullAsObjectFile", "convert16", WithOutput("prog.hex", "3000\n", LinkAt("prog.obj", "/dev/null")), 2,
         [](const std::string&) { return ""s; }, kOpenForWriting, nullptr, false,
         "not a regular file (a character device)", "prog.obj"},
        {"FifoAsListing", "assemble", WithOutput("hello.asm", kHello, FifoAt("hello.lst")), 2, CleanAssembly,
         kWriteFailure, NoFiles({"hello.obj", "hello.bin", "hello.hex", "hello.sym"}), false,
         "not a regular file (a FIFO)", "hello.lst"},
        {"FifoAsObjectFile", "convert16", WithOutput("x.hex", "3000\n", FifoAt("x.obj")), 2,
         [](const std::string&) { return ""s; }, kOpenForWriting, nullptr, false, "not a regular file (a FIFO)",
         "x.obj"},
        {"SourceNamedLikeAnOutput", "assemble", Bytes("q.bin", kHello), 2, CleanAssembly, kWriteFailure,
         [](const CTempDir& dir, const SCliRun&) {
             // q.bin is the source and also the name of one of the five outputs, so it must keep
             // its bytes while the other four are not made.
             EXPECT_EQ(ReadFileBytes(dir.File("q.bin")), kHello);
             // The check is called directly with an empty run, which NoFiles does not look at.
             // q.bin is left out of the list because it has to exist.
             NoFiles({"q.obj", "q.hex", "q.sym", "q.lst"})(dir, SCliRun());
         },
         false, "the output would replace the source file", "q.bin"},
        {"ListingLinkedToTheObjectFile", "assemble", WithOutput("prog.asm", kHello, LinkAt("prog.lst", "prog.obj")), 2,
         CleanAssembly, kWriteFailure, NoFiles({"prog.obj", "prog.bin", "prog.hex", "prog.sym"}), false,
         "the same file as DIR/prog.obj", "prog.lst"},

        // Names as long as the system allows: the outputs' temporary files
        // need names that fit too.
        {"OutputNamesOf255Bytes", "assemble", Bytes(std::string(251, 'n') + ".asm", kHello), 0, CleanAssembly, "",
         [](const CTempDir& dir, const SCliRun&) {
             // 251 letters and an extension of 4 bytes make 255, so any suffix added for a
             // temporary file would be too long.
             for (const char* pszExtension : {".obj", ".bin", ".hex", ".sym", ".lst"})
                 EXPECT_TRUE(FileExists(dir.File(std::string(251, 'n') + pszExtension))) << pszExtension;
         }},
        {"ObjectFileNameOf255Bytes", "convert16", Bytes(std::string(251, 'n') + ".hex", "F025\n"), 0, Converted(16, 0),
         "", ObjectIs(std::string(251, 'n') + ".obj", "\xF0\x25"s)},
    };
    return rows;
}

// Keeps no state between rows; the folder belongs to the test body.
class HostileInput : public testing::TestWithParam<SHostileRow>
{
};

// The first three checks are ASSERTs because the output of a run that was cut off says nothing;
// the later ones are EXPECTs, so that one run shows every difference.
TEST_P(HostileInput, EndsNormallyWithTheStatedResult)
{
    const SHostileRow& row = GetParam();
    CTempDir dir;
    // Open to the user nobody, whom the permissions of the files inside
    // restrict.
    if (row.bNeedsPermissions)
    {
        // Must come before the run, since nobody also has to create outputs here: the unreadable
        // rows expect an empty object file.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    }
    const std::string strPath = row.makeInput(dir);
    // The second argument has the program run as nobody when the row relies on permissions.
    const SCliRun run = RunCli(std::string(row.pszCommand) + " " + Quote(strPath), row.bNeedsPermissions);

    ASSERT_GE(run.nExit, 0) << "ended by a signal";
    // 124 is the status the timeout command gives when the time has run out.
    ASSERT_NE(run.nExit, 124) << "still running at the time limit";
    // Shells report a death by signal as 128 plus its number: 139 means signal 11.
    ASSERT_LT(run.nExit, 128) << "ended by signal " << run.nExit - 128;
    EXPECT_EQ(run.nExit, row.nExit);
    // Without an expected output the row's check judges what was printed.
    if (row.expectedOut)
        ExpectSameText(run.strOut, row.expectedOut(strPath));
    std::string strErr = row.strErr;
    if (row.pszReason != nullptr)
    {
        std::string strReason = row.pszReason;
        // The folder's path is new in each run, so a row writes DIR for it: "the same file as
        // DIR/prog.obj" gets the real path here. Only the first DIR is replaced.
        if (strReason.find("DIR") != std::string::npos)
            strReason.replace(strReason.find("DIR"), 3, dir.Path());
        // Names the failed output when the row gives one, otherwise the input exactly as it was
        // passed.
        strErr += (row.pszFailedFile != nullptr ? dir.File(row.pszFailedFile) : strPath) + ": " + strReason + "\n";
    }
    EXPECT_EQ(run.strErr, strErr);
    // Hidden files would be leftovers of the run, and none may remain after a failure any more
    // than after a success. Inputs therefore need names without a leading dot.
    EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
    // Comes last because a check may change the folder, as the one that restores a file's mode
    // does.
    if (row.check)
        row.check(dir, run);
}

INSTANTIATE_TEST_SUITE_P(, HostileInput, testing::ValuesIn(HostileRows()),
                         [](const testing::TestParamInfo<SHostileRow>& info) { return info.param.pszName; });
} // namespace
