// The parse driver: whether a file could be read, line ends, and that every
// parse starts clean.

#include "PassOne.h"

#include "assembler/StatementKind.h"
#include "reader/Parser.h"
#include "reader/Scanner.h"
#include "reader/TextReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using V = std::vector<std::string>;

// A file that can't be opened is reported through the return value alone: the target records no
// text, and the assembler holds no statement and still has location -1, as no .ORIG was parsed.
TEST(ReaderParseFile, MissingFileFailsWithoutMessageOrStatement)
{
    CPassOne pass;
    EXPECT_FALSE(pass.ParsePath(pass.Dir().File("missing.asm")));
    EXPECT_EQ(pass.Messages(), V{});
    EXPECT_TRUE(pass.Assembler().GetStatements().empty());
    EXPECT_EQ(pass.Assembler().GetLocation(), -1);
}

// Passes the temporary folder itself as the path, so the failure comes from something that exists
// but is no file to read.
TEST(ReaderParseFile, FolderCannotBeRead)
{
    CPassOne pass;
    EXPECT_FALSE(pass.ParsePath(pass.Dir().Path()));
    EXPECT_TRUE(pass.Assembler().GetStatements().empty());
}

// The return value tells only whether the bytes were read. Errors in the source go to the
// messages, so a caller has to check both.
TEST(ReaderParseFile, SourceErrorsDoNotMakeTheReadFail)
{
    CPassOne pass;
    EXPECT_TRUE(pass.ParseSource("FOO BAR BAZ\n"));
    EXPECT_FALSE(pass.Messages().empty());
}

const std::string kLineEndProgram = ".ORIG x3000\n"             // 1
                                    "; comment line\n"          // 2
                                    "START LD R0, VALUE ; load\n" // 3
                                    "      BRz DONE\n"          // 4
                                    "BUF   .BLKW 2\n"           // 5
                                    "\n"                        // 6
                                    "      ADD R0, R0, #-1\n"   // 7
                                    "DONE  HALT\n"              // 8
                                    "VALUE .FILL #5\n"          // 9
                                    "      .STRINGZ \"a;b\"\n"  // 10
                                    ".END\n";

TEST(ReaderParseFile, CrLfAndLfGiveTheSameStatementsAndLines)
{
    CPassOne lf;
    CPassOne crlf;
    ASSERT_TRUE(lf.ParseSource(kLineEndProgram));
    ASSERT_TRUE(crlf.ParseSource(WithCrLf(kLineEndProgram)));
    EXPECT_EQ(lf.Messages(), V{});
    EXPECT_EQ(crlf.Messages(), V{});

    // Kind and line are checked against fixed values for the LF run only. The CR LF run is then
    // compared with the LF run, so a mistake common to both would still show here.
    std::vector<std::pair<int, int>> kindsAndLines;
    for (const CStatementView& statement : ViewStatements(lf.Assembler()))
        kindsAndLines.emplace_back(statement.nKind, statement.nLine);
    const std::vector<std::pair<int, int>> expected = {
        {KIND_ORIG, 1}, {KIND_LD, 3},   {KIND_BR, 4},   {KIND_BLKW, 7},
        {KIND_ADD, 7},  {KIND_TRAP, 8}, {KIND_FILL, 9}, {KIND_STRINGZ, 10}};
    EXPECT_EQ(kindsAndLines, expected);

    // The views compare operands, text, text length and address as well, so a carriage return left
    // in the .STRINGZ text or counted in its length would fail here.
    EXPECT_EQ(ViewStatements(crlf.Assembler()), ViewStatements(lf.Assembler()));
    for (const char* pszLabel : {"START", "BUF", "DONE", "VALUE"})
        EXPECT_EQ(crlf.Assembler().LookupLabel(pszLabel), lf.Assembler().LookupLabel(pszLabel)) << pszLabel;
}

TEST(ReaderParseFile, CrLfAndLfGiveTheSameMessageLines)
{
    const std::string strSource = ".ORIG x3000\n"
                                  "ADD R9, R1, #1\n"
                                  "\n"
                                  "12abc HALT\n"
                                  "HALT\n";
    const V expected = {"Line 2: Register 9 does not exist", "Line 4: Invalid label '12abc'",
                        "Line 6: Expected .END at end of file"};
    CPassOne lf;
    CPassOne crlf;
    ASSERT_TRUE(lf.ParseSource(strSource));
    ASSERT_TRUE(crlf.ParseSource(WithCrLf(strSource)));
    EXPECT_EQ(lf.Messages(), expected);
    EXPECT_EQ(crlf.Messages(), expected);
}

