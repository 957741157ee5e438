#pragma once
// Pass 1 of an assembly on its own: ParseFile with a fresh assembler as the
// running one and a target that records the messages, so that the tests can
// look at both the messages and what reached the assembler.

#include "support/TestSupport.h"

#include "assembler/Assembler.h"

#include <iosfwd>
#include <string>
#include <vector>

class CPassOne
{
public:
    CPassOne() = default;
    CPassOne(const CPassOne&) = delete;
    CPassOne& operator=(const CPassOne&) = delete;

    // ParseFile on the path; its result.
    bool ParsePath(const std::string& strPath);
    // Writes the bytes into a file of the temporary folder, then parses it.
    bool ParseSource(const std::string& strSource);

    std::vector<std::string> Messages() const { return m_Target.Texts(); }
    const CAssembler& Assembler() const { return m_Assembler; }
    const CTempDir& Dir() const { return m_Dir; }

private:
    CTempDir m_Dir;
    CRecordingTarget m_Target;
    CAssembler m_Assembler;
};

// A statement record in a form that compares and prints whole.
struct CStatementView
{
    int nKind;
    int nOperand1, nOperand2, nOperand3, nOperand4;
    std::string strText;
    int nTextLength;
    int nLine;
    int nAddress;

    bool operator==(const CStatementView& other) const;
};

std::vector<CStatementView> ViewStatements(const CAssembler& assembler);
void PrintTo(const CStatementView& view, std::ostream* pStream);

// The source text with every line feed turned into carriage return and line feed.
std::string WithCrLf(const std::string& strSource);
