#include "Assembler.h"

#include "TextLine.h"
#include "StatementKind.h"
#include "sink/MessageSink.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace
{
const std::string kNoLabel;
} // namespace

namespace
{
constexpr std::size_t kTextBlockSize = 16384;
} // namespace

CAssembler::CAssembler()
    : m_nLocation(-1), m_nTextBlockUsed(kTextBlockSize), m_bOverflowReported(false)
{
}

char* CAssembler::AllocateText(std::size_t nBytes)
{
    if (nBytes > kTextBlockSize - m_nTextBlockUsed)
    {
        // A text larger than a block gets one of its own, which is then full.
        m_TextBlocks.emplace_back(new char[nBytes > kTextBlockSize ? nBytes : kTextBlockSize]);
        m_nTextBlockUsed = nBytes > kTextBlockSize ? kTextBlockSize : 0;
        if (nBytes > kTextBlockSize)
            return m_TextBlocks.back().get();
    }
    char* pText = m_TextBlocks.back().get() + m_nTextBlockUsed;
    m_nTextBlockUsed += nBytes;
    return pText;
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

void CAssembler::DefineLabel(std::string_view name, int nLine, int nAddress)
{
    if (nAddress == -1)
        nAddress = m_nLocation;
    const auto [nIndex, bNew] = m_Symbols.Insert(name, nAddress, nLine);
    if (!bNew)
        ReportMessage(nLine, "Duplicate label '%s' found with label on line %d",
                      m_Symbols[nIndex].strName.c_str(), m_Symbols[nIndex].nLine);
    // Only the listing asks for labels by address, and it is written only
    // when every address lies in memory.
    if (nAddress < 0 || nAddress > 0xFFFF)
        return;
    if (m_LabelsByAddress.empty())
        m_LabelsByAddress.resize(0x10000, -1);
    int& nFirst = m_LabelsByAddress[static_cast<std::size_t>(nAddress)];
    if (nFirst < 0)
        nFirst = nIndex;
}

int CAssembler::LookupLabel(std::string_view name) const
{
    const int nIndex = m_Symbols.Find(name);
    return nIndex < 0 ? -1 : m_Symbols[nIndex].nAddress;
}

const std::string& CAssembler::FindLabelAt(int nAddress) const
{
    if (nAddress < 0 || static_cast<std::size_t>(nAddress) >= m_LabelsByAddress.size() ||
        m_LabelsByAddress[static_cast<std::size_t>(nAddress)] < 0)
        return kNoLabel;
    return m_Symbols[m_LabelsByAddress[static_cast<std::size_t>(nAddress)]].strName;
}

void CAssembler::RunPass2()
{
    for (CInstruction& statement : m_Statements)
        statement.Resolve();
}

bool CAssembler::WriteOutputFiles(const std::string& strBasePath, const std::string& strSourcePath,
                                  SFileFailure* pFailure)
{
    COutputSet outputs;
    COutputFile& obj = outputs.Add(strBasePath + ".obj", false);
    COutputFile& bin = outputs.Add(strBasePath + ".bin", true);
    COutputFile& hex = outputs.Add(strBasePath + ".hex", true);
    COutputFile& sym = outputs.Add(strBasePath + ".sym", true);
    COutputFile& lst = outputs.Add(strBasePath + ".lst", true);
    // Every output is checked before any is touched, and none is replaced
    // before all five are complete.
    bool bOk = outputs.Open(strSourcePath);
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
            bOk = outputs.Commit();
        }
        catch (const CWriteFailure&)
        {
            bOk = false;
        }
        catch (const std::bad_alloc&)
        {
            // The words of a statement are made as they are written.
            outputs.Discard();
            if (pFailure != nullptr)
                *pFailure = {obj.Path(), std::strerror(ENOMEM)};
            return false;
        }
    }
    if (!bOk)
    {
        if (pFailure != nullptr)
            *pFailure = outputs.Failure();
        outputs.Discard();
    }
    return bOk;
}

void CAssembler::WriteSymbolFile(COutputFile& file) const
{
    static const char kHeader[] = "//Symbol Name\t\tPage Address\n//----------------\t------------\n";
    file.Write(kHeader, sizeof kHeader - 1);
    for (const int nIndex : m_Symbols.SortedByName())
    {
        const CSymbolTable::SSymbol& symbol = m_Symbols[nIndex];
        CTextLine line(file);
        line.Put("//\t");
        line.PutPadded(symbol.strName.data(), symbol.strName.size(), 24);
        line.PutHex4AtLeast(static_cast<unsigned>(symbol.nAddress));
        line.End();
    }
}
