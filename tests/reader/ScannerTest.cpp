// The scanner on its own: the token codes and values it yields for source
// text, TokenText, and the line counter.

#include "support/TestSupport.h"

#include "reader/Scanner.h"
#include "reader/TextReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Token codes of the assembly language, numbered as the grammar knows them.
enum
{
    TOK_NUMBER = 257,
    TOK_STRING = 258,
    TOK_REGISTER = 259,
    TOK_BR = 262,
    TOK_LABEL = 290,
    TOK_BADWORD = 291,
};

// Indexed by token code minus 257, so the order must follow the codes without a gap: HALT is 284
// and sits at index 27. "(reserved)" keeps the place of code 267, so that the names after it stay
// aligned.
const char* const kTokenNames[] = {
    "NUMBER", "STRING", "REGISTER", "ADD", "AND", "BR", "NOP", "JSR", "JMP", "JSRR",
    "(reserved)", "LD", "LDI", "LDR", "LEA", "NOT", "RET", "RTI", "ST", "STI", "STR",
    "TRAP", "GETC", "OUT", "PUTS", "IN", "PUTSP", "HALT", "ORIG", "END", "FILL", "BLKW",
    "STRINGZ", "LABEL", "BADWORD"};

struct CToken
{
    // The code as NextToken returned it: 257 to 291 for the named tokens, otherwise the value of a
    // single character.
    int nCode;
    std::string strDescription; // code and value, as in the tables below
    std::string strTokenText;
    int nLine;
};

std::string Describe(int nCode, const ParseValue& value, const char* pszTokenText)
{
    // The bounds are the first and last code in kTokenNames and guard the index below. Other codes
    // are lone characters, so a comma is described as "CHAR 44".
    if (nCode < 257 || nCode > 291)
        return "CHAR " + std::to_string(nCode);
    const std::string strName = kTokenNames[nCode - 257];
    // Built from pointer and length, not up to a terminator, so the description shows the length
    // the scanner stored. Tokens without text have a null pointer here and give an empty string.
    const std::string strText = value.text ? std::string(value.text->szText, value.text->nLength) : "";
    switch (nCode)
    {
    case TOK_NUMBER:
    case TOK_REGISTER:
    case TOK_BR:
        return strName + " " + std::to_string(value.number);
    case TOK_STRING:
    case TOK_LABEL:
        return strName + " " + strText;
    case TOK_BADWORD:
        // A bad word has no value: its characters are the token text.
        return strName + " " + pszTokenText;
    default:
        return strName;
    }
}

// Scans the bytes as a source file from start to end of input.
class CScan
{
public:
    explicit CScan(const std::string& strSource) { Start(strSource); }
    // Ends the scan while m_Reader still exists, since members are destroyed only after this body
    // has run.
    ~CScan() { m_Scanner.EndScan(); }

    // Scans another file with the same scanner.
    void Restart(const std::string& strSource)
    {
        m_Scanner.EndScan();
        m_Reader.Close();
        Start(strSource);
    }

    // Every token up to (not including) the end of input.
    std::vector<CToken> Tokens()
    {
        std::vector<CToken> tokens;
        // The bound turns a scanner that never reports the end of input into a test failure
        // instead of an endless loop. No source in these tests comes near 10000 tokens.
        for (int i = 0; i < 10000; ++i)
        {
            ParseValue value;
            const int nCode = m_Scanner.NextToken(value);
            if (nCode == 0)
                return tokens;
            // Token text and line describe the latest token only, so they are copied before the
            // next call to NextToken changes them.
            tokens.push_back({nCode, Describe(nCode, value, m_Scanner.TokenText()),
                              m_Scanner.TokenText(), m_Scanner.CurrentLine()});
        }
        ADD_FAILURE() << "the scan does not end";
        return tokens;
    }

    std::vector<std::string> Descriptions()
    {
        std::vector<std::string> descriptions;
        for (const CToken& token : Tokens())
            descriptions.push_back(token.strDescription);
        return descriptions;
    }

