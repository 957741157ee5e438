// bench-generate: writes the benchmark inputs into a folder.
//
//     bench-generate FOLDER
//
// Every run writes the same bytes: the random choices come from a fixed seed
// and a generator of our own, not from the standard library's distributions,
// whose results differ between library versions.

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class CRandom
{
public:
    explicit CRandom(std::uint64_t nSeed) : m_nState(nSeed) {}

    // splitmix64, upper half.
    std::uint32_t Next()
    {
        std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    int Between(int nLow, int nHigh) { return nLow + Below(nHigh - nLow + 1); }
    bool Percent(int n) { return Below(100) < n; }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[Below(static_cast<int>(N))];
    }

private:
    std::uint64_t m_nState;
};

std::string Format(const char* pszFormat, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, pszFormat);
    const int n = std::vsnprintf(buffer, sizeof buffer, pszFormat, args);
    va_end(args);
    return std::string(buffer, n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

void WriteFile(const std::string& strFolder, const char* pszName, const std::string& strText)
{
    const std::string strPath = strFolder + "/" + pszName;
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr || std::fwrite(strText.data(), 1, strText.size(), pFile) != strText.size() ||
        std::fclose(pFile) != 0)
    {
        std::perror(strPath.c_str());
        std::exit(2);
    }
}

const char* const kCommentWords[] = {
    "loop",  "counter", "next",  "character", "save", "restore", "pointer", "table",
    "entry", "return",  "the",   "address",   "of",   "value",   "check",   "done",
    "R0",    "holds",   "skip",  "if",        "zero", "negative", "flag",   "x3000",
    "a;b",   "//",      "step",  "buffer",    "end",  "--",      "count",  "#-1",
};

std::string CommentText(CRandom& random)
{
    std::string strText = random.Percent(80) ? "; " : "// ";
    for (int i = random.Between(2, 7); i > 0; --i)
    {
        strText += random.Pick(kCommentWords);
        if (i > 1)
            strText += ' ';
    }
    return strText;
}

std::string Bits(unsigned n)
{
    std::string strBits;
    do
        strBits.insert(strBits.begin(), static_cast<char>('0' + (n & 1)));
    while ((n >>= 1) != 0);
    return strBits;
}

// A number in one of the notations of the language. Hexadecimal and base-2
// constants fold at bit 15, so that the 16-bit pattern of a value reads back
// as the same word, and that of a negative value as the value itself.
std::string Number(CRandom& random, int nValue)
{
    const unsigned nPattern = static_cast<unsigned>(nValue) & 0xFFFFu;
    const bool bSigned = nValue < 0 && nValue > -0x8000;
    switch (random.Below(9))
    {
    case 0:
    case 1:
        return Format("#%d", nValue);
    case 2:
        return Format("%d", nValue);
    case 3:
        return Format("x%X", nPattern);
    case 4:
        return bSigned ? Format("x-%X", -nValue) : Format("X%x", nPattern);
    case 5:
        return Format("0x%X", nPattern);
    case 6:
        return Format("$%X", nPattern);
    case 7:
        return "b" + Bits(nPattern);
    default:
        return bSigned ? "%-" + Bits(static_cast<unsigned>(-nValue)) : "%" + Bits(nPattern);
    }
}

// The memory-filling program: every statement kind, every operand notation,
// labels inline and on lines of their own, and each label operand within the
// reach of its PC offset.
const int kOrigin = 0x0200;
const int kMemoryEnd = 0x10000;
const int kStatementCount = 60000;
// The reach of a .FILL label operand, which holds an address, not an offset.
const int kAnyDistance = -1;

struct SStatement
{
    int nAddress = 0;
    int nSize = 1;
    std::string strLabel;
    // The statement up to its label operand, if it has one.
    std::string strText;
    // How far a label operand may lie from the address after the statement:
    // 256 or 1024 words back (one less ahead), kAnyDistance, or 0 for no
    // label operand.
    int nReach = 0;
};

