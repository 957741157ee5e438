// CConverter on its own: the row syntax of .bin and .hex files, its three
// messages, the line-length bound, NUL bytes, and what it does when its files
// fail.

#include "converter/Converter.h"
#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using Messages = std::vector<std::pair<int, std::string>>;

// An error as the message list holds it.
std::pair<int, std::string> Error(int nLine, const std::string& strText)
{
    return {nLine, "Line " + std::to_string(nLine) + ": " + strText};
}

const std::string kTooLong = "Line exceeds maximum length of 1023 characters";

struct SConversion
{
    int nResult = 0;
    Messages messages;
    std::string strObject;
};

// Converts the bytes as a file, with a fresh converter and object file.
SConversion ConvertBytes(int nBase, const std::string& strInput)
{
    CTempDir dir;
    WriteFileBytes(dir.File("rows.txt"), strInput);
    CRecordingTarget target;
    SConversion conversion;
    {
        // The converter is handed no target in its calls; its messages reach this one through the
        // active translation. Being declared first, active also outlives the converter.
        CActiveTranslation active(target);
        CConverter converter;
        EXPECT_TRUE(converter.OpenInputFile(dir.File("rows.txt")));
        EXPECT_TRUE(converter.OpenOutputFile(dir.File("rows.obj")));
        // The base has to be set before Convert, which reads the rows by it.
        converter.SetBase(nBase);
        // No CloseOutputFile follows, so Convert itself has to put the object file in place. A
        // converter that merely goes out of scope leaves the old file, as
        // OutputIsReplacedOnlyWhenPutInPlace shows.
        conversion.nResult = converter.Convert();
    }
    // The list holds row errors alone. The start and count lines belong to ConvertFile and do not
    // appear when the converter is used directly.
    conversion.messages = target.m_Messages;
    conversion.strObject = ReadFileBytes(dir.File("rows.obj"));
    return conversion;
}

// A well-formed hexadecimal row padded with blanks to exactly nLength
// characters, line end not included.
std::string HexRowOfLength(std::size_t nLength)
{
    // For 1022 this is four digits and 1018 blanks. nLength must be at least 4: the subtraction is
    // unsigned, and a smaller value would wrap round to a huge count.
    return "F025" + std::string(nLength - 4, ' ');
}

struct SRowCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    std::string strName;
    int nBase;
    std::string strInput;
    int nResult;
    Messages messages;
    // The expected bytes of the object file. They may include 00, so such values are written with
    // the s suffix to keep their full length.
    std::string strObject;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const SRowCase& row, std::ostream* pStream) { *pStream << row.strName; }

