/*
 * Turns one LC-3 statement into machine words and into its lines in the outputs. The constructor
 * stores the operands and the processed text, and the size worked out from them moves the
 * assembler's location counter. Once the labels are known, Resolve rewrites the operand in place,
 * and Encode packs the fields into words. The four writers each call Encode and then read the same
 * words, so Resolve has to run before the first of them: words once built are not built again.
 */
#include "Instruction.h"

#include "Assembler.h"
#include "TextLine.h"
#include "StatementKind.h"
#include "sink/MessageSink.h"

#include <cstring>

namespace
{
// Per statement kind: the LC-3 opcode, the listing mnemonic, and for kinds
// that can name a label, the operand that pass 2 resolves (1 or 2) and the
// width of its PC offset (0: the operand is an address, not an offset).
struct SKindInfo
{
    int nKind;
    int nOpcode;
    const char* pszMnemonic;
    int nResolvedOperand;
    int nOffsetWidth;
};

// BLKW and STRINGZ are listed as .FILL because WriteListing gives each of their words a line of
// its own. The order of the rows does not matter.
const SKindInfo kKinds[] = {
    {KIND_ADD, 1, "ADD", 0, 0},
    {KIND_AND, 5, "AND", 0, 0},
    {KIND_BR, 0, "BR", 1, 9},
    {KIND_JSR, 4, "JSR", 1, 11},
    {KIND_JMP, 12, "JMP", 0, 0},
    {KIND_JSRR, 4, "JSRR", 0, 0},
    {KIND_LD, 2, "LD", 2, 9},
    {KIND_LDI, 10, "LDI", 2, 9},
    {KIND_LDR, 6, "LDR", 0, 0},
    {KIND_LEA, 14, "LEA", 2, 9},
    {KIND_NOT, 9, "NOT", 0, 0},
    {KIND_RTI, 8, "RTI", 0, 0},
    {KIND_ST, 3, "ST", 2, 9},
    {KIND_STI, 11, "STI", 2, 9},
    {KIND_STR, 7, "STR", 0, 0},
    {KIND_TRAP, 15, "TRAP", 0, 0},
    {KIND_ORIG, -1, ".ORIG", 0, 0},
    {KIND_FILL, -1, ".FILL", 1, 0},
    {KIND_BLKW, -1, ".FILL", 0, 0},
    {KIND_STRINGZ, -1, ".FILL", 0, 0},
};

// These must be the lowest and highest kind values in kKinds: they size the index in FindKind, and
// a row outside them would be stored out of its bounds.
constexpr int kFirstKind = KIND_ADD;
constexpr int kLastKind = KIND_STRINGZ;

// kKinds indexed by kind, for the lookups made for every statement.
const SKindInfo* FindKind(int nKind)
{
    // Built once, on the first call. A value between the limits that has no row keeps a null
    // entry, so callers must expect null.
    static const auto kIndex = [] {
        struct SIndex
        {
            const SKindInfo* entries[kLastKind - kFirstKind + 1] = {};
        } index;
        for (const SKindInfo& info : kKinds)
            index.entries[info.nKind - kFirstKind] = &info;
        return index;
    }();
    if (nKind < kFirstKind || nKind > kLastKind)
        return nullptr;
    return kIndex.entries[nKind - kFirstKind];
}

// The byte a backslash escape stands for; any other byte stands for itself.
char EscapedByte(char c)
{
    switch (c)
    {
    case 'n': return '\n';
    case 't': return '\t';
    case '0': return '\0';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'r': return '\r';
    case 'v': return '\v';
    default: return c;
    }
}

unsigned Field(int nValue, unsigned nMask)
{
    return static_cast<unsigned>(nValue) & nMask;
}
} // namespace

CInstruction::CInstruction(int nKind, int nOperand1, int nOperand2, int nOperand3,
                           int nOperand4, const char* pText, std::size_t nTextLength,
                           int nLine, int nAddress, CAssembler* pAssembler)
    : m_nKind(nKind),
      m_nOperand1(nOperand1),
      m_nOperand2(nOperand2),
      m_nOperand3(nOperand3),
      m_nOperand4(nOperand4),
      m_nLine(nLine),
      m_nAddress(nAddress),
      m_nTextLength(pText ? 1 : 0),
      m_szText(""),
      m_pAssembler(pAssembler)
{
    if (pText != nullptr && nTextLength > 0)
    {
        // Escapes only shorten a text, so the source length plus the terminator is room enough.
        // m_nTextLength then takes the count really stored.
        char* pStored = pAssembler->AllocateText(nTextLength + 1);
        m_nTextLength = CopyText(pStored, pText, nTextLength);
        m_szText = pStored;
    }
}

