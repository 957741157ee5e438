#include "TranslateFlows.h"

#include "sink/MessageSink.h"
#include "Paths.h"
#include "assembler/Assembler.h"
#include "converter/Converter.h"
#include "reader/ParseFile.h"

#include <memory>

namespace
{
// What a command reads: the file at a path, or text in memory.
struct SSource
{
    const std::string& strName;
    const char* pBytes;     // null: the file named
    std::size_t nLength;

    bool IsFile() const { return pBytes == nullptr; }
};

void RunPasses(CTranslateTarget& target, CAssembler& assembler, const SSource& source)
{
    const std::string& strPath = source.strName;
    ReportMessage(0, "Assembling %s...", strPath.c_str());
    ReportMessage(0, "Starting Pass %d...", 1);
    if (!(source.IsFile() ? ParseFile(strPath) : ParseBuffer(source.pBytes, source.nLength)))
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
    if (target.m_nErrors != 0 || !source.IsFile())
        return;

    std::string strBase = strPath;
    StripExtension(strBase);
    if (!assembler.WriteOutputFiles(strBase, strPath))
        target.m_nErrors = -2;
}

int Assemble(CTranslateTarget& target, const SSource& source)
{
    target.m_nErrors = 0;
    std::unique_ptr<CAssembler> pAssembler(new CAssembler);
    target.m_pAssembler = pAssembler.get();
    {
        CActiveTranslation active(target);
        RunPasses(target, *pAssembler, source);
    }
    target.m_pAssembler = nullptr;
    return target.m_nErrors;
}
} // namespace

int AssembleFile(CTranslateTarget& target, const std::string& strPath)
{
    return Assemble(target, SSource{strPath, nullptr, 0});
}

int CheckSource(CTranslateTarget& target, const std::string& strName, const char* pBytes,
                std::size_t nLength)
{
    // A null pointer would mean the file: an empty text has a place too.
    return Assemble(target, SSource{strName, pBytes != nullptr ? pBytes : "", nLength});
}

int CheckRows(CTranslateTarget& target, const std::string& strName, const char* pBytes,
              std::size_t nLength, int nBase)
{
    CConverter converter;
    target.m_nErrors = 0;
    CActiveTranslation active(target);
    converter.OpenInputBuffer(pBytes != nullptr ? pBytes : "", nLength);
    if (nBase == 16)
        converter.SetBase(16);
    ReportMessage(0, "Converting %s from base %d...", strName.c_str(), nBase == 16 ? 16 : 2);
    target.m_nErrors = converter.Convert();
    if (target.m_nErrors >= 0)
        ReportMessage(0, "Convert complete - %d error(s)", target.m_nErrors);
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