std::vector<SRowCase> RowCases()
{
    using namespace std::string_literals;
    return {
        // Row syntax, base 2.
        {"SixteenBits", 2, "0011000000000000\n", 0, {}, "\x30\x00"s},
        {"GroupsOfFourAndComment", 2, "0011 0000 0000 0000 ; origin x3000\n", 0, {}, "\x30\x00"s},
        {"EveryWhiteSpaceBetweenDigits", 2, "\t0011\v0000\f0000\r0000 \r\n", 0, {}, "\x30\x00"s},
        {"HighBitFirstLowBitLast", 2, "1000000000000001\n", 0, {}, "\x80\x01"s},
        {"EmptyFile", 2, "", 0, {}, ""},
        {"BlankAndCommentLinesAreNoRows", 2, "\n   \n\t\n; only a comment\n   ; indented\n", 0, {}, ""},
        {"OnlyCarriageReturns", 2, "\r\r\r\r", 0, {}, ""},
        {"LastLineWithoutLineEnd", 2, "0000000000000001\n1111111111111111", 0, {}, "\x00\x01\xFF\xFF"s},
        {"CrLfLineEnds", 2, "0011000000000000\r\n1111000000100101\r\n", 0, {}, "\x30\x00\xF0\x25"s},
        // The digit count, base 2.
        {"ThreeBits", 2, "101\n", 1, {Error(1, "Expected 16 bits, found 3")}, ""},
        {"SeventeenBits", 2, "00110000000000000\n", 1, {Error(1, "Expected 16 bits, found 17")}, ""},
        {"CommentCutsTheRow", 2, "0000;1111\n", 1, {Error(1, "Expected 16 bits, found 4")}, ""},
        {"LoneCarriageReturnEndsNoLine", 2, "101\r101\n2\n", 2,
         {Error(1, "Expected 16 bits, found 6"), Error(2, "Unexpected character '2'")}, ""},
        // Characters outside the base.
        {"DigitTwoInBinary", 2, "2222\n", 1, {Error(1, "Unexpected character '2'")}, ""},
        {"SixteenBitsThenATwoReportsOnlyTheCharacter", 2, "00110000000000002\n", 1,
         {Error(1, "Unexpected character '2'")}, ""},
        {"LetterQuotedAsWritten", 2, "001100000000000a\n", 1, {Error(1, "Unexpected character 'a'")}, ""},
        {"ByteAboveAscii", 2, "0011\xE9\n", 1, {Error(1, "Unexpected character '\xE9'")}, ""},
        // Bad rows are skipped, the others written; lines are counted whatever they hold.
        {"BadMiddleRowSkipped", 2, "0011000000000000\n0000 0000 0000 001\n1111000000100101\n", 1,
         {Error(2, "Expected 16 bits, found 15")}, "\x30\x00\xF0\x25"s},
        {"LinesCountedAcrossBlanksAndComments", 2, "; header\n\n0011000000000000\n   \n12\n", 1,
         {Error(5, "Unexpected character '2'")}, "\x30\x00"s},
        {"EveryBadLineReported", 2, "x\n101\n2\n", 3,
         {Error(1, "Unexpected character 'x'"), Error(2, "Expected 16 bits, found 3"),
          Error(3, "Unexpected character '2'")},
         ""},
        // Base 16.
        {"HexRows", 16, "3000\nab12\n", 0, {}, "\x30\x00\xAB\x12"s},
        {"EveryHexDigitInBothCases", 16, "0123\n4567\n89ab\ncdef\n89AB\nCDEF\n", 0, {},
         "\x01\x23\x45\x67\x89\xAB\xCD\xEF\x89\xAB\xCD\xEF"s},
        {"PairsSeparatedByABlank", 16, "30 00 ; origin\n", 0, {}, "\x30\x00"s},
        {"DigitTwoInHex", 16, "2222\n", 0, {}, "\x22\x22"s},
        {"PrefixX", 16, "x3000\n", 1, {Error(1, "Unexpected character 'x'")}, ""},
        {"SignIsNoDigit", 16, "-001\n", 1, {Error(1, "Unexpected character '-'")}, ""},
        {"PercentSignQuotedAsIs", 16, "%x00\n", 1, {Error(1, "Unexpected character '%'")}, ""},
        {"LetterBeyondF", 16, "30g0\n", 1, {Error(1, "Unexpected character 'g'")}, ""},
        {"FiveHexDigits", 16, "12345\n", 1, {Error(1, "Expected 4 hex digits, found 5")}, ""},
        {"ThreeHexDigits", 16, "F02\n", 1, {Error(1, "Expected 4 hex digits, found 3")}, ""},
        {"BinaryRowReadAsHex", 16, "0011000000000000\n", 1, {Error(1, "Expected 4 hex digits, found 16")}, ""},
        // NUL bytes end the text of a row; what follows on the line is not read.
        {"NulEndsTheRow", 16, "3000\0FFFF\n"s, 0, {}, "\x30\x00"s},
        {"NulCutsTheDigits", 16, "30\0" "00\n"s, 1, {Error(1, "Expected 4 hex digits, found 2")}, ""},
        {"LineStartingWithNulIsNoRow", 16, "\0zzzz\nF025\n"s, 0, {}, "\xF0\x25"s},
        // At most 1022 characters before the line end; the line feed would be the 1023rd.
        {"Line1022WithLineEnd", 16, HexRowOfLength(1022) + "\n", 0, {}, "\xF0\x25"s},
        {"Line1023WithLineEnd", 16, HexRowOfLength(1023) + "\n", 1, {Error(1, kTooLong)}, ""},
        {"Line1022AtEndWithoutLineEnd", 16, HexRowOfLength(1022), 0, {}, "\xF0\x25"s},
        {"Line1023AtEndWithoutLineEnd", 16, HexRowOfLength(1023), 1, {Error(1, kTooLong)}, ""},
        {"Line1022WithCrLf", 16, HexRowOfLength(1022) + "\r\n", 0, {}, "\xF0\x25"s},
        {"Line1023WithCrLf", 16, HexRowOfLength(1023) + "\r\n", 1, {Error(1, kTooLong)}, ""},
        {"LoneCarriageReturnCountsInTheLength", 16, HexRowOfLength(1022) + "\r\r\n", 1, {Error(1, kTooLong)}, ""},
        {"CommentLineTooLong", 16, ";" + std::string(1022, 'c') + "\n", 1, {Error(1, kTooLong)}, ""},
        {"RowAfterAFullLineIsReadWhole", 16, HexRowOfLength(1022) + "\n3000\n", 0, {}, "\xF0\x25\x30\x00"s},
        {"VeryLongLineReportedOnce", 16, std::string(5000, ' ') + "\nF025\n", 1, {Error(1, kTooLong)}, ""},
        {"TooLongLineEndsTheConversion", 16, "3000\n101\n" + HexRowOfLength(1023) + "\nF025\nzz\n", 2,
         {Error(2, "Expected 4 hex digits, found 3"), Error(3, kTooLong)}, "\x30\x00"s},
        // The length bound is on the real line, NUL bytes included.
        {"ShortLineWithNulIsNotTooLong", 16, "\0"s + std::string(1021, 'z') + "\n3000\n", 0, {}, "\x30\x00"s},
        {"LongLineWithNulIsTooLong", 16, "\0"s + std::string(1022, 'z') + "\n3000\n", 1, {Error(1, kTooLong)}, ""},
    };
}

