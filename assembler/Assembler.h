#pragma once
// Everything one assembly knows about one source file: its statements in
// source order, the location counter, the symbol table, and the steps of
// pass 2 and the output.

#include "Instruction.h"
#include "SymbolTable.h"
#include "sink/MessageSink.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class COutputFile;
struct SFileFailure;

class CAssembler : public CStatementSink
{
public:
    CAssembler();
    ~CAssembler() override;
    CAssembler(const CAssembler&) = delete;
    CAssembler& operator=(const CAssembler&) = delete;

    // Places a statement at the location counter and advances the counter.
    void AddStatement(int nKind, int nOperand1, int nOperand2, int nOperand3, int nOperand4,
                      const char* pText, std::size_t nTextLength, int nLine,
                      const SSourceSpan& textSpan = SSourceSpan(), int nFirstLine = 0) override;
    // An address of -1 stands for the location counter.
    void DefineLabel(std::string_view name, int nLine, int nAddress,
                     const SSourceSpan& span = SSourceSpan()) override;
    // The label's address, or -1 when it is not defined.
    int LookupLabel(std::string_view name) const;
    // The first label defined at the address; empty when there is none.
    const std::string& FindLabelAt(int nAddress) const;

    void RunPass2();
    // Writes NAME.obj, .bin, .hex, .sym and .lst for the base path NAME,
    // all five whole or none; false when any of them could not be written,
    // with the file and the reason in *pFailure. None of them may replace
    // the source file, when one is named, or another of them.
    bool WriteOutputFiles(const std::string& strBasePath, const std::string& strSourcePath = "",
                          SFileFailure* pFailure = nullptr);
    void WriteSymbolFile(COutputFile& file) const;

    // Room for a statement's text, kept as long as the assembler.
    char* AllocateText(std::size_t nBytes);

    int GetLocation() const { return m_nLocation; }
    // Records of the statements that can still reach the output: those that
    // occupy memory, added before any error was counted.
    const std::deque<CInstruction>& GetStatements() const { return m_Statements; }
    // Where the statement that begins on the line (its opcode or directive)
    // stands among GetStatements(): -1 when none begins there, -2 when a
    // block of no words (which keeps no record) comes first on it. Only
    // meaningful after a pass 1 without errors, when every record is kept.
    long long StatementIndexOfLine(int nLine) const;

private:
    // The next statement's address; -1 until the ORIG statement is added.
    int m_nLocation;
    std::deque<CInstruction> m_Statements;
    // The blocks of no words: the line each begins on, and how many
    // statements were recorded before it.
    struct SEmptyBlock
    {
        int nFirstLine;
        std::size_t nBefore;
    };
    std::vector<SEmptyBlock> m_EmptyBlocks;
    // The statements' texts, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> m_TextBlocks;
    std::size_t m_nTextBlockUsed;
    // Name to address and line of definition; the first definition stays.
    CSymbolTable m_Symbols;
    // Address to the first label defined there (an index into m_Symbols, -1
    // for none), for every address of memory. Made with the first label.
    std::vector<int> m_LabelsByAddress;
    bool m_bOverflowReported;
};
