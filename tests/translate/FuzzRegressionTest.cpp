// Every input a fuzz target once failed on, kept under data/fuzz/regressions
// by target, runs through the flow that target drives. Each was a file that
// reads and writes cleanly, so the flow must end with a count, not a status.

#include "support/TestSupport.h"
#include "translate/TranslateFlows.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace
{
const std::string kRegressions = std::string(QUORVEL_TEST_DATA) + "/fuzz/regressions";

std::vector<std::string> FilesIn(const std::string& strFolder)
{
    std::vector<std::string> files;
    if (DIR* pDir = ::opendir(strFolder.c_str()))
    {
        while (const dirent* pEntry = ::readdir(pDir))
            if (pEntry->d_name[0] != '.')
                files.push_back(strFolder + "/" + pEntry->d_name);
        ::closedir(pDir);
    }
    return files;
}

TEST(FuzzRegressions, AssemblyInputsEndWithAnErrorCount)
{
    for (const char* pszTarget : {"fuzz_assemble", "fuzz_scanner"})
    {
        for (const std::string& strInput : FilesIn(kRegressions + "/" + pszTarget))
        {
            CTempDir folder;
            const std::string strSource = folder.File("finding.asm");
            WriteFileBytes(strSource, ReadFileBytes(strInput));
            CRecordingTarget target;
            EXPECT_GE(AssembleFile(target, strSource), 0) << strInput;
        }
    }
}

TEST(FuzzRegressions, RowInputsEndWithAnErrorCount)
{
    // The fuzz target takes the base from the first byte: even 2, odd 16.
    for (const std::string& strInput : FilesIn(kRegressions + "/fuzz_convert"))
    {
        const std::string strBytes = ReadFileBytes(strInput);
        if (strBytes.empty())
            continue;
        CTempDir folder;
        const std::string strSource = folder.File("finding.txt");
        WriteFileBytes(strSource, strBytes.substr(1));
        CRecordingTarget target;
        const int nBase = static_cast<unsigned char>(strBytes[0]) % 2 == 0 ? 2 : 16;
        EXPECT_GE(ConvertFile(target, strSource, nBase), 0) << strInput;
    }
}
} // namespace
