// The text files of an assembly are in the converter's row format: Convert
// Base 2 of NAME.bin and Convert Base 16 of NAME.hex each rebuild NAME.obj
// byte for byte. Checked on the example programs and on generated ones.

#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;

// Assembles the program, then converts both of its text files back.
void ExpectTextFilesRebuildTheObject(const std::string& strName, const std::string& strSource)
{
    // Names the program in each failure below. The ASSERT lines leave only this helper, so a
    // caller's loop still goes on to the next program.
    SCOPED_TRACE(strName);
    CTempDir dir;
    const std::string strBase = dir.File(strName);
    WriteFileBytes(strBase + ".asm", strSource);
    {
        CRecordingTarget target;
        ASSERT_EQ(AssembleFile(target, strBase + ".asm"), 0) << testing::PrintToString(target.Texts());
    }
    // Read before any conversion, because ConvertFile writes to the same .obj path. From here on
    // the assembler's bytes exist only in this string.
    const std::string strObject = ReadFileBytes(strBase + ".obj");
    // Two bytes are the origin word alone, which is what a program with no statements gives.
    ASSERT_GE(strObject.size(), 2u);

    // Both passes compare with the bytes saved above, not with each other, so a wrong result from
    // .bin can't become the expected value for .hex.
    for (const auto& [strExtension, nBase] : {std::pair<std::string, int>{".bin", 2}, {".hex", 16}})
    {
        SCOPED_TRACE(strExtension);
        CRecordingTarget target;
        EXPECT_EQ(ConvertFile(target, strBase + strExtension, nBase), 0)
            << testing::PrintToString(target.Texts());
        // A plain comparison inside EXPECT_TRUE keeps a failure short. EXPECT_EQ would print both
        // objects, and the full-memory case has 131,074 bytes: 65,536 words and the origin, two
        // bytes each.
        EXPECT_TRUE(ReadFileBytes(strBase + ".obj") == strObject) << "the object file differs";
    }
}

std::vector<std::string> ExampleSources()
{
    std::vector<std::string> names;
    // A folder that can't be opened gives an empty list, which the calling test rejects, so a
    // wrong path can't pass as zero programs checked.
    if (DIR* pDir = ::opendir(QUORVEL_EXAMPLES))
    {
        while (const dirent* pEntry = ::readdir(pDir))
        {
            const std::string strName = pEntry->d_name;
            // The length test keeps size() - 4 from wrapping below zero and also skips a file
            // named just ".asm". For "echo.asm", 8 characters, the compare starts at 4 and "echo"
            // is kept.
            if (strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".asm") == 0)
                names.push_back(strName.substr(0, strName.size() - 4));
        }
        ::closedir(pDir);
    }
    // readdir promises no order; sorting makes runs and their failure output repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ConvertRoundTrip, ExampleProgramsRebuildTheirObjectFiles)
{
    const std::vector<std::string> names = ExampleSources();
    ASSERT_FALSE(names.empty());
    for (const std::string& strName : names)
        ExpectTextFilesRebuildTheObject(strName, ReadFileBytes(std::string(QUORVEL_EXAMPLES) + "/" + strName + ".asm"));
}

TEST(ConvertRoundTrip, ExampleRowFilesGiveTheirWords)
{
    // The words of examples/echo.bin and echo.hex, row by row.
    const std::string strWords = "\x30\x00\xF0\x23\x12\x20\x04\x02\xF0\x21\x0F\xFB\xF0\x25"s;
    for (const auto& [strExtension, nBase] : {std::pair<std::string, int>{".bin", 2}, {".hex", 16}})
    {
        SCOPED_TRACE(strExtension);
        CTempDir dir;
        // The row file is copied so that echo.obj is written in the temporary folder and not among
        // the examples.
        WriteFileBytes(dir.File("echo" + strExtension), ReadFileBytes(QUORVEL_EXAMPLES "/echo" + strExtension));
        CRecordingTarget target;
        EXPECT_EQ(ConvertFile(target, dir.File("echo" + strExtension), nBase), 0);
        // The expected string is 14 bytes, seven words with the high byte first, beginning with
        // the origin x3000. Its s suffix matters: the second byte is zero and would otherwise end
        // the literal.
        EXPECT_EQ(ReadFileBytes(dir.File("echo.obj")), strWords);
    }
}

// A random program that assembles without error: every instruction form,
// every directive, numeric and label operands (backwards and forwards, kept
// within their PC-offset range), strings with escapes and bytes above x7F.
class CProgramGenerator
{
public:
    // A fixed seed repeats the same program within one build. Another standard library or compiler
    // may give a different one, since the distribution's algorithm and the order of the draws
    // inside a + chain are not fixed by the language.
    explicit CProgramGenerator(unsigned nSeed) : m_Random(nSeed) {}

