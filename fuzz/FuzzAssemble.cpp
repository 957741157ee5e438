// The whole Assemble command on arbitrary bytes: the scanner, the parser,
// both passes and, when the source is clean, every output writer. Besides
// the sanitizers it checks what any input must leave behind: a result that
// is an error count or a status, no running assembler or active target, and
// errors that name a line of the source. After a clean run the object file
// holds the origin and whole words, and converting the .bin and the .hex
// output back gives that object file byte for byte.

#include "FuzzSupport.h"

#include "translate/TranslateFlows.h"

#include <algorithm>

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

void CheckRoundTrip(const std::string& strObject, const char* pszText, int nBase)
{
    CDiscardingTarget target;
    const int nResult = ConvertFile(target, ScratchFolder() + "/" + pszText, nBase);
    if (nResult != 0)
        FuzzFailure("converting the assembler's %s gave %d", pszText, nResult);
    if (ReadScratchFile("in.obj") != strObject)
        FuzzFailure("converting the assembler's %s does not rebuild its object file", pszText);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = WriteScratchFile("in.asm", pData, nSize);
    // In text mode a CR LF pair is one line end, so the source has one line
    // more than it has line feeds.
    const int nLines = 1 + static_cast<int>(std::count(pData, pData + nSize, '\n'));

    CLineCheckingTarget target(nLines);
    const int nResult = AssembleFile(target, strPath);

    if (nResult != target.m_nErrors || nResult < -2)
        FuzzFailure("AssembleFile returned %d with m_nErrors %d", nResult, target.m_nErrors);
    if (target.m_pAssembler != nullptr || ActiveTranslateTarget() != nullptr)
        FuzzFailure("the assembler or the active target outlived the command");
    if (nResult != 0)
        return 0;

    const std::string strObject = ReadScratchFile("in.obj");
    if (strObject.size() < 2 || strObject.size() % 2 != 0)
        FuzzFailure("a clean assembly wrote an object file of %zu bytes", strObject.size());
    CheckRoundTrip(strObject, "in.bin", 2);
    CheckRoundTrip(strObject, "in.hex", 16);
    return 0;
}