class ConverterRows : public testing::TestWithParam<SRowCase>
{
};

TEST_P(ConverterRows, ReportsAndWritesAsTheRowsSay)
{
    const SRowCase& row = GetParam();
    // The result, the messages and the object file are checked separately and without stopping, so
    // one failing row shows all that differs.
    const SConversion conversion = ConvertBytes(row.nBase, row.strInput);
    EXPECT_EQ(conversion.nResult, row.nResult);
    EXPECT_EQ(conversion.messages, row.messages);
    EXPECT_EQ(conversion.strObject, row.strObject);
}

// With the prefix left empty, a test is named by suite, test and case, as in
// ConverterRows.ReportsAndWritesAsTheRowsSay/SixteenBits.
INSTANTIATE_TEST_SUITE_P(, ConverterRows, testing::ValuesIn(RowCases()),
                         [](const testing::TestParamInfo<SRowCase>& info) { return info.param.strName; });

TEST(ConverterCharacters, OnlyWhiteSpaceAndTheDigitsOfTheBaseAreValid)
{
    CConverter converter;
    const std::string strWhiteSpace = " \t\r\n\v\f";
    const std::string strHexDigits = "0123456789ABCDEFabcdef";
    for (int nBase : {2, 16})
    {
        // The same converter goes from base 2 to base 16, so a later SetBase has to replace the
        // earlier one completely.
        converter.SetBase(nBase);
        // Zero is left out because a NUL ends the text of a row and is not judged as a character
        // of it.
        for (int nByte = 1; nByte < 256; ++nByte)
        {
            // Where char is signed, bytes from 128 up turn negative; 233, for instance, becomes
            // -23. The check must refuse these too, without using them as a table index.
            const char c = static_cast<char>(nByte);
            // The six white-space characters are valid in both bases; the digits are added to them
            // by base.
            bool bValid = strWhiteSpace.find(c) != std::string::npos;
            if (nBase == 2)
                bValid = bValid || c == '0' || c == '1';
            else
                bValid = bValid || strHexDigits.find(c) != std::string::npos;
            EXPECT_EQ(converter.IsValidCharacter(c), bValid) << "base " << nBase << ", byte " << nByte;
        }
    }
}

TEST(ConverterFiles, MissingInputDoesNotOpen)
{
    CTempDir dir;
    CConverter converter;
    EXPECT_FALSE(converter.OpenInputFile(dir.File("missing.bin")));
}

// The object file is replaced when it is put in place, not when it is
// opened: a converter that goes before that leaves the old one.
TEST(ConverterFiles, OutputIsReplacedOnlyWhenPutInPlace)
{
    CTempDir dir;
    WriteFileBytes(dir.File("old.obj"), "earlier words");
    WriteFileBytes(dir.File("kept.obj"), "earlier words");
    {
        CConverter first;
        EXPECT_TRUE(first.OpenOutputFile(dir.File("old.obj")));
        // No row was written, so putting the output in place replaces the old words with an empty
        // file.
        EXPECT_TRUE(first.CloseOutputFile());
        CConverter second;
        EXPECT_TRUE(second.OpenOutputFile(dir.File("new.obj")));
        EXPECT_TRUE(second.CloseOutputFile());
        // This one is destroyed at the end of the block without CloseOutputFile. Its output must
        // vanish, and kept.obj must stay as it was.
        CConverter abandoned;
        EXPECT_TRUE(abandoned.OpenOutputFile(dir.File("kept.obj")));
    }
    EXPECT_EQ(ReadFileBytes(dir.File("old.obj")), "");
    EXPECT_TRUE(FileExists(dir.File("new.obj")));
    EXPECT_EQ(ReadFileBytes(dir.File("new.obj")), "");
    EXPECT_EQ(ReadFileBytes(dir.File("kept.obj")), "earlier words");
    // Covers both ways out: a file put in place no longer has a temporary name, and an abandoned
    // one is removed with its converter.
    EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
}