class CProgramSource
{
public:
    explicit CProgramSource(std::uint64_t nSeed) : m_Random(nSeed) {}

    std::string Generate()
    {
        PlaceStatements();
        return Render();
    }

private:
    using FFill = void (CProgramSource::*)(SStatement&);
    struct SForm
    {
        int nWeight;
        FFill pfnFill;
    };
    static const SForm kForms[];

    // Words left beyond one for each statement still to come, this one included.
    int Spare() const
    {
        return kMemoryEnd - m_nLocation - (kStatementCount - static_cast<int>(m_Statements.size()));
    }

    std::string Keyword(const char* pszKeyword)
    {
        std::string strWord = pszKeyword;
        const int nCase = m_Random.Below(100);
        for (std::size_t i = 0; i < strWord.size(); ++i)
            if (nCase < 8 || (nCase < 12 && i > 0))
                strWord[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(strWord[i])));
        return strWord;
    }

    std::string Register() { return Format(m_Random.Percent(5) ? "r%d" : "R%d", m_Random.Below(8)); }

    std::string Separator()
    {
        static const char* const kOthers[] = {",", " ", "\t", " , "};
        return m_Random.Percent(85) ? ", " : m_Random.Pick(kOthers);
    }

    // A label operand, or now and then a numeric offset that stays in memory.
    void PcOperand(SStatement& statement, int nReach)
    {
        if (m_Random.Percent(90))
        {
            statement.nReach = nReach;
            return;
        }
        const int nHigh = std::min(nReach - 1, 0xFFFF - (m_nLocation + 1));
        statement.strText += Number(m_Random, m_Random.Between(-nReach, nHigh));
    }

    void Operate(SStatement& statement)
    {
        statement.strText = Keyword(m_Random.Percent(50) ? "ADD" : "AND") + " " + Register() +
                            Separator() + Register() + Separator() +
                            (m_Random.Percent(50) ? Register() : Number(m_Random, m_Random.Between(-16, 15)));
    }

    void Not(SStatement& statement)
    {
        statement.strText = Keyword("NOT") + " " + Register() + Separator() + Register();
    }

    void Branch(SStatement& statement)
    {
        static const char* const kConditions[] = {"BR",   "BRn",  "BRz",  "BRp",
                                                  "BRnz", "BRnp", "BRzp", "BRnzp"};
        statement.strText = Keyword(m_Random.Pick(kConditions)) + " ";
        PcOperand(statement, 256);
    }

    void Jump(SStatement& statement)
    {
        statement.strText = Keyword(m_Random.Percent(50) ? "JMP" : "JSRR") + " " + Register();
    }

    void Subroutine(SStatement& statement)
    {
        statement.strText = Keyword("JSR") + " ";
        PcOperand(statement, 1024);
    }

    void PcRelative(SStatement& statement)
    {
        static const char* const kOpcodes[] = {"LD", "LDI", "LEA", "ST", "STI"};
        statement.strText = Keyword(m_Random.Pick(kOpcodes)) + " " + Register() + Separator();
        PcOperand(statement, 256);
    }

    void BaseOffset(SStatement& statement)
    {
        statement.strText = Keyword(m_Random.Percent(50) ? "LDR" : "STR") + " " + Register() +
                            Separator() + Register() + Separator() +
                            Number(m_Random, m_Random.Between(-32, 31));
    }

    void Trap(SStatement& statement)
    {
        statement.strText = Keyword("TRAP") + " " + Number(m_Random, m_Random.Between(0, 255));
    }

    void NoOperand(SStatement& statement)
    {
        static const char* const kWords[] = {"GETC", "OUT", "PUTC",  "PUTS", "IN",  "PUTSP",
                                             "HALT", "NOP", "RTI", "RET", "HALT", "RET"};
        statement.strText = Keyword(m_Random.Pick(kWords));
    }

    void Fill(SStatement& statement)
    {
        statement.strText = Keyword(".FILL") + " ";
        if (m_Random.Percent(50))
            statement.nReach = kAnyDistance;
        else
            statement.strText += Number(m_Random, m_Random.Between(-32768, 65535));
    }

    void Block(SStatement& statement)
    {
        statement.nSize = std::min(m_Random.Between(0, 6), Spare() + 1);
        statement.strText = Keyword(".BLKW") + " " + Number(m_Random, statement.nSize);
        if (m_Random.Percent(50))
            statement.strText += Separator() + Number(m_Random, m_Random.Between(-32768, 65535));
    }

    // Each piece stores one byte; none holds a double quote of its own, so the
    // closing quote is the only one not preceded by a backslash.
    void String(SStatement& statement)
    {
        static const char* const kPieces[] = {
            "a", "b", "c", "X", "Y", "Z", "0", "9", " ", " ", ";", "/", ".", ",", "#", ":",
            "\\n", "\\t", "\\\"", "\\\\", "\\0", "\\a", "\\b", "\\f", "\\r", "\\v", "\\e",
            "\xC3", "\xA9",
        };
        const int nBytes = std::min(m_Random.Between(0, 16), Spare());
        std::string strText = "\"";
        for (int i = 0; i < nBytes; ++i)
            strText += i + 1 < nBytes ? m_Random.Pick(kPieces) : "!";
        statement.strText = Keyword(".STRINGZ") + " " + strText + "\"";
        statement.nSize = nBytes + 1;
    }

    void PlaceStatements();

    void Append(SStatement statement)
    {
        m_nLocation += statement.nSize;
        if (!statement.strLabel.empty())
            m_Labelled.push_back(m_Statements.size());
        m_Statements.push_back(std::move(statement));
    }

    // A label within the statement's reach; labels are in address order.
    std::string Target(const SStatement& statement)
    {
        if (statement.nReach == kAnyDistance)
            return m_Statements[m_Labelled[m_Random.Below(static_cast<int>(m_Labelled.size()))]].strLabel;
        const auto byAddress = [this](std::size_t nIndex, int nAddress) {
            return m_Statements[nIndex].nAddress < nAddress;
        };
        const int nAfter = statement.nAddress + 1;
        const auto first = std::lower_bound(m_Labelled.begin(), m_Labelled.end(),
                                            nAfter - statement.nReach, byAddress);
        const auto last = std::lower_bound(first, m_Labelled.end(), nAfter + statement.nReach, byAddress);
        if (first == last)
            return "#0";
        return m_Statements[*(first + m_Random.Below(static_cast<int>(last - first)))].strLabel;
    }

    std::string Indent() { return m_Random.Percent(70) ? "\t" : "        "; }

    std::string Render()
    {
        std::string out = "; A program that fills memory from x0200 to xFFFF with every kind\n"
                          "; of statement.\n\n\t.ORIG x0200\n";
        for (const SStatement& statement : m_Statements)
        {
            if (m_Random.Percent(2))
                out += (m_Random.Percent(50) ? "" : Indent()) + CommentText(m_Random) + "\n";
            if (m_Random.Percent(1))
                out += "\n";
            std::string strLine = Indent();
            if (!statement.strLabel.empty())
            {
                const std::string strName = statement.strLabel + (m_Random.Percent(30) ? ":" : "");
                if (m_Random.Percent(25))
                {
                    out += strName + "\n";
                    if (m_Random.Percent(20))
                        out += Indent() + CommentText(m_Random) + "\n";
                }
                else
                {
                    strLine = strName + (strName.size() < 8 ? std::string(8 - strName.size(), ' ') : " ");
                }
            }
            strLine += statement.strText;
            if (statement.nReach != 0)
                strLine += Target(statement);
            if (m_Random.Percent(30))
                strLine += "\t" + CommentText(m_Random);
            out += strLine + "\n";
        }
        out += "\t.END\nAnything after the end is never read: ADD R9, \"\n";
        return out;
    }

    CRandom m_Random;
    std::vector<SStatement> m_Statements;
    // Indices of the statements that carry a label, in address order.
    std::vector<std::size_t> m_Labelled;
    int m_nLocation = kOrigin;
    int m_nLabels = 0;
};

