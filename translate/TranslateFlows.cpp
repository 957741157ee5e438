/*
 * Runs the assemble and convert commands over a file or over text in memory. Both forms of
 * assembly share one path, in which an SSource says where the text is and only a file gets
 * outputs; conversion has a function for each form. Begin clears the target's result first, and
 * then m_nErrors ends as an error count or as a negative status. ReportMessage is given no target,
 * so a CActiveTranslation has to be in place while a command reports.
 */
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
    // A reference, so the caller's string must outlive the struct; here each SSource lasts only
    // for the call it is passed to.
    const std::string& strName;
    const char* pBytes;     // null: the file named
    std::size_t nLength;

    bool IsFile() const { return pBytes == nullptr; }
};

// Leaves a status in the target with the file and the reason.
void Fail(CTranslateTarget& target, int nStatus, const std::string& strPath, const std::string& strReason)
{
    // The status takes the place of errors counted so far.
    target.m_nErrors = nStatus;
    target.m_strFailedPath = strPath;
    target.m_strFailureReason = strReason;
}

void Fail(CTranslateTarget& target, int nStatus, const SFileFailure& failure)
{
    Fail(target, nStatus, failure.strPath, failure.strReason);
}

// The start of every command: no count, no status, no failure.
void Begin(CTranslateTarget& target)
{
    target.m_nErrors = 0;
    target.m_strFailedPath.clear();
    target.m_strFailureReason.clear();
}

// Each stage runs only when the one before left no errors: with 2 errors in pass 1, pass 2 is not
// started, nothing is written and the count stays 2.
void RunPasses(CTranslateTarget& target, CAssembler& assembler, const SSource& source)
{
    const std::string& strPath = source.strName;
    ReportMessage(0, "Assembling %s...", strPath.c_str());
    ReportMessage(0, "Starting Pass %d...", 1);
    std::string strReason;
    if (!(source.IsFile() ? ParseFile(strPath, &strReason)
                          : ParseBuffer(source.pBytes, source.nLength, &strReason)))
    {
        Fail(target, -1, strPath, strReason);
        return;
    }
    ReportMessage(0, "Pass %d - %d error(s)", 1, target.m_nErrors);
    if (target.m_nErrors != 0)
        return;

    // The count is zero here, so the figure reported after pass 2 is that pass's own.
    ReportMessage(0, "Starting Pass %d...", 2);
    assembler.RunPass2();
    ReportMessage(0, "Pass %d - %d error(s)", 2, target.m_nErrors);
    if (target.m_nErrors != 0 || !source.IsFile())
        return;

    // "/a/prog.asm" becomes "/a/prog", the base for the output files' names.
    std::string strBase = strPath;
    StripExtension(strBase);
    SFileFailure failure;
    if (!assembler.WriteOutputFiles(strBase, strPath, &failure))
        Fail(target, -2, failure);
}

// With pKept the assembler goes to the caller, even after errors or a failed read; without it, it
// is destroyed on return.
int Assemble(CTranslateTarget& target, const SSource& source,
             std::unique_ptr<CAssembler>* pKept = nullptr)
{
    Begin(target);
    std::unique_ptr<CAssembler> pAssembler(new CAssembler);
    // The target borrows the assembler for the run only. The pointer is cleared before ownership
    // moves on, so that it cannot dangle.
    target.m_pAssembler = pAssembler.get();
    {
        CActiveTranslation active(target);
        RunPasses(target, *pAssembler, source);
    }
    target.m_pAssembler = nullptr;
    if (pKept != nullptr)
        *pKept = std::move(pAssembler);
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

// Replaces whatever pAssembler held before.
int CheckSource(CTranslateTarget& target, const std::string& strName, const char* pBytes,
                std::size_t nLength, std::unique_ptr<CAssembler>& pAssembler)
{
    return Assemble(target, SSource{strName, pBytes != nullptr ? pBytes : "", nLength}, &pAssembler);
}

int CheckRows(CTranslateTarget& target, const std::string& strName, const char* pBytes,
              std::size_t nLength, int nBase)
{
    CConverter converter;
    Begin(target);
    CActiveTranslation active(target);
    converter.OpenInputBuffer(pBytes != nullptr ? pBytes : "", nLength);
    // A base other than 16 leaves the converter's own setting alone and is reported as 2.
    if (nBase == 16)
        converter.SetBase(16);
    ReportMessage(0, "Converting %s from base %d...", strName.c_str(), nBase == 16 ? 16 : 2);
    target.m_nErrors = converter.Convert();
    // A negative result is a status, not a count, so it gets no closing line.
    if (target.m_nErrors >= 0)
        ReportMessage(0, "Convert complete - %d error(s)", target.m_nErrors);
    return target.m_nErrors;
}

// The input is opened first, but its failure does not end the command until the output has been
// dealt with. If both fail, the output's -2 and its path replace the input's -1.
int ConvertFile(CTranslateTarget& target, const std::string& strPath, int nBase)
{
    CConverter converter;
    Begin(target);
    CActiveTranslation active(target);
    const bool bInputOpen = converter.OpenInputFile(strPath);
    if (!bInputOpen)
        Fail(target, -1, strPath, converter.InputFailureReason());
    // The object file is checked even when the input could not be opened
    // (it must never be the input itself), and is then made empty.
    std::string strOutput = strPath;
    // "rows.bin" gives "rows.obj". An input already named "rows.obj" gives its own name, which is
    // why OpenOutputFile is passed the input path too.
    StripExtension(strOutput);
    strOutput += ".obj";
    if (!converter.OpenOutputFile(strOutput, strPath))
    {
        Fail(target, -2, converter.OutputFailure());
        return target.m_nErrors;
    }
    if (!bInputOpen)
    {
        // The -1 set above stands unless closing fails as well.
        if (!converter.CloseOutputFile())
            Fail(target, -2, converter.OutputFailure());
        return target.m_nErrors;
    }
    if (nBase == 16)
        converter.SetBase(16);
    ReportMessage(0, "Converting %s from base %d...", strPath.c_str(), nBase == 16 ? 16 : 2);
    const int nResult = converter.Convert();
    // The two statuses take their reason from the side that failed; other results are error
    // counts.
    if (nResult == -1)
        Fail(target, -1, strPath, converter.InputFailureReason());
    else if (nResult == -2)
        Fail(target, -2, converter.OutputFailure());
    else
    {
        target.m_nErrors = nResult;
        ReportMessage(0, "Convert complete - %d error(s)", target.m_nErrors);
    }
    return target.m_nErrors;
}
