/*
 * Routes messages and parsed statements to the active translating target and quietly drops them
 * when there is none. CActiveTranslation keeps the previous target and puts it back, so nested
 * objects must end in the reverse order of their making.
 */
#include "MessageSink.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace
{
// The one piece of process-wide state: which target a running translate
// command reports to. Set and cleared only by CActiveTranslation.
CTranslateTarget* g_pActiveTarget = nullptr;

std::string FormatV(const char* pszFormat, va_list args)
{
    char szShort[256];
    // The first pass uses up a copy, because a va_list cannot be read twice and a long text needs
    // args again.
    va_list copy;
    va_copy(copy, args);
    const int nLength = std::vsnprintf(szShort, sizeof szShort, pszFormat, copy);
    va_end(copy);
    if (nLength < 0)
        return std::string();
    // The length leaves out the final null: 255 characters fit in the array, 256 need the second
    // pass.
    if (static_cast<std::size_t>(nLength) < sizeof szShort)
        return std::string(szShort, static_cast<std::size_t>(nLength));
    std::vector<char> long_text(static_cast<std::size_t>(nLength) + 1);
    std::vsnprintf(long_text.data(), long_text.size(), pszFormat, args);
    return std::string(long_text.data(), static_cast<std::size_t>(nLength));
}
} // namespace

void CTranslateTarget::AddMessage(int nLine, const std::string& strText)
{
    AppendMessage(nLine, strText);
    if (nLine != 0)
        CountError();
}

void CTranslateTarget::CountError()
{
    // Stays at INT_MAX, since overflowing a signed int is undefined.
    if (m_nErrors < INT_MAX)
        ++m_nErrors;
}

CTranslateTarget* ActiveTranslateTarget()
{
    return g_pActiveTarget;
}

CActiveTranslation::CActiveTranslation(CTranslateTarget& target)
    : m_pPrevious(g_pActiveTarget)
{
    g_pActiveTarget = &target;
}

CActiveTranslation::~CActiveTranslation()
{
    g_pActiveTarget = m_pPrevious;
}

void ReportMessageV(int nLine, const char* pszFormat, va_list args)
{
    if (g_pActiveTarget == nullptr)
        return;
    if (nLine != 0 && !g_pActiveTarget->WantsText(nLine))
    {
        g_pActiveTarget->CountError();
        return;
    }
    std::string strText = FormatV(pszFormat, args);
    if (nLine != 0)
    {
        char szPrefix[32];
        std::snprintf(szPrefix, sizeof szPrefix, "Line %d: ", nLine);
        strText.insert(0, szPrefix);
    }
    g_pActiveTarget->AddMessage(nLine, strText);
}

void ReportMessage(int nLine, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    ReportMessageV(nLine, pszFormat, args);
    va_end(args);
}

void EmitStatement(const char* pszLabel, int nKind, int nOperand1, int nOperand2,
                   int nOperand3, int nOperand4, const char* pText,
                   std::size_t nTextLength, int nLine)
{
    if (g_pActiveTarget == nullptr || g_pActiveTarget->m_pAssembler == nullptr)
        return;
    CStatementSink& assembler = *g_pActiveTarget->m_pAssembler;
    // The label comes first: -1 takes the location counter, which AddStatement then moves past the
    // statement.
    if (pszLabel != nullptr)
        assembler.DefineLabel(pszLabel, nLine, -1);
    assembler.AddStatement(nKind, nOperand1, nOperand2, nOperand3, nOperand4,
                           pText, nTextLength, nLine);
}