// Relative weights, close to the mix of a hand-written program.
const CProgramSource::SForm CProgramSource::kForms[] = {
    {200, &CProgramSource::Operate},   {40, &CProgramSource::Not},
    {150, &CProgramSource::Branch},    {25, &CProgramSource::Jump},
    {40, &CProgramSource::Subroutine}, {190, &CProgramSource::PcRelative},
    {110, &CProgramSource::BaseOffset}, {20, &CProgramSource::Trap},
    {75, &CProgramSource::NoOperand},      {120, &CProgramSource::Fill},
    {7, &CProgramSource::Block},       {7, &CProgramSource::String},
};

void CProgramSource::PlaceStatements()
{
    static const char* const kLabelPrefixes[] = {"L", "LOOP", "Next", "data", "_t",
                                                 "Sub", "msg", "Ptr", "Done_", "q"};
    int nTotalWeight = 0;
    for (const SForm& form : kForms)
        nTotalWeight += form.nWeight;
    while (static_cast<int>(m_Statements.size()) < kStatementCount - 1)
    {
        SStatement statement;
        statement.nAddress = m_nLocation;
        if (m_Statements.empty())
            statement.strLabel = "START";
        else if (m_Random.Percent(20))
            statement.strLabel = Format("%s%d", m_Random.Pick(kLabelPrefixes), m_nLabels++);
        int nPick = m_Random.Below(nTotalWeight);
        const SForm* pForm = kForms;
        while (nPick >= pForm->nWeight)
            nPick -= (pForm++)->nWeight;
        (this->*pForm->pfnFill)(statement);
        Append(std::move(statement));
    }
    // The last statement takes what memory is left, up to xFFFF.
    SStatement last;
    last.nAddress = m_nLocation;
    last.strLabel = "HEAP";
    last.nSize = kMemoryEnd - m_nLocation;
    last.strText = Format(".BLKW #%d", last.nSize);
    Append(std::move(last));
}

