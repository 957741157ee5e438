#pragma once
// Everything one assembly knows about one source file: its statements in
// source order, the location counter, the symbol table, and the steps of
// pass 2 and the output.

#include "Instruction.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class COutputFile;

class CAssembler
{
public:
    CAssembler();
    virtual ~CAssembler();
    CAssembler(const CAssembler&) = delete;
    CAssembler& operator=(const CAssembler&) = delete;

    // Places a statement at the location counter and advances the counter.
    void AddStatement(int nKind, int nOperand1, int nOperand2, int nOperand3, int nOperand4,
                      const char* pText, std::size_t nTextLength, int nLine);
    // An address of -1 stands for the location counter.
    void DefineLabel(const std::string& strName, int nLine, int nAddress);
    // The label's address, or -1 when it is not defined.
    int LookupLabel(const std::string& strName) const;
    // The first label defined at the address; empty when there is none.
    const std::string& FindLabelAt(int nAddress) const;

    void RunPass2();
    // Writes NAME.obj, .bin, .hex, .sym and .lst for the base path NAME;
    // false when any of them could not be opened or written. None of them
    // may replace the source file, when one is named.
    bool WriteOutputFiles(const std::string& strBasePath, const std::string& strSourcePath = "");
    void WriteSymbolFile(COutputFile& file) const;

    int GetLocation() const { return m_nLocation; }
    // Records of the statements that can still reach the output: those that
    // occupy memory, added before any error was counted.
    const std::deque<CInstruction>& GetStatements() const { return m_Statements; }

private:
    // Kept unordered for fast lookups; the symbol file sorts the names by
    // unsigned bytes, a prefix first, which is std::string's order.
    using CSymbolTable = std::unordered_map<std::string, std::pair<int, int>>;

    // The next statement's address; -1 until the ORIG statement is added.
    int m_nLocation;
    std::deque<CInstruction> m_Statements;
    // Name to (address, line of definition); the first definition stays.
    CSymbolTable m_Symbols;
    // Address to the first label defined there, for every address of memory;
    // names live in m_Symbols. Made with the first label.
    std::vector<const std::string*> m_LabelsByAddress;
    bool m_bOverflowReported;
};