TEST(ConverterFiles, DirectoryIsNoOutput)
{
    CTempDir dir;
    CConverter converter;
    EXPECT_FALSE(converter.OpenOutputFile(dir.Path()));
}

TEST(ConverterFiles, DirectoryAsInputIsAReadFailure)
{
    CTempDir dir;
    CRecordingTarget target;
    CActiveTranslation active(target);
    CConverter converter;
    // Refused at the open, or failing at the first read: either way no row.
    if (converter.OpenInputFile(dir.Path()))
    {
        ASSERT_TRUE(converter.OpenOutputFile(dir.File("rows.obj")));
        EXPECT_EQ(converter.Convert(), -1);
    }
    // A read failure shows in the return value alone. Messages are for rows, and no row was read.
    EXPECT_TRUE(target.m_Messages.empty());
}

// A file-size limit stops the writing part way: -2, and the old object
// file keeps its bytes.
TEST(ConverterFiles, WriteThatFailsPartWayKeepsTheOldObjectFile)
{
    CTempDir dir;
    // The origin 0000 leaves all 65536 addresses free, so the 60000 rows fit and no memory error
    // can get in the way. From 3000 there would be room for only 53248.
    std::string strRows = "0000\n";
    for (int i = 0; i < 60000; ++i)
        strRows += "FFFF\n";
    // This file has 300005 bytes, more than the limit set below. It can still be used because it
    // is written before the child starts, and a file-size limit does not hold back reading.
    WriteFileBytes(dir.File("rows.hex"), strRows);
    WriteFileBytes(dir.File("rows.obj"), "earlier words");

    // The object file would take 60001 words, or 120002 bytes, so the limit of 65536 falls in the
    // middle of it. The returned number names the step that failed: 1 for opening, 2 for the
    // status or the messages, 3 for the reason.
    const int nChild = RunInChild({65536, false}, [&] {
        CRecordingTarget target;
        CActiveTranslation active(target);
        CConverter converter;
        if (!converter.OpenInputFile(dir.File("rows.hex")) || !converter.OpenOutputFile(dir.File("rows.obj")))
            return 1;
        converter.SetBase(16);
        if (converter.Convert() != -2 || !target.m_Messages.empty())
            return 2;
        // This is the system's text for EFBIG, the error of a write beyond the file-size limit.
        return converter.OutputFailure().strReason == "File too large" ? 0 : 3;
    });
    EXPECT_EQ(nChild, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("rows.obj")), "earlier words");
    EXPECT_TRUE(HiddenFiles(dir.Path()).empty());
}

// An input that never ends (a pipe fed without end) is cut off at the size
// limit as a read failure, having held no more than its buffer.
TEST(ConverterFiles, EndlessPipeIsCutOffAtTheSizeLimit)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Once the read ends are closed, the writer's next write raises SIGPIPE, which would end the
    // whole test program. When ignored, it makes write return -1, and that ends the writer's loop.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // The thread gets its own copy of the write end and closes it itself.
    std::thread writer([fd = fds[1]] {
        const std::string strRows(65536, '\n');
        while (::write(fd, strRows.data(), strRows.size()) > 0)
        {
        }
        ::close(fd);
    });
    CTextReader reader;
    // This is 4194304 bytes, or 64 of the writer's blocks. A pipe has no size to ask for
    // beforehand, so the limit can take effect only while reading.
    reader.SetSizeLimit(4u << 20);
    // The path opens the read end a second time, so the reader has a descriptor of its own beside
    // fds[0].
    ASSERT_TRUE(reader.Open("/dev/fd/" + std::to_string(fds[0])));
    std::size_t nBytes = 0;
    const char* pLine;
    std::size_t nLength;
    while (reader.NextLine(pLine, nLength, 100))
        nBytes += nLength;
    // Both read descriptors must be closed before the join. While one is open, the writer waits on
    // a full pipe and the join would never return.
    reader.Close();
    ::close(fds[0]);
    writer.join();
    // Restored only after the join, since the writer may meet the broken pipe at any moment until
    // then.
    std::signal(SIGPIPE, previous);
    // NextLine returns false both at the end of the input and on a failure; only Failed tells them
    // apart, and it still answers after Close.
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.FailureReason(), "the file is too large");
    EXPECT_LE(nBytes, 4u << 20);
}