// Long comment blocks with a statement now and then, and a short program
// at the end.
std::string CommentSource(std::uint64_t nSeed, std::size_t nBytes)
{
    CRandom random(nSeed);
    static const char* const kStarts[] = {"; ", ";", "// ", ";;;; ", "\t; ", "        // ", "; ---- "};
    std::string out = "; Mostly comments.\n\t.ORIG x3000\n";
    for (int nLine = 1; out.size() < nBytes; ++nLine)
    {
        if (nLine % 100 == 0)
        {
            out += "\tADD R1, R1, #1\t; one statement in a hundred lines\n";
            continue;
        }
        if (random.Percent(5))
        {
            out += "\n";
            continue;
        }
        std::string strLine = random.Pick(kStarts);
        for (std::size_t nLength = static_cast<std::size_t>(random.Between(20, 120)); strLine.size() < nLength;)
            strLine += std::string(random.Pick(kCommentWords)) + " ";
        out += strLine + "\n";
    }
    out += "\tLEA R0, DONE\n\tPUTS\n\tHALT\nDONE\t.STRINGZ \"done\\n\"\n\t.END\n";
    return out;
}

// Rows for the converter, each word random, some rows spaced or commented,
// with a blank or comment line now and then.
std::string Rows(std::uint64_t nSeed, int nRows, int nBase)
{
    CRandom random(nSeed);
    static const char* const kOtherLines[] = {"", "; a comment line", "   ", "\t; block"};
    std::string out = nBase == 16 ? "; rows of four hexadecimal digits\n" : "; rows of sixteen binary digits\n";
    for (int i = 0; i < nRows; ++i)
    {
        if (random.Percent(1))
            out += std::string(random.Pick(kOtherLines)) + "\n";
        const unsigned nWord = static_cast<unsigned>(random.Below(0x10000));
        std::string strDigits =
            nBase == 16 ? Format(random.Percent(70) ? "%04X" : "%04x", nWord) : Bits(nWord | 0x10000).substr(1);
        const std::size_t nGroup = nBase == 16 ? 2 : 4;
        switch (random.Below(10))
        {
        case 0:
        case 1:
        case 2:
            for (std::size_t n = strDigits.size() - nGroup; n > 0; n -= nGroup)
                strDigits.insert(n, " ");
            break;
        case 3:
            strDigits = "\t" + strDigits;
            break;
        case 4:
            strDigits += "  ; word " + std::to_string(i);
            break;
        }
        out += strDigits + "\n";
    }
    return out;
}

