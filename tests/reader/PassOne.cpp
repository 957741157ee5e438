/*
 * Runs a source through ParseFile with an assembler and a recording target of its own, and turns
 * the outcome into values that a test can compare. ParseSource stores its text in a temporary file
 * and hands the path to ParsePath, which keeps the target active only while ParseFile runs.
 * ViewStatements then copies the assembler's statements into views that compare field by field and
 * that gtest prints through PrintTo.
 */
#include "PassOne.h"

#include "reader/ParseFile.h"
#include "sink/MessageSink.h"

#include <ostream>

bool CPassOne::ParsePath(const std::string& strPath)
{
    m_Target.m_pAssembler = &m_Assembler;
    bool bRead;
    {
        // The inner block ends the active translation before the assembler pointer is cleared, so
        // the target is never active without an assembler.
        CActiveTranslation active(m_Target);
        bRead = ParseFile(strPath);
    }
    // The assembler belongs to this object, not to the target.
    m_Target.m_pAssembler = nullptr;
    return bRead;
}

bool CPassOne::ParseSource(const std::string& strSource)
{
    const std::string strPath = m_Dir.File("source.asm");
    WriteFileBytes(strPath, strSource);
    return ParsePath(strPath);
}

bool CStatementView::operator==(const CStatementView& other) const
{
    return nKind == other.nKind && nOperand1 == other.nOperand1 && nOperand2 == other.nOperand2 &&
           nOperand3 == other.nOperand3 && nOperand4 == other.nOperand4 &&
           strText == other.strText && nTextLength == other.nTextLength &&
           nLine == other.nLine && nAddress == other.nAddress;
}

std::vector<CStatementView> ViewStatements(const CAssembler& assembler)
{
    std::vector<CStatementView> views;
    for (const CInstruction& statement : assembler.GetStatements())
    {
        // The stored text may or may not keep its terminator as a character.
        views.push_back({statement.m_nKind, statement.m_nOperand1, statement.m_nOperand2,
                         statement.m_nOperand3, statement.m_nOperand4,
                         std::string(statement.m_szText), statement.m_nTextLength,
                         statement.m_nLine, statement.m_nAddress});
    }
    return views;
}

void PrintTo(const CStatementView& view, std::ostream* pStream)
{
    *pStream << "{kind " << view.nKind << ", operands " << view.nOperand1 << " " << view.nOperand2
             << " " << view.nOperand3 << " " << view.nOperand4 << ", text \"" << view.strText
             << "\" (" << view.nTextLength << "), line " << view.nLine << ", address "
             << view.nAddress << "}";
}

std::string WithCrLf(const std::string& strSource)
{
    std::string strResult;
    for (char c : strSource)
    {
        // Looks at line feeds only, so text that already has CR LF ends would get a second
        // carriage return: "A\r\n" becomes "A\r\r\n".
        if (c == '\n')
            strResult += '\r';
        strResult += c;
    }
    return strResult;
}
