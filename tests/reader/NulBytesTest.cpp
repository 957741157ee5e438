// NUL bytes in the source. The generated scanner never sees one (a stand-in
// byte takes its place in the buffer, see CScanner::Refill), so these check
// that every token, text, value, offset, line and message comes out as the
// bytes of the file say, and that long runs of NULs scan in one pass.

#include "PassOne.h"

#include "reader/LineScanner.h"
#include "reader/Scanner.h"
#include "reader/TextReader.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;
using V = std::vector<std::string>;

// The bytes with NUL, the stand-in, CR and LF shown as escapes, and a run
// of more than 8 of one byte as "BYTE*COUNT".
std::string Shown(const char* p, std::size_t nLength)
{
    std::string strShown;
    for (std::size_t i = 0; i < nLength;)
    {
        std::size_t nRun = 1;
        while (i + nRun < nLength && p[i + nRun] == p[i])
            ++nRun;
        switch (p[i])
        {
        case '\0': strShown += "\\0"; break;
        case '\x01': strShown += "\\1"; break;
        case '\r': strShown += "\\r"; break;
        case '\n': strShown += "\\n"; break;
        default: strShown += p[i]; break;
        }
        if (nRun > 8)
            strShown += "*" + std::to_string(nRun);
        else
            nRun = 1;
        i += nRun;
    }
    return strShown;
}

// "CODE TEXT =VALUE @OFFSET Lline", the value where the token has one.
std::string Describe(int nCode, const ParseValue& value, const CScanner& scanner)
{
    const std::size_t nLength = scanner.TokenLength();
    std::string strDescription = std::to_string(nCode) + " " + Shown(scanner.TokenText(), nLength);
    if (value.text != nullptr)
        strDescription += " =" + Shown(value.text->szText, value.text->nLength);
    else if (nCode == 257 || nCode == 259)
        strDescription += " =" + std::to_string(value.number);
    return strDescription + " @" + std::to_string(scanner.Offset() - nLength) + " L" +
           std::to_string(scanner.CurrentLine());
}

struct SScan
{
    V tokens;
    bool bTooLong;
    int nLastLine;
};

SScan ScanAll(const std::string& strSource)
{
    CTextReader reader;
    reader.OpenBuffer(strSource.data(), strSource.size());
    CScanner scanner;
    scanner.BeginScan(reader);
    SScan scan;
    ParseValue value;
    while (const int nCode = scanner.NextToken(value))
        scan.tokens.push_back(Describe(nCode, value, scanner));
    scan.bTooLong = scanner.TokenTooLong();
    scan.nLastLine = scanner.CurrentLine();
    return scan;
}

struct SNulCase
{
    const char* pszName;
    std::string strSource;
    V tokens;
    bool bTooLong;
    int nLastLine;
};

void PrintTo(const SNulCase& row, std::ostream* pStream) { *pStream << row.pszName; }

class ReaderNulTokens : public testing::TestWithParam<SNulCase>
{
};

TEST_P(ReaderNulTokens, ScanAsTheBytesSay)
{
    const SScan scan = ScanAll(GetParam().strSource);
    EXPECT_EQ(scan.tokens, GetParam().tokens);
    EXPECT_EQ(scan.bTooLong, GetParam().bTooLong);
    EXPECT_EQ(scan.nLastLine, GetParam().nLastLine);
}

const std::string kNuls8188(8188, '\0');