// Lines that each draw one or two errors and leave the parser ready for
// the next line. The number is taken from the line's index so that labels
// never repeat.
struct SErrorLine
{
    const char* pszFormat;
    int nLow;
    int nHigh;
};

const SErrorLine kErrorLines[] = {
    {"\tADD R%d, R1, #16", 8, 99},           // a register and a 5-bit immediate out of range
    {"\tAND R1, R2, #%d", 16, 999},          // 5 bits
    {"\tLDR R1, R2, #%d", 32, 999},          // 6 bits
    {"\tLD R1, #%d", 256, 9999},             // 9 bits
    {"\tBRz x%X", 0x100, 0x1FF},             // 9 bits, written in hexadecimal
    {"\tJSR #%d", 1024, 99999},              // 11 bits
    {"\tTRAP x%X", 0x100, 0xFFF},            // trap vector
    {"\t.FILL #%d", 65536, 999999},          // 16 bits
    {"%dabc HALT", 1, 999999},               // invalid label
    {"\tNOT R1, #%d", 0, 15},                // register expected
    {"\t.STRINGZ %d", 0, 99},                // string expected
    {"MOV%d R1, R2", 0, 9999999},            // unknown opcode after a label
};

std::string ErrorSource(std::uint64_t nSeed, int nLines)
{
    CRandom random(nSeed);
    std::string out = "; Every line below has an error.\n\t.ORIG x3000\n";
    for (int i = 0; i < nLines; ++i)
    {
        const SErrorLine& line = random.Pick(kErrorLines);
        out += Format(line.pszFormat, line.nLow + i % (line.nHigh - line.nLow + 1)) + "\n";
    }
    out += "\t.END\n";
    return out;
}

std::string Repeat(const std::string& strUnit, std::size_t nBytes)
{
    std::string out;
    out.reserve(nBytes + strUnit.size());
    while (out.size() < nBytes)
        out += strUnit;
    return out;
}

// Rows that each draw one error: too few digits, or a digit of the other base.
std::string BadRows(int nRows)
{
    std::string out;
    for (int i = 0; i < nRows; ++i)
        out += i % 2 == 0 ? "0101\n" : "00110000000000F0\n";
    return out;
}

// Source as a student writes it, repeated to the size given: the editor's
// large file.
std::string EditorSource(std::size_t nBytes)
{
    static const char kBlock[] =
        "; Adds the numbers from 1 to N and stores the sum.\n"
        "        .ORIG x3000\n"
        "        LD    R1, N          ; the count\n"
        "        AND   R2, R2, #0     ; the sum\n"
        "LOOP    ADD   R2, R2, R1\n"
        "        ADD   R1, R1, #-1\n"
        "        BRp   LOOP\n"
        "        ST    R2, SUM\n"
        "        LEA   R0, DONE\n"
        "        PUTS\n"
        "        HALT\n"
        "N       .FILL #10\n"
        "SUM     .BLKW 1\n"
        "DONE    .STRINGZ \"Done; the sum is stored.\\n\"\n"
        "        .END\n";
    return Repeat(kBlock, nBytes);
}

