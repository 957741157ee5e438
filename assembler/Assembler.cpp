#include "Assembler.h"

#include "OutputFile.h"
#include "StatementKind.h"
#include "translate/MessageSink.h"
#include "translate/Paths.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace
{
const std::string kNoLabel;
} // namespace

CAssembler::CAssembler() : m_nLocation(-1), m_bOverflowReported(false)
{
}

CAssembler::~CAssembler() = default;

void CAssembler::AddStatement(int nKind, int nOperand1, int nOperand2, int nOperand3,
                              int nOperand4, const char* pText, std::size_t nTextLength,
                              int nLine)
{
    // Once an error has been counted nothing will be resolved or written,
    // and a statement of no words writes nothing: such records are not kept,
    // so memory stays bounded whatever the source holds.
    const CTranslateTarget* pTarget = ActiveTranslateTarget();
    int nSize;
    if (pTarget == nullptr || pTarget->m_nErrors == 0)
    {
        m_Statements.emplace_back(nKind, nOperand1, nOperand2, nOperand3, nOperand4, pText,
                                  nTextLength, nLine, m_nLocation, this);
        nSize = m_Statements.back().GetSize();
        if (nSize == 0)
            m_Statements.pop_back();
    }
    else
    {
        nSize = CInstruction::SizeOf(nKind, nOperand1,
                                     pText ? CInstruction::StoredTextLength(pText, nTextLength) : 0);
    }
    if (m_nLocation == -1 && nKind == KIND_ORIG)
    {
        m_nLocation = nOperand1;
    }
    else
    {
        // Held beyond xFFFF so that overflow is seen, but kept from wrapping:
        // past the end of memory the exact figure no longer matters.
        const long long nNext = static_cast<long long>(m_nLocation) + nSize;
        m_nLocation = nNext > INT_MAX ? INT_MAX : static_cast<int>(nNext);
    }
    if (m_nLocation > 0x10000 && !m_bOverflowReported)
    {
        ReportMessage(nLine, "Instruction uses memory beyond memory location xFFFF");
        m_bOverflowReported = true;
    }
}

void CAssembler::DefineLabel(const std::string& strName, int nLine, int nAddress)
{
    if (nAddress == -1)
        nAddress = m_nLocation;
    const auto result = m_Symbols.try_emplace(strName, nAddress, nLine);
    if (!result.second)
        ReportMessage(nLine, "Duplicate label '%s' found with label on line %d",
                      strName.c_str(), result.first->second.second);
    // Only the listing asks for labels by address, and it is written only
    // when every address lies in memory.
    if (nAddress < 0 || nAddress > 0xFFFF)
        return;
    if (m_LabelsByAddress.empty())
        m_LabelsByAddress.resize(0x10000);
    if (m_LabelsByAddress[static_cast<std::size_t>(nAddress)] == nullptr)
        m_LabelsByAddress[static_cast<std::size_t>(nAddress)] = &result.first->first;
}

int CAssembler::LookupLabel(const std::string& strName) const
{
    const auto it = m_Symbols.find(strName);
    return it == m_Symbols.end() ? -1 : it->second.first;
}

const std::string& CAssembler::FindLabelAt(int nAddress) const
{
    if (nAddress < 0 || static_cast<std::size_t>(nAddress) >= m_LabelsByAddress.size() ||
        m_LabelsByAddress[static_cast<std::size_t>(nAddress)] == nullptr)
        return kNoLabel;
    return *m_LabelsByAddress[static_cast<std::size_t>(nAddress)];
}

void CAssembler::RunPass2()
{
    for (CInstruction& statement : m_Statements)
        statement.Resolve();
}

bool CAssembler::WriteOutputFiles(const std::string& strBasePath, const std::string& strSourcePath)
{
    // An output that is the source itself (a source called prog.bin, say)
    // counts as one that cannot be opened, so the source is never replaced.
    const auto open = [&](COutputFile& file, const char* pszExtension, bool bText) {
        const std::string strPath = strBasePath + pszExtension;
        return !IsSameFile(strPath, strSourcePath) && file.Open(strPath, bText);
    };
    COutputFile obj, bin, hex, sym, lst;
    // All five are created, even when one of them cannot be.
    bool bOk = open(obj, ".obj", false);
    bOk = open(bin, ".bin", true) && bOk;
    bOk = open(hex, ".hex", true) && bOk;
    bOk = open(sym, ".sym", true) && bOk;
    bOk = open(lst, ".lst", true) && bOk;
    if (bOk)
    {
        try
        {
            for (CInstruction& statement : m_Statements)
            {
                statement.WriteBinary(bin);
                statement.WriteHex(hex);
                statement.WriteObject(obj);
                statement.WriteListing(lst);
            }
            WriteSymbolFile(sym);
        }
        catch (...)
        {
            bOk = false;
        }
    }
    // Closing writes what is still buffered, so a full disk can show here.
    COutputFile* const closeOrder[] = {&lst, &sym, &obj, &bin, &hex};
    for (COutputFile* pFile : closeOrder)
        bOk = pFile->Close() && bOk;
    return bOk;
}

void CAssembler::WriteSymbolFile(COutputFile& file) const
{
    static const char kHeader[] = "//Symbol Name\t\tPage Address\n//----------------\t------------\n";
    file.Write(kHeader, sizeof kHeader - 1);
    // Sorted on the first eight bytes read as one big-endian number, padded
    // with zeros, which never orders two names against their bytes; only
    // ties compare in full.
    struct SRow
    {
        std::uint64_t nKey;
        const CSymbolTable::value_type* pSymbol;
    };
    std::vector<SRow> rows;
    rows.reserve(m_Symbols.size());
    for (const auto& symbol : m_Symbols)
    {
        std::uint64_t nKey = 0;
        for (std::size_t i = 0; i < 8; ++i)
            nKey = nKey << 8 |
                   (i < symbol.first.size() ? static_cast<unsigned char>(symbol.first[i]) : 0u);
        rows.push_back({nKey, &symbol});
    }
    std::sort(rows.begin(), rows.end(), [](const SRow& first, const SRow& second) {
        if (first.nKey != second.nKey)
            return first.nKey < second.nKey;
        return first.pSymbol->first < second.pSymbol->first;
    });
    for (const SRow& row : rows)
    {
        const auto* pSymbol = row.pSymbol;
        CTextLine line(file);
        line.Put("//\t");
        line.PutPadded(pSymbol->first.data(), pSymbol->first.size(), 24);
        line.PutHex4AtLeast(static_cast<unsigned>(pSymbol->second.first));
        line.End();
    }
}