// Token codes: 257 NUMBER, 258 STRING, 259 REGISTER, 260 ADD, 284 HALT,
// 289 STRINGZ, 290 LABEL, 291 BADWORD; others are the byte.
const SNulCase kNulCases[] = {
    {"LoneNulIsABadWord", "HALT \0 HALT"s, V{"284 HALT @0 L1", "291 \\0 @5 L1", "284 HALT @7 L1"}, false, 1},
    {"NulInsideAWord", "A\0B\0 x"s, V{"291 A\\0B\\0 @0 L1", "290 x =x @5 L1"}, false, 1},
    // The stand-in byte itself stays what it is: a character token of its own.
    {"StandInByteIsACharacter", "\x01 \x01\x01"s, V{"1 \\1 @0 L1", "291 \\1\\1 @2 L1"}, false, 1},
    {"NulsAndStandInsMixed", "\0\x01\0 \x01\0"s, V{"291 \\0\\1\\0 @0 L1", "291 \\1\\0 @4 L1"}, false, 1},
    {"SlashTakesANulIntoTheWord", "/\0 \0/ \0//c\nR1"s,
     V{"291 /\\0 @0 L1", "291 \\0 @3 L1", "47 / @4 L1", "291 \\0 @6 L1", "259 R1 =1 @11 L2"}, false, 2},
    {"StringWithNuls", ".STRINGZ \"a\0\0b\" \"\0\""s,
     V{"289 .STRINGZ @0 L1", "258 \"a\\0\\0b\" =a\\0\\0b @9 L1", "258 \"\\0\" =\\0 @16 L1"}, false, 1},
    {"ClosedStringWithNulsAndABlank", "\"\0\0 \0\"x\nHALT"s,
     V{"258 \"\\0\\0 \\0\" =\\0\\0 \\0 @0 L1", "290 x =x @6 L1", "284 HALT @8 L2"}, false, 2},
    {"UnclosedStringWithNulsIsABadWord", "\"\0\0 \0x\nHALT"s,
     V{"291 \"\\0\\0 @0 L1", "291 \\0x @4 L1", "284 HALT @7 L2"}, false, 2},
    {"NulsInComments", "ADD ; \0\0\0\nHALT // \0 x\n\0"s,
     V{"260 ADD @0 L1", "284 HALT @10 L2", "291 \\0 @22 L3"}, false, 3},
    {"NulsNextToLineEnds", "A\r\n\0\r\0\n\r\r\0\r\n"s, V{"290 A =A @0 L1", "291 \\0\\r\\0 @2 L2", "291 \\r\\r\\0 @6 L3"}, false, 4},
    // Runs that cross the 8 KiB reads of the input buffer.
    {"NulRunAcrossReads", "ADD " + kNuls8188 + " x " + kNuls8188 + kNuls8188,
     V{"260 ADD @0 L1", "291 \\0*8188 @4 L1", "290 x =x @8193 L1", "291 \\0*16376 @8195 L1"}, false, 1},
    {"StringOfNulsAcrossReads", "\"" + kNuls8188 + kNuls8188 + "\"",
     V{"258 \"\\0*16376\" =\\0*255 @0 L1"}, false, 1},
    {"RunOfTheLongestTokenLength", std::string(16382, '\0') + "\nHALT",
     V{"291 \\0*16382 @0 L1", "284 HALT @16383 L2"}, false, 2},
    {"RunOneLongerEndsTheScan", "HALT " + std::string(16383, '\0') + "\nHALT", V{"284 HALT @0 L1"}, true, 1},
    {"StringOneLongerEndsTheScan", "HALT \"" + std::string(16381, '\0') + "\"", V{"284 HALT @0 L1"}, true, 1},
};

INSTANTIATE_TEST_SUITE_P(, ReaderNulTokens, testing::ValuesIn(kNulCases),
                         [](const testing::TestParamInfo<SNulCase>& info) { return info.param.pszName; });

TEST(ReaderNulBytes, StandInMovesTheScannerAsANulDoes)
{
    EXPECT_TRUE(CScanner::StandInActsAsNul());
}

// The editor colours what the scanner reads, NULs included.
TEST(ReaderNulBytes, LineTokensKeepTheirPlaces)
{
    const std::string strLine = "L\0 .STRINGZ \"\0\" \x01; \0"s;
    std::vector<SLineToken> tokens;
    ScanLine(strLine.data(), strLine.size(), tokens);
    std::string strClasses(strLine.size(), '.');
    for (const SLineToken& token : tokens)
        strClasses.replace(token.nStart, token.nLength, token.nLength,
                           token.eClass == ETokenClass::comment ? 'c'
                           : token.eClass == ETokenClass::string ? 's'
                           : token.eClass == ETokenClass::directive ? 'd'
                                                                     : 'b');
    EXPECT_EQ(strClasses, "bb.dddddddd.sss.bccc");
}