    CScanner& Scanner() { return m_Scanner; }

private:
    void Start(const std::string& strSource)
    {
        // The running number gives scan0.asm, then scan1.asm after a Restart, so each scan reads a
        // file of its own in the same folder.
        const std::string strPath = m_Dir.File("scan" + std::to_string(m_nFiles++) + ".asm");
        WriteFileBytes(strPath, strSource);
        if (!m_Reader.Open(strPath))
            ADD_FAILURE() << "cannot open " << strPath;
        m_Scanner.BeginScan(m_Reader);
    }

    // Declared first and so destroyed last: the reader is gone before the folder that holds its
    // file.
    CTempDir m_Dir;
    int m_nFiles = 0;
    CTextReader m_Reader;
    CScanner m_Scanner;
};

struct CTokenCase
{
    const char* pszName;
    // A std::string and not a character pointer, because some rows contain zero bytes. Those rows
    // pass the length themselves, such as 11 for "HALT \0 HALT"; without it the text would stop at
    // the zero.
    std::string strSource;
    std::vector<std::string> expected;
};

// gtest finds this overload by the argument's type and shows the row's name in place of the raw
// bytes of the struct.
void PrintTo(const CTokenCase& row, std::ostream* pStream) { *pStream << row.pszName; }

class ReaderScannerTokens : public testing::TestWithParam<CTokenCase>
{
};

TEST_P(ReaderScannerTokens, YieldsTheseTokens)
{
    CScan scan(GetParam().strSource);
    EXPECT_EQ(scan.Descriptions(), GetParam().expected);
}

using V = std::vector<std::string>;