    std::string Generate(int nStatements)
    {
        // First the forms and sizes, so that every address is known before a
        // label operand is chosen.
        std::vector<SStatement> statements(nStatements);
        // 600 statements of at most 31 words end by x78A8, so the address can't run past xFFFF.
        int nAddress = kOrigin;
        for (SStatement& statement : statements)
        {
            statement.nForm = Pick(0, kForms - 1);
            statement.nAddress = nAddress;
            // Must come before the address moves on, because this call also sets nSize for .BLKW
            // and .STRINGZ.
            statement.strOperands = FormOperandsWithoutLabels(statement);
            nAddress += statement.nSize;
        }
        std::string strSource = "; generated\n\t.ORIG x3000\n";
        for (std::size_t i = 0; i < statements.size(); ++i)
        {
            SStatement& statement = statements[i];
            // Empty operands mark a form that takes a label. Only now do all statements have
            // addresses, so the label may lie ahead as well as behind.
            if (statement.strOperands.empty())
                statement.strOperands = LabelOperands(statement, statements);
            // Each statement defines the label S and its index, so every index is a valid target.
            // The colon after it comes and goes at random to cover both spellings.
            strSource += "S" + std::to_string(i) + (Pick(0, 1) ? ":\t" : " ") + statement.strOperands + "\n";
        }
        return strSource + "\t.END\n";
    }

private:
    static constexpr int kOrigin = 0x3000;
    // Forms 0 to 10 are built without labels. Of the rest, 11 is a branch, 12 is JSR, 13 and 14
    // are PC-relative loads and stores, and 15 is .FILL. A new form must be added to this count
    // and to the matching function.
    static constexpr int kForms = 16;

    struct SStatement
    {
        int nForm = 0;
        int nAddress = 0;
        // Counted in words. The default of one suits every form but .BLKW and .STRINGZ.
        int nSize = 1;
        std::string strOperands;
    };

    // Both ends are included, so an array of n entries is indexed with Pick(0, n - 1).
    int Pick(int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(m_Random); }

    std::string Register() { return "R" + std::to_string(Pick(0, 7)); }
    std::string Separator() { return Pick(0, 3) == 0 ? " " : ", "; }
    static std::string Decimal(int nValue) { return "#" + std::to_string(nValue); }

    std::string Number(int nLow, int nHigh)
    {
        const int nValue = Pick(nLow, nHigh);
        char szText[32];
        // Only values from zero up may be written in hexadecimal; a negative one keeps its sign in
        // decimal. So 255 becomes xFF or #255, and -16 becomes #-16.
        if (nValue >= 0 && Pick(0, 1))
            std::snprintf(szText, sizeof szText, "x%X", static_cast<unsigned>(nValue));
        else
            std::snprintf(szText, sizeof szText, "#%d", nValue);
        return szText;
    }

    std::string BranchMnemonic()
    {
        static const char* const kBranches[] = {"BR", "BRn", "BRz", "BRp", "BRnz", "BRnp", "BRzp", "BRnzp"};
        return kBranches[Pick(0, 7)];
    }

    std::string PcRelativeMnemonic()
    {
        static const char* const kMnemonics[] = {"LD", "LDI", "LEA", "ST", "STI"};
        return kMnemonics[Pick(0, 4)];
    }

    // Fills nSize and returns the operands of the forms that name no label;
    // an empty result means the form takes a label, chosen later.
    std::string FormOperandsWithoutLabels(SStatement& statement)
    {
        static const char* const kAliases[] = {"GETC", "OUT", "PUTC", "PUTS", "IN", "PUTSP", "HALT"};
        switch (statement.nForm)
        {
        case 0:
            // The last operand is a register or a number that fits five signed bits, -16 to 15.
            return std::string(Pick(0, 1) ? "ADD " : "AND ") + Register() + Separator() + Register() + Separator() +
                   (Pick(0, 1) ? Register() : Number(-16, 15));
        case 1:
            return "NOT " + Register() + Separator() + Register();
        case 2:
            // Numeric offsets use the whole signed field, nine bits here and eleven for JSR, with
            // both end values possible.
            return BranchMnemonic() + " " + Decimal(Pick(-256, 255));
        case 3:
            return "JSR " + Decimal(Pick(-1024, 1023));
        case 4:
        {
            const int nChoice = Pick(0, 4);
            return nChoice == 0 ? "JMP " + Register()
                 : nChoice == 1 ? "JSRR " + Register()
                 : nChoice == 2 ? "RET"
                 : nChoice == 3 ? "RTI"
                                : "NOP";
        }
        case 5:
            return PcRelativeMnemonic() + " " + Register() + Separator() + Decimal(Pick(-256, 255));
        case 6:
            return std::string(Pick(0, 1) ? "LDR " : "STR ") + Register() + Separator() + Register() + Separator() +
                   Decimal(Pick(-32, 31));
        case 7:
            return Pick(0, 1) ? "TRAP " + Number(0, 255) : kAliases[Pick(0, 6)];
        case 8:
            // The range joins the signed and unsigned readings of 16 bits, so #-1 and xFFFF can
            // both occur for the same word.
            return ".FILL " + Number(-32768, 65535);
        case 9:
        {
            // Zero is allowed: the block then takes no room and the next statement's label shares
            // its address.
            statement.nSize = Pick(0, 4);
            std::string strOperands = ".BLKW " + Decimal(statement.nSize);
            if (Pick(0, 1))
                strOperands += Separator() + Number(-32768, 65535);
            return strOperands;
        }
        case 10:
            return ".STRINGZ " + StringConstant(statement.nSize);
        default:
            return "";
        }
    }