int CInstruction::CopyText(char* pDest, const char* pSource, std::size_t nLength)
{
    std::size_t nStored = 0;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        // A backslash at the very end has nothing to combine with and is
        // kept as it stands.
        if (pSource[i] == '\\' && i + 1 < nLength)
            pDest[nStored++] = EscapedByte(pSource[++i]);
        else
            pDest[nStored++] = pSource[i];
    }
    pDest[nStored] = '\0';
    return static_cast<int>(nStored) + 1;
}

// An escape pair advances i twice but the count once: the bytes a, backslash, n give 3, for the a,
// the newline and the zero. This must agree with CopyText, or the location counter would move
// differently once an error has been counted.
int CInstruction::StoredTextLength(const char* pSource, std::size_t nLength)
{
    int nStored = 1;
    for (std::size_t i = 0; i < nLength; ++i, ++nStored)
        if (pSource[i] == '\\' && i + 1 < nLength)
            ++i;
    return nStored;
}

// A BLKW count of zero or less takes no memory. A STRINGZ takes one word per stored byte, so "Hi"
// needs 3 with its zero. ORIG counts as one word, which carries the start address into the
// outputs.
int CInstruction::SizeOf(int nKind, int nOperand1, int nTextLength)
{
    switch (nKind)
    {
    case KIND_BLKW: return nOperand1 > 0 ? nOperand1 : 0;
    case KIND_STRINGZ: return nTextLength;
    default: return 1;
    }
}

int CInstruction::GetSize() const
{
    return SizeOf(m_nKind, m_nOperand1, m_nTextLength);
}

int CInstruction::GetOpcode() const
{
    const SKindInfo* pInfo = FindKind(m_nKind);
    return pInfo ? pInfo->nOpcode : -1;
}

const char* CInstruction::GetMnemonic() const
{
    // JMP through R7 is the LC-3 return; AppendOperands leaves out the register to match.
    if (m_nKind == KIND_JMP && m_nOperand1 == 7)
        return "RET";
    const SKindInfo* pInfo = FindKind(m_nKind);
    return pInfo ? pInfo->pszMnemonic : "";
}

// Works out the absolute target first, from the label or from a numeric offset, and then turns it
// back into an offset, so both forms pass the same range checks. An LD at x3000 naming a label at
// x3005 counts from x3001 and gets offset 4.
void CInstruction::Resolve()
{
    const SKindInfo* pInfo = FindKind(m_nKind);
    if (pInfo == nullptr || pInfo->nResolvedOperand == 0)
        return;
    int& nField = pInfo->nResolvedOperand == 1 ? m_nOperand1 : m_nOperand2;
    // Offsets count from the word after the instruction. The location counter can stand at
    // INT_MAX, so the sum is made in 64 bits.
    const long long nNext = static_cast<long long>(m_nAddress) + 1;
    long long nTarget = nNext + nField;
    const bool bLabel = HasLabelOperand();
    if (bLabel)
    {
        nTarget = m_pAssembler->LookupLabel(Text());
        if (nTarget == -1)
            ReportMessage(m_nLine, "Instruction references undefined label '%s'", m_szText);
    }
    // A FILL takes the label's address as its value; a number given directly is already the value
    // and stays as it is.
    if (pInfo->nOffsetWidth == 0)
    {
        if (bLabel)
            nField = static_cast<int>(nTarget);
        return;
    }
    if (nTarget < 0)
    {
        ReportMessage(m_nLine, "Instruction references non-addressable memory location %d",
                      static_cast<int>(nTarget));
        return;
    }
    if (nTarget > 0xFFFF)
    {
        ReportMessage(m_nLine, "Instruction references non-addressable memory location x%08X",
                      static_cast<unsigned>(nTarget));
        return;
    }
    const long long nOffset = nTarget - nNext;
    // For 9 bits the limit is 256, so offsets from -256 to 255 fit; for 11 bits, -1024 to 1023.
    const long long nLimit = 1LL << (pInfo->nOffsetWidth - 1);
    if (nOffset < -nLimit || nOffset > nLimit - 1)
    {
        ReportMessage(m_nLine,
                      "Instruction references label '%s' that cannot be represented in a "
                      "%d bit signed PC offset",
                      m_szText, pInfo->nOffsetWidth);
        return;
    }
    nField = static_cast<int>(nOffset);
}

