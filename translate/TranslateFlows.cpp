#include "TranslateFlows.h"

#include "MessageSink.h"
#include "Paths.h"
#include "assembler/Assembler.h"
#include "converter/Converter.h"
#include "reader/ParseFile.h"

#include <memory>

namespace
{
void RunPasses(CTranslateTarget& target, const std::string& strPath)
{
    CAssembler& assembler = *target.m_pAssembler;
    ReportMessage(0, "Assembling %s...", strPath.c_str());
    ReportMessage(0, "Starting Pass %d...", 1);
    if (!ParseFile(strPath))
    {
        target.m_nErrors = -1;
        return;
    }
    ReportMessage(0, "Pass %d - %d error(s)", 1, target.m_nErrors);
    if (target.m_nErrors != 0)
        return;

    ReportMessage(0, "Starting Pass %d...", 2);
    assembler.RunPass2();
    ReportMessage(0, "Pass %d - %d error(s)", 2, target.m_nErrors);
    if (target.m_nErrors != 0)
        return;

    std::string strBase = strPath;
    StripExtension(strBase);
    if (!assembler.WriteOutputFiles(strBase, strPath))
        target.m_nErrors = -2;
}
} // namespace

int AssembleFile(CTranslateTarget& target, const std::string& strPath)
{
    target.m_nErrors = 0;
    std::unique_ptr<CAssembler> pAssembler(new CAssembler);
    target.m_pAssembler = pAssembler.get();
    {
        CActiveTranslation active(target);
        RunPasses(target, strPath);
    }
    target.m_pAssembler = nullptr;
    return target.m_nErrors;
}

int ConvertFile(CTranslateTarget& target, const std::string& strPath, int nBase)
{
    CConverter converter;
    target.m_nErrors = 0;
    CActiveTranslation active(target);
    const bool bInputOpen = converter.OpenInputFile(strPath);
    if (!bInputOpen)
        target.m_nErrors = -1;
    // The object file is created even when the input could not be opened,
    // but never over the input itself.
    std::string strOutput = strPath;
    StripExtension(strOutput);
    strOutput += ".obj";
    if ((bInputOpen && IsSameFile(strPath, strOutput)) || !converter.OpenOutputFile(strOutput))
        target.m_nErrors = -2;
    if (nBase == 16)
        converter.SetBase(16);
    if (target.m_nErrors == 0)
    {
        ReportMessage(0, "Converting %s from base %d...", strPath.c_str(), nBase == 16 ? 16 : 2);
        target.m_nErrors = converter.Convert();
        if (target.m_nErrors >= 0)
            ReportMessage(0, "Convert complete - %d error(s)", target.m_nErrors);
    }
    return target.m_nErrors;
}