// Hexadecimal and base 2 values are folded when bit 15 is set: x8000 is 32768 - 65536 = -32768,
// and x18000 is 98304 - 65536 = 32768. The sign is applied after the fold, so xFFFF gives -1 and
// x-FFFF gives 1. Decimal values are not folded, so #32768 stays 32768, but they wrap at 32 bits:
// 4294967297 is 2^32 + 1 and gives 1. A branch mask adds n = 4, z = 2 and p = 1, so BRnp is 5; a
// plain BR has all three, 7.
const CTokenCase kTokenCases[] = {
    // Numbers.
    {"DecimalForms", "#10 10 -10 +7 #-3 #+3 #32768 0 007",
     V{"NUMBER 10", "NUMBER 10", "NUMBER -10", "NUMBER 7", "NUMBER -3", "NUMBER 3", "NUMBER 32768",
       "NUMBER 0", "NUMBER 7"}},
    {"DecimalWrapsAt32Bits", "#4294967297 2147483648", V{"NUMBER 1", "NUMBER -2147483648"}},
    {"HexadecimalForms", "x7FFF x8000 xFFFF x10000 x-1 x-FFFF X1f 0x10 0XfF $41 x+10 xa",
     V{"NUMBER 32767", "NUMBER -32768", "NUMBER -1", "NUMBER 65536", "NUMBER -1", "NUMBER 1",
       "NUMBER 31", "NUMBER 16", "NUMBER 255", "NUMBER 65", "NUMBER 16", "NUMBER 10"}},
    // Bit 15 set takes 65536 off; it does not sign-extend the low 16 bits.
    {"HexadecimalFoldSubtracts65536", "x18000 x1FFFF", V{"NUMBER 32768", "NUMBER 65535"}},
    {"Base2Forms", "b101 B1111111111111111 %-101 %1000000000000000 b+11 %0",
     V{"NUMBER 5", "NUMBER -1", "NUMBER -5", "NUMBER -32768", "NUMBER 3", "NUMBER 0"}},
    {"SignedInstructionOperands", "ADD R1,R2,#-3",
     V{"ADD", "REGISTER 1", "CHAR 44", "REGISTER 2", "CHAR 44", "NUMBER -3"}},
    {"OperandsWithoutCommas", "ADD R1 R2 #-3", V{"ADD", "REGISTER 1", "REGISTER 2", "NUMBER -3"}},

    // Registers and keywords.
    {"Registers", "R0 r7 R007 R12", V{"REGISTER 0", "REGISTER 7", "REGISTER 7", "REGISTER 12"}},
    {"LowerCaseSameAsUpperCase", "add r1, r1, x1f",
     V{"ADD", "REGISTER 1", "CHAR 44", "REGISTER 1", "CHAR 44", "NUMBER 31"}},
    {"OpcodesInAnyCase",
     "ADD and Jsr jmp JSRR ld LDI ldr Lea not RET rti st STI str trap nop",
     V{"ADD", "AND", "JSR", "JMP", "JSRR", "LD", "LDI", "LDR", "LEA", "NOT", "RET", "RTI", "ST",
       "STI", "STR", "TRAP", "NOP"}},
    {"TrapAliasesInAnyCase", "getc Out puts in PUTSP halt PUTC putc",
     V{"GETC", "OUT", "PUTS", "IN", "PUTSP", "HALT", "OUT", "OUT"}},
    {"DirectivesInAnyCase", ".ORIG .end .Fill .BLKW .stringz x3000",
     V{"ORIG", "END", "FILL", "BLKW", "STRINGZ", "NUMBER 12288"}},
    {"BranchMasks", "BR BRn BRz BRp BRnz BRnp BRzp BRnzp brNZP",
     V{"BR 7", "BR 4", "BR 2", "BR 1", "BR 6", "BR 5", "BR 3", "BR 7", "BR 7"}},
    {"BranchLettersOutOfOrderAreLabels", "BRpz BRpn BRzn BRnn",
     V{"LABEL BRpz", "LABEL BRpn", "LABEL BRzn", "LABEL BRnn"}},
    {"KeywordFollowedByLabelCharactersIsALabel", "ADDX ADD1 JSRR2 HALTS ORIG",
     V{"LABEL ADDX", "LABEL ADD1", "LABEL JSRR2", "LABEL HALTS", "LABEL ORIG"}},

    // Labels.
    {"Labels", "LOOP: Loop _a1 x b R", V{"LABEL LOOP", "LABEL Loop", "LABEL _a1", "LABEL x", "LABEL b", "LABEL R"}},
    {"KeywordRegisterOrNumberWithColonIsALabel", "ADD: R1: x3000:",
     V{"LABEL ADD", "LABEL R1", "LABEL x3000"}},
    {"LongestMatchPicksLabelOrNumber", "xA xAG b012 b2",
     V{"NUMBER 10", "LABEL xAG", "LABEL b012", "LABEL b2"}},
    {"LabelThenKeyword", "LOOP: ADD", V{"LABEL LOOP", "ADD"}},

    // Bad words.
    {"BadWords", "12abc #x10 0b101 -x10 R-1 .foo lbl:: LOOP:ADD LOOP/note .END:",
     V{"BADWORD 12abc", "BADWORD #x10", "BADWORD 0b101", "BADWORD -x10", "BADWORD R-1",
       "BADWORD .foo", "BADWORD lbl::", "BADWORD LOOP:ADD", "BADWORD LOOP/note", "BADWORD .END:"}},
    {"DoubleSlashEndsTheWordAndOpensAComment", "LOOP//note ADD\nHALT", V{"LABEL LOOP", "HALT"}},
    {"SlashTakesAFollowingCommaIntoTheWord", "A/,B C", V{"BADWORD A/,B", "LABEL C"}},
    {"SlashBeforeWhiteSpaceIsALoneCharacter", "A/ B", V{"LABEL A", "CHAR 47", "LABEL B"}},

    // Strings.
    {"Strings", R"("hello" "a b" "" "a;b//c" "a,b")",
     V{"STRING hello", "STRING a b", "STRING ", "STRING a;b//c", "STRING a,b"}},
    {"EscapedQuoteStaysInTheValue", R"("say \"hi\"" x)", V{R"(STRING say \"hi\")", "LABEL x"}},
    {"QuoteAfterBackslashClosesAStringAtLineEnd", "\"abc\\\"\nHALT", V{"STRING abc\\", "HALT"}},
    {"StringFollowedByAWordCharacterIsABadWord", R"("ab"c "ab",)",
     V{R"(BADWORD "ab"c)", "STRING ab", "CHAR 44"}},
    {"UnterminatedStringIsABadWordToTheSeparator", "\"abc def", V{"BADWORD \"abc", "LABEL def"}},
    {"StringCannotSpanTwoLines", "\"ab\ncd\"", V{"BADWORD \"ab", "BADWORD cd\""}},

    // Single characters and white space.
    {"LoneCharacters", "# : ? \" , - /", V{"CHAR 35", "CHAR 58", "CHAR 63", "CHAR 34", "CHAR 44", "CHAR 45", "CHAR 47"}},
    {"HighBytesAreCharacterTokens", "\x80 \xff", V{"CHAR 128", "CHAR 255"}},
    {"LoneWhiteSpaceCharactersAreSkipped", "HALT \t \v \f \r HALT", V{"HALT", "HALT"}},
    {"TwoCarriageReturnsFormABadWord", "HALT \r\r HALT", V{"HALT", "BADWORD \r\r", "HALT"}},
    {"CarriageReturnNextToAWordIsPartOfIt", "A\r B \fC D\v", V{"BADWORD A\r", "LABEL B", "BADWORD \fC", "BADWORD D\v"}},
    // The token text of a bad word shows only up to its first zero byte.
    {"LoneZeroByteIsABadWord", std::string("HALT \0 HALT", 11), V{"HALT", "BADWORD ", "HALT"}},
    {"ZeroByteInsideAWordKeepsItOneWord", std::string("A\0B HALT", 8), V{"BADWORD A", "HALT"}},

    // Comments.
    {"Comments", "ADD;comment HALT\nHALT // note ADD\n//\n;\nRET", V{"ADD", "HALT", "RET"}},
    {"CommentOnTheLastLineEndsTheInput", "HALT ; no line end", V{"HALT"}},
    {"EmptyFile", "", V{}},
};

