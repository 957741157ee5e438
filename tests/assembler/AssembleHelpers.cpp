/*
 * Runs one source file through AssembleFile and copies the result, the messages and the bytes of
 * the five outputs into an SAssembly, so that tests can compare them after the folder is gone.
 * AssembleSource writes the text to a temporary folder and hands over to AssemblePath, which does
 * the work. Slot i of Outputs belongs to extension i of kOutputExtensions, and the lookups depend
 * on that pairing.
 */
#include "AssembleHelpers.h"

#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

const std::array<const char*, 5> kOutputExtensions = {".obj", ".bin", ".hex", ".sym", ".lst"};

CMessages SAssembly::Errors() const
{
    CMessages errors;
    for (const auto& message : Messages)
        if (message.first != 0)
            errors.push_back(message);
    return errors;
}

const SOutputFile& SAssembly::Output(const std::string& strExtension) const
{
    for (std::size_t i = 0; i < kOutputExtensions.size(); ++i)
        if (strExtension == kOutputExtensions[i])
            return Outputs[i];
    // The function must return a reference, so an unknown extension fails the test and falls back
    // to the first output.
    ADD_FAILURE() << "no output " << strExtension;
    return Outputs[0];
}

std::vector<unsigned> SAssembly::ObjectWords() const
{
    const std::string& strBytes = Output(".obj").strBytes;
    EXPECT_EQ(strBytes.size() % 2, 0u) << "object file of odd length";
    std::vector<unsigned> words;
    // The casts stop bytes above x7F from turning negative: xF0 and x25 give xF025. An odd last
    // byte is left out.
    for (std::size_t i = 0; i + 1 < strBytes.size(); i += 2)
        words.push_back((static_cast<unsigned char>(strBytes[i]) << 8) |
                        static_cast<unsigned char>(strBytes[i + 1]));
    return words;
}

std::vector<std::string> SAssembly::Lines(const std::string& strExtension) const
{
    const std::string& strBytes = Output(strExtension).strBytes;
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = strBytes.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        lines.push_back(strBytes.substr(nStart, nEnd - nStart));
    // Text after the last line feed is not returned as a line, so it is reported here.
    EXPECT_EQ(nStart, strBytes.size()) << strExtension << " does not end with a line feed";
    return lines;
}

SAssembly AssemblePath(const std::string& strPath)
{
    SAssembly assembly;
    CRecordingTarget target;
    assembly.nResult = AssembleFile(target, strPath);
    EXPECT_EQ(assembly.nResult, target.m_nErrors);
    assembly.Messages = target.m_Messages;

    std::string strBase = strPath;
    const std::size_t nDot = strBase.rfind('.');
    // A dot with a slash after it belongs to a folder: "my.dir/prog" stays whole, "a/prog.asm"
    // becomes "a/prog".
    if (nDot != std::string::npos && strBase.find('/', nDot) == std::string::npos)
        strBase.erase(nDot);
    for (std::size_t i = 0; i < kOutputExtensions.size(); ++i)
    {
        const std::string strOutput = strBase + kOutputExtensions[i];
        assembly.Outputs[i].bExists = FileExists(strOutput);
        assembly.Outputs[i].strBytes = ReadFileBytes(strOutput);
    }
    return assembly;
}

SAssembly AssembleSource(const std::string& strSource, const std::string& strName)
{
    // Must outlive the AssemblePath call, which reads the outputs from this folder.
    CTempDir folder;
    const std::string strPath = folder.File(strName);
    WriteFileBytes(strPath, strSource);
    return AssemblePath(strPath);
}

std::string ProgramAt3000(const std::string& strStatements)
{
    return "        .ORIG x3000\n" + strStatements + "\n        .END\n";
}