TEST(ConverterFiles, DevicesAreRefusedAsInput)
{
    // /dev/null would read as an empty file, which is a valid input. It is refused for its kind,
    // like the two devices that never end.
    for (const char* pszDevice : {"/dev/zero", "/dev/urandom", "/dev/null"})
    {
        SCOPED_TRACE(pszDevice);
        CConverter converter;
        EXPECT_FALSE(converter.OpenInputFile(pszDevice));
        EXPECT_EQ(converter.InputFailureReason(), "not a regular file (a character device)");
    }
}

// Repeats a row nCount times; 65536 rows fill every address from 0000 to FFFF, and zero gives an
// empty string.
std::string Rows(const std::string& strRow, int nCount)
{
    std::string strRows;
    for (int i = 0; i < nCount; ++i)
        strRows += strRow;
    return strRows;
}

struct SMemoryRow
{
    const char* pszName;
    std::string strRows;
    // The number of errors, with all rows past the end counted as one together.
    int nResult;
    Messages messages;
    // Words written, the origin included.
    std::size_t nWords;
};

void PrintTo(const SMemoryRow& row, std::ostream* pStream) { *pStream << row.pszName; }

const char kBeyond[] = "Row uses memory beyond memory location xFFFF";

// The first row is the origin; the rows after it fill memory from there.
// The first row past xFFFF is an error, once; the rows after it are still
// checked but not written.
const SMemoryRow kMemoryRows[] = {
    {"AllOfMemoryFromZero", "0000\n" + Rows("1234\n", 65536), 0, {}, 65537},
    {"OneRowPastTheEnd", "0000\n" + Rows("1234\n", 65537), 1, {Error(65538, kBeyond)}, 65537},
    {"LastAddressTakesOneRow", "FFFF\n1234\n", 0, {}, 2},
    {"SecondRowFromTheLastAddressIsPastTheEnd", "FFFF\n1234\n1234\n; note\n1234\n", 1, {Error(3, kBeyond)}, 2},
    {"RowsPastTheEndAreStillChecked", "FFFF\n1234\n1234\nzz\n123\n1234\n", 3,
     {Error(3, kBeyond), Error(4, "Unexpected character 'z'"), Error(5, "Expected 4 hex digits, found 3")}, 2},
    {"BadRowsTakeNoMemory", "FFFF\nzz\n1234\n", 1, {Error(2, "Unexpected character 'z'")}, 2},
};

class RowsBeyondMemory : public testing::TestWithParam<SMemoryRow>
{
};

TEST_P(RowsBeyondMemory, AreReportedOnceAndNotWritten)
{
    const SMemoryRow& row = GetParam();
    const SConversion conversion = ConvertBytes(16, row.strRows);
    EXPECT_EQ(conversion.nResult, row.nResult);
    EXPECT_EQ(conversion.messages, row.messages);
    // A word takes two bytes, so the full memory with its origin makes 2 * 65537 = 131074 bytes. A
    // row written past the end would show here as two bytes more.
    EXPECT_EQ(conversion.strObject.size(), 2 * row.nWords);
}

// The editor's check of unsaved rows follows the same rule.
TEST_P(RowsBeyondMemory, AreReportedTheSameWayInTheCheckOfRowsInMemory)
{
    const SMemoryRow& row = GetParam();
    CRecordingTarget target;
    EXPECT_EQ(CheckRows(target, "rows", row.strRows.data(), row.strRows.size(), 16), row.nResult);
    // The range below leaves out one message at each end. With fewer than two messages it would
    // run backwards, so the test has to stop here.
    ASSERT_GE(target.m_Messages.size(), 2u);
    // The first and last messages surround the errors, and the table lists errors only, so both
    // are dropped before comparing.
    EXPECT_EQ(Messages(target.m_Messages.begin() + 1, target.m_Messages.end() - 1), row.messages);
}

// Each case runs through both tests of the suite, once as a file and once as rows in memory, which
// holds the two to the same table.
INSTANTIATE_TEST_SUITE_P(, RowsBeyondMemory, testing::ValuesIn(kMemoryRows),
                         [](const testing::TestParamInfo<SMemoryRow>& info) { return info.param.pszName; });
} // namespace