// Packs the operands as they stand at the first call. Register, mode and condition operands are
// shifted in without trimming, so they must arrive within their field widths or they would spill
// into neighbouring bits.
void CInstruction::Encode()
{
    if (m_bEncoded)
        return;
    m_bEncoded = true;
    const int nSize = GetSize();
    if (nSize > 1)
        m_pWords.reset(new unsigned char[2 * static_cast<std::size_t>(nSize)]);
    unsigned char* pWords = m_pWords ? m_pWords.get() : m_OneWord;
    // High byte first whatever the host's byte order, so that WriteObject can write the array as
    // it is: x3000 is stored as 30 00.
    const auto store = [pWords](int i, unsigned nWord) {
        pWords[2 * i] = static_cast<unsigned char>((nWord >> 8) & 0xFF);
        pWords[2 * i + 1] = static_cast<unsigned char>(nWord & 0xFF);
    };

    const unsigned nOp = Field(GetOpcode(), 0xF) << 12;
    unsigned nWord = 0;
    switch (m_nKind)
    {
    case KIND_ADD:
    case KIND_AND:
        // Operand 4 is the immediate flag, bit 5. ADD R1 R2 #-1 gives 0x1000 | 0x200 | 0x80 | 0x20
        // | 0x1F = 0x12BF.
        nWord = nOp | Field(m_nOperand1, ~0u) << 9 | Field(m_nOperand2, ~0u) << 6 |
                Field(m_nOperand4, ~0u) << 5 | Field(m_nOperand3, 0x1F);
        break;
    case KIND_BR:
        // The opcode of BR is 0, so nOp is left out. Operand 4 holds the conditions as N = 4, Z =
        // 2 and P = 1: BRZ with offset 4 is 0x0404.
        nWord = Field(m_nOperand4, ~0u) << 9 | Field(m_nOperand1, 0x1FF);
        break;
    case KIND_JSR:
        // Bit 11 tells JSR from JSRR, which shares opcode 4 and leaves the bit clear. Offset -1
        // gives 0x4FFF.
        nWord = nOp | 1u << 11 | Field(m_nOperand1, 0x7FF);
        break;
    case KIND_JMP:
    case KIND_JSRR:
        nWord = nOp | Field(m_nOperand1, ~0u) << 6;
        break;
    case KIND_LD:
    case KIND_LDI:
    case KIND_LEA:
    case KIND_ST:
    case KIND_STI:
        nWord = nOp | Field(m_nOperand1, ~0u) << 9 | Field(m_nOperand2, 0x1FF);
        break;
    case KIND_LDR:
    case KIND_STR:
        nWord = nOp | Field(m_nOperand1, ~0u) << 9 | Field(m_nOperand2, ~0u) << 6 |
                Field(m_nOperand3, 0x3F);
        break;
    case KIND_NOT:
        nWord = nOp | Field(m_nOperand1, ~0u) << 9 | Field(m_nOperand2, ~0u) << 6 | 0x3Fu;
        break;
    case KIND_RTI:
        nWord = 0x8000;
        break;
    case KIND_TRAP:
        nWord = nOp | Field(m_nOperand1, ~0u);
        break;
    case KIND_ORIG:
    case KIND_FILL:
        nWord = Field(m_nOperand1, 0xFFFF);
        break;
    case KIND_BLKW:
        for (int i = 0; i < nSize; ++i)
            store(i, Field(m_nOperand2, 0xFFFF));
        return;
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into the high
    // half of its word.
    case KIND_STRINGZ:
        // One word per byte; the last is the terminating zero.
        for (int i = 0; i < nSize; ++i)
            store(i, static_cast<unsigned char>(m_szText[i]));
        return;
    }
    if (nSize == 1)
        store(0, nWord);
}

void CInstruction::WriteBinary(COutputFile& file)
{
    Encode();
    for (int i = 0, nSize = GetSize(); i < nSize; ++i)
    {
        CTextLine line(file);
        line.PutBits(GetWord(i));
        line.End();
    }
}

void CInstruction::WriteHex(COutputFile& file)
{
    Encode();
    for (int i = 0, nSize = GetSize(); i < nSize; ++i)
    {
        CTextLine line(file);
        line.PutHex(GetWord(i), 4);
        line.End();
    }
}

void CInstruction::WriteObject(COutputFile& file)
{
    Encode();
    const int nSize = GetSize();
    if (nSize > 0)
        file.Write(reinterpret_cast<const char*>(Words()), 2 * static_cast<std::size_t>(nSize));
}

