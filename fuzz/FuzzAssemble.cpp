// The whole Assemble command on arbitrary bytes: the scanner, the parser,
// both passes and, when the source is clean, every output writer. Besides
// the sanitizers it checks what any input must leave behind: a result that
// is an error count or a status, no running assembler or active target, the
// five output files after a clean run, and errors that name a source line.

#include "FuzzSupport.h"

#include "translate/TranslateFlows.h"

#include <algorithm>
#include <cstring>

namespace
{
class CLineCheckingTarget : public CTranslateTarget
{
public:
    explicit CLineCheckingTarget(int nLastLine) : m_nLastLine(nLastLine) {}

protected:
    void AppendMessage(int nLine, const std::string& strText) override
    {
        if (nLine < 0 || nLine > m_nLastLine)
            FuzzFailure("message on line %d of a source of %d lines: %s", nLine, m_nLastLine,
                        strText.c_str());
    }

private:
    int m_nLastLine;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = WriteScratchFile("in.asm", pData, nSize);
    // Read in text mode, the source has one line more than it has line
    // feeds (a CR LF pair holds exactly one of them).
    const int nLines = 1 + static_cast<int>(std::count(pData, pData + nSize, '\n'));

    CLineCheckingTarget target(nLines);
    const int nResult = AssembleFile(target, strPath);

    if (nResult != target.m_nErrors || nResult < -2)
        FuzzFailure("AssembleFile returned %d with m_nErrors %d", nResult, target.m_nErrors);
    if (target.m_pAssembler != nullptr || ActiveTranslateTarget() != nullptr)
        FuzzFailure("the assembler or the active target outlived the command");
    if (nResult == 0)
    {
        for (const char* pszName : {"in.obj", "in.bin", "in.hex", "in.sym", "in.lst"})
            if (ReadScratchFile(pszName).empty() && std::strcmp(pszName, "in.sym") != 0)
                FuzzFailure("a clean assembly left %s empty or missing", pszName);
    }
    return 0;
}