std::vector<std::string> AssembleMessages(const CTempDir& dir, const std::string& strSource, int& nResult)
{
    const std::string strPath = dir.File("nul.asm");
    WriteFileBytes(strPath, strSource);
    CRecordingTarget target;
    nResult = AssembleFile(target, strPath);
    V messages = target.Texts();
    // The progress lines carry the path.
    if (!messages.empty() && messages[0] == "Assembling " + strPath + "...")
        messages[0] = "Assembling nul.asm...";
    return messages;
}

TEST(ReaderNulBytes, MessagesQuoteTheTextUpToItsFirstNul)
{
    const struct
    {
        const char* pszName;
        std::string strSource;
        int nResult;
        V messages;
    } rows[] = {
        // Too long a word: the read failure alone tells of it.
        {"OnlyNuls", std::string(20000, '\0'), -1, V{"Assembling nul.asm...", "Starting Pass 1..."}},
        {"NulsAroundStatements", ".ORIG x3000\nLEA R0, S\n\0 \0\0 x\0\nS .STRINGZ \"a\0b\"\n.END\n"s, 6,
         V{"Assembling nul.asm...", "Starting Pass 1...", "Line 3: Invalid label ''",
           "Line 3: Unrecognized opcode or syntax error at or before ''", "Line 3: Invalid label ''",
           "Line 3: Unrecognized opcode or syntax error at or before 'x'", "Line 3: Invalid label 'x'",
           "Line 4: Unrecognized opcode or syntax error at or before 'S'", "Pass 1 - 6 error(s)"}},
        {"NulsInCommentsAndStrings", ".ORIG x3000\n; \0\0\n.STRINGZ \"\0\0\" // \0\n.END\n"s, 0,
         V{"Assembling nul.asm...", "Starting Pass 1...", "Pass 1 - 0 error(s)", "Starting Pass 2...",
           "Pass 2 - 0 error(s)"}},
    };
    for (const auto& row : rows)
    {
        CTempDir dir;
        int nResult = 0;
        EXPECT_EQ(AssembleMessages(dir, row.strSource, nResult), row.messages) << row.pszName;
        EXPECT_EQ(nResult, row.nResult) << row.pszName;
    }
}

// Scanned with a NUL as the end of the buffer, each of these took from a
// minute to hours: every NUL inside a match rescanned the match from its
// start. They must now end as any input of their size does.
TEST(ReaderNulBytes, LongNulInputsAreReadInOnePass)
{
    {
        // A NUL run longer than a token may be fails the read.
        CTempDir dir;
        int nResult = 0;
        EXPECT_EQ(AssembleMessages(dir, std::string(std::size_t(4) << 20, '\0'), nResult),
                  (V{"Assembling nul.asm...", "Starting Pass 1..."}));
        EXPECT_EQ(nResult, -1);
    }
    {
        // A word, a string and a comment of NULs on each line, each word and
        // string just under the longest token.
        const std::string strLine = std::string(16000, '\0') + " \"" + std::string(16000, '\0') + "\" ; " +
                                    std::string(16000, '\0') + "\n";
        std::string strSource = ".ORIG x3000\n";
        int nLines = 0;
        for (; strSource.size() < (std::size_t(4) << 20); ++nLines)
            strSource += strLine;
        V expected = {"Assembling nul.asm...", "Starting Pass 1..."};
        for (int nLine = 2; nLine < nLines + 2; ++nLine)
        {
            expected.push_back("Line " + std::to_string(nLine) + ": Invalid label ''");
            expected.push_back("Line " + std::to_string(nLine) + ": Unrecognized opcode or syntax error at or before '\"'");
        }
        expected.push_back("Pass 1 - " + std::to_string(2 * nLines) + " error(s)");
        CTempDir dir;
        int nResult = 0;
        EXPECT_EQ(AssembleMessages(dir, strSource + ".END\n", nResult), expected);
        EXPECT_EQ(nResult, 2 * nLines);
    }
}

} // namespace