// Operand fields keep their signs, so "#%d" may show a minus.
void CInstruction::AppendTarget(CTextLine& line, int nOffset) const
{
    // Resolve leaves the text in place, so a label is still shown by name although the operand now
    // holds its offset.
    if (HasLabelOperand())
    {
        line.Put(m_szText, Text().size());
        return;
    }
    // Adds the offset back to the following address: at x3000 an offset of 4 shows x3005.
    const long long nTarget = static_cast<long long>(m_nAddress) + 1 + nOffset;
    line.Put('x');
    line.PutHex(static_cast<unsigned>(nTarget) & 0xFFFF, 4);
}

void CInstruction::AppendOperands(CTextLine& line, int nWord) const
{
    const auto reg = [&line](int nRegister) {
        line.Put('R');
        line.PutDecimal(nRegister);
    };
    switch (m_nKind)
    {
    case KIND_ADD:
    case KIND_AND:
        reg(m_nOperand1);
        line.Put(' ');
        reg(m_nOperand2);
        line.Put(' ');
        line.Put(m_nOperand4 ? '#' : 'R');
        line.PutDecimal(m_nOperand3);
        break;
    case KIND_BR:
    case KIND_JSR:
        AppendTarget(line, m_nOperand1);
        break;
    case KIND_JMP:
        if (m_nOperand1 != 7)
            reg(m_nOperand1);
        break;
    case KIND_JSRR:
        reg(m_nOperand1);
        break;
    case KIND_LD:
    case KIND_LDI:
    case KIND_LEA:
    case KIND_ST:
    case KIND_STI:
        reg(m_nOperand1);
        line.Put(' ');
        AppendTarget(line, m_nOperand2);
        break;
    case KIND_LDR:
    case KIND_STR:
        reg(m_nOperand1);
        line.Put(' ');
        reg(m_nOperand2);
        line.Put(" #");
        line.PutDecimal(m_nOperand3);
        break;
    case KIND_NOT:
        reg(m_nOperand1);
        line.Put(' ');
        reg(m_nOperand2);
        break;
    case KIND_TRAP:
        line.Put('x');
        line.PutHex(Field(m_nOperand1, 0xFF), 2);
        break;
    case KIND_ORIG:
    case KIND_FILL:
        line.Put('x');
        line.PutHex(Field(m_nOperand1, 0xFFFF), 4);
        break;
    case KIND_BLKW:
        line.Put('x');
        line.PutHex(Field(m_nOperand2, 0xFFFF), 4);
        break;
    case KIND_STRINGZ:
        // The word index matters only here: each line of a string shows its own byte, while the
        // lines of a BLKW all show the same value.
        line.Put('x');
        line.PutHex(GetWord(nWord) & 0xFF, 4);
        break;
    }
}

void CInstruction::WriteListing(COutputFile& file)
{
    Encode();
    // The mnemonic with a branch's condition letters: "BRNZP" at the most.
    char szMnemonic[8];
    std::size_t nMnemonic = 0;
    const auto append = [&](const char* pszText) {
        for (; *pszText != '\0' && nMnemonic < sizeof szMnemonic; ++pszText)
            szMnemonic[nMnemonic++] = *pszText;
    };
    append(GetMnemonic());
    if (m_nKind == KIND_BR)
    {
        if (m_nOperand4 & 4) append("N");
        if (m_nOperand4 & 2) append("Z");
        if (m_nOperand4 & 1) append("P");
        // A branch with no condition set is listed as BRNOP, which still fits the five columns.
        if (m_nOperand4 == 0) append("NOP");
    }
    static const std::string kNoLabel;
    const std::string* pLabel = &kNoLabel;
    for (int i = 0, nSize = GetSize(); i < nSize; ++i)
    {
        const unsigned nWord = GetWord(i);
        // The ORIG statement has no address of its own and is shown at 0. A BLKW of three words at
        // x4000 gets lines for x4000, x4001 and x4002.
        const long long nAddress = m_nAddress == -1 ? 0 : static_cast<long long>(m_nAddress) + i;
        CTextLine line(file);
        line.Put('(');
        line.PutHex4AtLeast(static_cast<unsigned>(nAddress));
        line.Put(") ");
        line.PutHex(nWord, 4);
        line.Put("  ");
        line.PutBits(nWord);
        line.Put(" (");
        line.PutDecimal(m_nLine, 4);
        line.Put(") ");
        // The ORIG line shows no label.
        if (m_nAddress != -1)
            pLabel = &m_pAssembler->FindLabelAt(static_cast<int>(nAddress));
        line.PutPadded(pLabel->data(), pLabel->size(), 15);
        line.Put(' ');
        line.PutPadded(szMnemonic, nMnemonic, 5);
        line.Put(' ');
        AppendOperands(line, i);
        line.End();
    }
}