// NULs everywhere a source can hold them: runs of every length up to the
// longest token between blanks and line ends, inside string constants and
// comments, and next to ordinary statements.
std::string NulSource(std::uint64_t nSeed, std::size_t nBytes)
{
    CRandom random(nSeed);
    std::string out = "\t.ORIG x3000\n";
    while (out.size() < nBytes)
    {
        const std::size_t nRun = static_cast<std::size_t>(random.Percent(90) ? random.Between(1, 64) : random.Between(1000, 16000));
        const std::string strNuls(nRun, '\0');
        switch (random.Below(6))
        {
        case 0: out += strNuls + "\n"; break;
        case 1: out += "\tHALT " + strNuls + " R1,\n"; break;
        case 2: out += "\t.STRINGZ \"" + strNuls.substr(0, 200) + "\"\n"; break;
        case 3: out += "\tADD R1, R1, #1 ; " + strNuls + "\n"; break;
        case 4: out += "// " + strNuls + "\n"; break;
        default:
            for (std::size_t i = 0; i < nRun; ++i)
                out += random.Percent(50) ? std::string(1, '\0') : random.Percent(50) ? " " : "\n";
            out += "\n";
            break;
        }
    }
    out += "\t.END\n";
    return out;
}

// Random bytes with no line end in them: one line.
std::string RandomLine(std::uint64_t nSeed, std::size_t nBytes)
{
    CRandom random(nSeed);
    std::string out(nBytes, ' ');
    for (char& c : out)
    {
        c = static_cast<char>(random.Below(256));
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

std::string LabelSource(int nLabels)
{
    std::string out = "\t.ORIG x3000\n";
    for (int i = 0; i < nLabels; ++i)
        out += Format("L%d\t.BLKW 0\n", i);
    out += "\tHALT\n\t.END\n";
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: bench-generate FOLDER\n");
        return 64;
    }
    const std::string strFolder = argv[1];
    const std::size_t kLong = 20000000;

    WriteFile(strFolder, "program.asm", CProgramSource(1).Generate());
    WriteFile(strFolder, "comments.asm", CommentSource(2, 5000000));
    WriteFile(strFolder, "rows16.hex", Rows(3, 1000000, 16));
    WriteFile(strFolder, "rows2.bin", Rows(4, 1000000, 2));
    WriteFile(strFolder, "errors.asm", ErrorSource(5, 100000));
    WriteFile(strFolder, "editor50.asm", EditorSource(50000000));
    WriteFile(strFolder, "badrows.bin", BadRows(1000000));

    // Hostile inputs, for memory only.
    WriteFile(strFolder, "token.asm", "\t.ORIG x3000\n" + std::string(kLong, 'A') + "\n\t.END\n");
    WriteFile(strFolder, "tokens.asm", "\t.ORIG x3000\n\tHALT\n" + Repeat("R1 #2 x3 ", kLong) + "\n\t.END\n");
    WriteFile(strFolder, "nops.asm", "\t.ORIG x3000\n" + Repeat("NOP ", kLong) + "\n\t.END\n");
    WriteFile(strFolder, "labels.asm", LabelSource(1000000));
    WriteFile(strFolder, "errors-1m.asm", ErrorSource(6, 1000000));
    WriteFile(strFolder, "commas.asm",
              "\t.ORIG x3000\n\tADD R1, R2, R3" + std::string(1000000, ',') + "\n\tHALT\n\t.END\n");
    WriteFile(strFolder, "line16.hex", std::string(kLong, '0') + "\n");

    // NULs, which the scanner must read in one pass like any other byte;
    // and, for the editor, a long line of random bytes.
    WriteFile(strFolder, "nuls.asm", std::string(1000000, '\0'));
    WriteFile(strFolder, "nuls100k.asm", std::string(100000, '\0'));
    WriteFile(strFolder, "nul-mixed.asm", NulSource(7, 5000000));
    WriteFile(strFolder, "random-line.asm", RandomLine(8, 1000000));
    // The live check's worst text of the largest size it checks: a label
    // alone on each line, every one an error.
    WriteFile(strFolder, "live64k.asm", "\t.ORIG x3000\n" + Repeat("x\n", 65000));
    return 0;
}