// Each source is parsed twice in a row, each time into a fresh assembler.
TEST(ReaderParseFile, SecondParseOfTheSameFileGivesTheSameResult)
{
    const struct
    {
        const char* pszName;
        std::string strSource;
        V messages;
    } rows[] = {
        // Ends inside a comment: the second run must not start in one.
        {"EndsInCommentWithoutEnd", ".ORIG x3000\nHALT\n; done", V{"Line 3: Expected .END at end of file"}},
        // The parse gives up at the end of input in the middle of recovery.
        {"AbandonedParse", ".ORIG x3000\nADD R1, R2\nHALT\n.END\n",
         V{"Line 3: Expected register operand, but found 'HALT' instead"}},
        {"StopsAtEnd", ".ORIG x3000\nLOOP BRnzp LOOP\n.END\n\"open ; ADD", V{}},
    };
    for (const auto& row : rows)
    {
        CTempDir dir;
        const std::string strPath = dir.File("twice.asm");
        WriteFileBytes(strPath, row.strSource);
        // Each pass has its own assembler and its own recorded messages, so a difference between
        // the two runs can only come from state kept outside these objects.
        CPassOne first;
        CPassOne second;
        ASSERT_TRUE(first.ParsePath(strPath)) << row.pszName;
        ASSERT_TRUE(second.ParsePath(strPath)) << row.pszName;
        EXPECT_EQ(first.Messages(), row.messages) << row.pszName;
        EXPECT_EQ(second.Messages(), row.messages) << row.pszName;
        EXPECT_EQ(ViewStatements(second.Assembler()), ViewStatements(first.Assembler())) << row.pszName;
        EXPECT_EQ(second.Assembler().GetLocation(), first.Assembler().GetLocation()) << row.pszName;
    }
}

TEST(ReaderParseFile, AbandonedParseLeavesNothingForTheNextFile)
{
    CPassOne broken;
    ASSERT_TRUE(broken.ParseSource(".ORIG x3000\nADD R1, R2\nHALT\n.END\n"));
    CPassOne clean;
    ASSERT_TRUE(clean.ParseSource(".ORIG x3000\nHALT\n.END\n"));
    EXPECT_EQ(clean.Messages(), V{});
    // The two statements are .ORIG and HALT; a leftover from the broken source would raise the
    // count or add a message.
    EXPECT_EQ(ViewStatements(clean.Assembler()).size(), 2u);
}

} // namespace

// An input cut at the size limit (an endless pipe of comments, scaled down)
// draws only the read failure: no error for the statement it cut short.
TEST(ReaderParseFile, InputCutAtTheSizeLimitDrawsNoParseError)
{
    // With the empty start, the input is cut before any statement. With the other, a program has
    // begun and its .END never comes, which at a real end of file would draw an error.
    const char* const kSources[] = {"", "  .ORIG x3000\n  ADD R1, R1, #1\n"};
    for (const char* pszStart : kSources)
    {
        std::string strSource = pszStart;
        // 100000 bytes is far more than the limit of 4096 set below, so the reader reaches its
        // limit before the text runs out.
        while (strSource.size() < 100000)
            strSource += "; a comment that never ends\n";
        CTempDir dir;
        const std::string strPipe = dir.File("pipe.asm");
        ASSERT_EQ(::mkfifo(strPipe.c_str(), 0600), 0);
        // Held open for writing from the start, so that the reader never
        // sees the end; writes until the reader has stopped.
        const int nWriter = ::open(strPipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(nWriter, 0);
        std::atomic<bool> bDone{false};
        std::thread writer([&] {
            // A write may take only part of the data, so nDone moves on by what was taken. A full
            // pipe makes the non-blocking write fail; the thread then sleeps briefly and tries
            // again until bDone is set.
            for (std::size_t nDone = 0; !bDone && nDone < strSource.size();)
            {
                const ssize_t n = ::write(nWriter, strSource.data() + nDone, strSource.size() - nDone);
                if (n > 0)
                    nDone += static_cast<std::size_t>(n);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        CRecordingTarget target;
        CAssembler assembler;
        target.m_pAssembler = &assembler;
        // ParseProgram is given only the scanner, so the target has to be made the active one,
        // with its assembler already set, before parsing starts.
        const CActiveTranslation active(target);
        CTextReader reader;
        reader.SetSizeLimit(4096);
        const bool bOpened = reader.Open(strPipe);
        CScanner scanner;
        scanner.BeginScan(reader);
        ParseProgram(scanner);
        scanner.EndScan();
        reader.Close();
        bDone = true;
        // The thread must be finished before the descriptor is closed, or it could write to a
        // closed or reused number.
        writer.join();
        ::close(nWriter);
        // Checked only after the join: a failing ASSERT returns at once, and destroying a
        // std::thread that is still joinable ends the whole program.
        ASSERT_TRUE(bOpened);
        EXPECT_TRUE(reader.Failed());
        EXPECT_EQ(reader.FailureReason(), "the file is too large");
        EXPECT_EQ(target.Texts(), std::vector<std::string>()) << pszStart;
    }
}