    // Each piece of the text stores one byte: printable characters, escapes,
    // and bytes from x80 to xFF.
    std::string StringConstant(int& nSize)
    {
        // Eleven entries, matching Pick(0, 10) below. Each is two characters in the source but
        // counts as one piece.
        static const char* const kEscapes[] = {"\\n", "\\t", "\\\"", "\\\\", "\\0", "\\a", "\\b",
                                               "\\f", "\\r", "\\v", "\\q"};
        const int nPieces = Pick(0, 30);
        std::string strText = "\"";
        for (int i = 0; i < nPieces; ++i)
        {
            const int nKind = Pick(0, 9);
            if (nKind == 0)
                strText += kEscapes[Pick(0, 10)];
            else if (nKind == 1)
                strText += static_cast<char>(Pick(0x80, 0xFF));
            else
            {
                char c;
                // A bare quote would end the string and a bare backslash would start an escape, so
                // both are drawn again. The escape list covers them instead.
                do
                    c = static_cast<char>(Pick(0x20, 0x7E));
                while (c == '"' || c == '\\');
                strText += c;
            }
        }
        // One word for each piece and one for the closing zero, so an empty string still takes one
        // word. A wrong size here would shift all later addresses and spoil the offset checks.
        nSize = nPieces + 1;
        return strText + "\"";
    }

    // A statement whose operand is a label near enough for its offset field.
    std::string LabelOperands(const SStatement& statement, const std::vector<SStatement>& statements)
    {
        const int nForm = statement.nForm;
        // .FILL stores a whole address, so any label will do and no distance is checked.
        if (nForm == 15)
            return ".FILL " + Label(statements, Pick(0, static_cast<int>(statements.size()) - 1));
        const int nWidth = nForm == 12 ? 11 : 9;
        // A signed field of n bits reaches from -2^(n-1) to 2^(n-1) - 1: 1024 back and 1023 ahead
        // for JSR, 256 and 255 for the others.
        const int nLimit = 1 << (nWidth - 1);
        for (int nTry = 0; nTry < 50; ++nTry)
        {
            const int nIndex = Pick(0, static_cast<int>(statements.size()) - 1);
            // Offsets count from the word after the instruction. From x3010 to a label at x3000
            // the offset is -17, not -16.
            const int nOffset = statements[nIndex].nAddress - (statement.nAddress + 1);
            if (nOffset < -nLimit || nOffset > nLimit - 1)
                continue;
            if (nForm == 11)
                return BranchMnemonic() + " " + Label(statements, nIndex);
            if (nForm == 12)
                return "JSR " + Label(statements, nIndex);
            return PcRelativeMnemonic() + " " + Register() + Separator() + Label(statements, nIndex);
        }
        // Reached when 50 draws found no label in range. NOP also takes one word, so the addresses
        // already handed out stay right.
        return "NOP";
    }

    static std::string Label(const std::vector<SStatement>&, int nIndex) { return "S" + std::to_string(nIndex); }

    std::mt19937 m_Random;
};

struct SGeneratedCase
{
    const char* pszName;
    // A function rather than a string, so the source is built when its test runs and not when the
    // table is set up.
    std::string (*pMake)();
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const SGeneratedCase& row, std::ostream* pStream) { *pStream << row.pszName; }

// In the full-memory case #-1 stands for xFFFF, 65,535 words from x0000 to xFFFE, which leaves
// just the top address for .FILL.
const SGeneratedCase kGeneratedCases[] = {
    {"MixedStatementsSeed1", [] { return CProgramGenerator(1).Generate(600); }},
    {"MixedStatementsSeed2", [] { return CProgramGenerator(2).Generate(600); }},
    {"MixedStatementsSeed3", [] { return CProgramGenerator(3).Generate(600); }},
    // 65,536 words: the whole memory, the last at xFFFF.
    {"MemoryFilledToTheTop", [] { return ".ORIG x0000\n.BLKW #-1, xA5A5\n.FILL xFFFF\n.END\n"s; }},
    {"OriginAtTheLastAddress", [] { return ".ORIG xFFFF\n.FILL x8001\n.END\n"s; }},
    {"OriginOnly", [] { return ".ORIG x0000\n.END\n"s; }},
};

class ConvertRoundTripGenerated : public testing::TestWithParam<SGeneratedCase>
{
};

TEST_P(ConvertRoundTripGenerated, TextFilesRebuildTheObjectFile)
{
    ExpectTextFilesRebuildTheObject("generated", GetParam().pMake());
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, ConvertRoundTripGenerated, testing::ValuesIn(kGeneratedCases),
                         [](const testing::TestParamInfo<SGeneratedCase>& info) { return info.param.pszName; });
} // namespace
