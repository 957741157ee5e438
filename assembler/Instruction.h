#pragma once
// One statement of an assembly, instruction or directive: its operands as
// the reader handed them on, its place in memory, and once encoded, its words.

#include "sink/MessageSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CAssembler;
class COutputFile;

class CInstruction
{
public:
    // A null text means that the reader gave none; an empty one still
    // stores its terminating zero. The text is kept in the assembler's pool.
    CInstruction(int nKind, int nOperand1, int nOperand2, int nOperand3, int nOperand4,
                 const char* pText, std::size_t nTextLength, int nLine, int nAddress,
                 CAssembler* pAssembler);
    virtual ~CInstruction() = default;
    CInstruction(CInstruction&&) = default;
    CInstruction& operator=(CInstruction&&) = default;

    // Copies a text into pDest (room for nLength + 1 bytes), turning each
    // backslash escape into its byte. Returns the bytes stored, the
    // terminating zero included.
    static int CopyText(char* pDest, const char* pSource, std::size_t nLength);

    // What CopyText would return, without the copy.
    static int StoredTextLength(const char* pSource, std::size_t nLength);
    // Words a statement of the kind occupies in memory.
    static int SizeOf(int nKind, int nOperand1, int nTextLength);
    int GetSize() const;
    // LC-3 opcode, or -1 for a directive.
    int GetOpcode() const;
    // Listing mnemonic, before the condition letters of a branch.
    const char* GetMnemonic() const;

    // Pass 2: turns a label operand into a PC offset or an address.
    void Resolve();
    // Builds the words once; later calls do nothing.
    void Encode();

    void WriteBinary(COutputFile& file);
    void WriteHex(COutputFile& file);
    void WriteObject(COutputFile& file);
    void WriteListing(COutputFile& file);

    // Word i as built by Encode.
    unsigned GetWord(int i) const
    {
        const unsigned char* p = Words() + 2 * i;
        return (static_cast<unsigned>(p[0]) << 8) | p[1];
    }

    int m_nKind;
    int m_nOperand1;
    int m_nOperand2;
    int m_nOperand3;
    int m_nOperand4;
    int m_nLine;
    // The line its opcode or directive stands on (m_nLine is where the
    // reader saw it end, which may be the next line's).
    int m_nFirstLine;
    // The address of the first word; -1 for the ORIG statement.
    int m_nAddress;
    // Bytes of m_szText with its terminating zero; 0 when no text was given.
    int m_nTextLength;
    // The STRINGZ text with escapes processed, or the label operand's name;
    // zero-terminated, and a STRINGZ text may hold zero bytes of its own.
    const char* m_szText;
    // Where the label operand stands, for the messages about it.
    SSourceSpan m_TextSpan;
    CAssembler* m_pAssembler;

    bool HasLabelOperand() const { return m_nTextLength > 1; }
    std::string_view Text() const
    {
        return std::string_view(m_szText, m_nTextLength > 0 ? m_nTextLength - 1 : 0);
    }

private:
    const unsigned char* Words() const { return m_pWords ? m_pWords.get() : m_OneWord; }
    void AppendOperands(class CTextLine& line, int nWord) const;
    void AppendTarget(class CTextLine& line, int nOffset) const;

    // Most statements are one word, kept here; longer ones own m_pWords.
    std::unique_ptr<unsigned char[]> m_pWords;
    unsigned char m_OneWord[2] = {0, 0};
    bool m_bEncoded = false;
};