// The row name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, ReaderScannerTokens, testing::ValuesIn(kTokenCases),
                         [](const testing::TestParamInfo<CTokenCase>& info) { return info.param.pszName; });

// Token text keeps what the value loses: letter case, the colon, the quotes, leading zeros and the
// number prefix.
TEST(ReaderScanner, TokenTextIsTheExactCharactersRead)
{
    const struct
    {
        std::string strSource;
        std::string strTokenText;
    } rows[] = {
        {"LOOP:", "LOOP:"},
        {R"("a\"b")", R"("a\"b")"},
        {"x-FFFF", "x-FFFF"},
        {"#-3", "#-3"},
        {"brNz", "brNz"},
        {"putc", "putc"},
        {"R007", "R007"},
        {"12abc", "12abc"},
        {",", ","},
    };
    for (const auto& row : rows)
    {
        CScan scan(row.strSource);
        const std::vector<CToken> tokens = scan.Tokens();
        // Each row must scan as a single token. The ASSERT also protects the index below when
        // there is none.
        ASSERT_EQ(tokens.size(), 1u) << row.strSource;
        EXPECT_EQ(tokens[0].strTokenText, row.strTokenText);
    }
}

TEST(ReaderScanner, LabelValueDropsTheColonTokenTextKeepsIt)
{
    CScan scan("Loop:");
    const std::vector<CToken> tokens = scan.Tokens();
    ASSERT_EQ(tokens.size(), 1u);
    // The description is built from the token's value, so this line checks the value and the next
    // one the token text.
    EXPECT_EQ(tokens[0].strDescription, "LABEL Loop");
    EXPECT_EQ(tokens[0].strTokenText, "Loop:");
}

TEST(ReaderScanner, EachTokenCarriesItsLine)
{
    // LF, CR LF and an empty line each end a line; a lone CR does not.
    CScan scan("A\nB\r\nC \r D\n\n; note\n// note\nE");
    std::vector<std::pair<std::string, int>> lines;
    for (const CToken& token : scan.Tokens())
        lines.emplace_back(token.strTokenText, token.nLine);
    const std::vector<std::pair<std::string, int>> expected = {
        {"A", 1}, {"B", 2}, {"C", 3}, {"D", 3}, {"E", 7}};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(scan.Scanner().CurrentLine(), 7);
}

TEST(ReaderScanner, BlankLinesWithWhiteSpaceAndIndentedCommentsCount)
{
    CScan scan("A\n  \t\n\t B\r\n   \r\n  ; note\n\t// note\n  \n\r C\n \f\n   D");
    std::vector<std::pair<std::string, int>> lines;
    for (const CToken& token : scan.Tokens())
        lines.emplace_back(token.strTokenText, token.nLine);
    const std::vector<std::pair<std::string, int>> expected = {{"A", 1}, {"B", 3}, {"C", 8}, {"D", 10}};
    EXPECT_EQ(lines, expected);
}

// The count depends on line feeds, not on tokens: three carriage returns alone leave the counter
// at 1. In the last row the string breaks off at the end of its line, and that line end must still
// be counted, which gives 3.
TEST(ReaderScanner, LineAtEndOfInputIsOnePlusTheLineEnds)
{
    const struct
    {
        std::string strSource;
        int nLine;
    } rows[] = {
        {"", 1},
        {"A\nB\nC\n", 4},
        {"A\r\nB\r\nC\r\n", 4},
        {"; one\n// two\n", 3},
        {"\r\r\r", 1},
        {"\"ab\ncd\"\n", 3},
    };
    for (const auto& row : rows)
    {
        CScan scan(row.strSource);
        // The tokens themselves are not needed; the call drives the scanner to the end of input,
        // where the counter is checked.
        scan.Tokens();
        EXPECT_EQ(scan.Scanner().CurrentLine(), row.nLine) << testing::PrintToString(row.strSource);
    }
}

TEST(ReaderScanner, EmptyFileEndsAtOnce)
{
    CScan scan("");
    ParseValue value;
    EXPECT_EQ(scan.Scanner().NextToken(value), 0);
    EXPECT_EQ(scan.Scanner().CurrentLine(), 1);
    EXPECT_STREQ(scan.Scanner().TokenText(), "");
}

TEST(ReaderScanner, EndOfInputIsStickyAndHasNoTokenText)
{
    CScan scan("HALT\n");
    ParseValue value;
    // 284 is the code of HALT, at index 27 of kTokenNames.
    ASSERT_EQ(scan.Scanner().NextToken(value), 284);
    EXPECT_STREQ(scan.Scanner().TokenText(), "HALT");
    // Asking again after the end must keep giving 0, with empty token text and the counter at 2,
    // one past the single line end. The text of HALT must not linger.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(scan.Scanner().NextToken(value), 0);
        EXPECT_STREQ(scan.Scanner().TokenText(), "");
        EXPECT_EQ(scan.Scanner().CurrentLine(), 2);
    }
}

TEST(ReaderScanner, BeginScanStartsAtLineOneOutsideAComment)
{
    // The first file ends inside a comment, without a final line end.
    CScan scan("A\nB ; comment");
    scan.Tokens();
    scan.Restart("C D");
    std::vector<std::pair<std::string, int>> lines;
    for (const CToken& token : scan.Tokens())
        lines.emplace_back(token.strDescription, token.nLine);
    const std::vector<std::pair<std::string, int>> expected = {{"LABEL C", 1}, {"LABEL D", 1}};
    EXPECT_EQ(lines, expected);
}

} // namespace
