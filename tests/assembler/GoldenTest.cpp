// Whole programs in tests/data/golden: NAME.asm beside the expected NAME.obj,
// .bin, .hex, .sym, .lst and NAME.messages (the command line's output). A
// missing expected file means that the output must not be written.

#include "AssembleHelpers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
const std::string kGolden = QUORVEL_GOLDEN;

std::vector<std::string> GoldenPrograms()
{
    std::vector<std::string> names;
    // Throws if the folder cannot be opened, so a wrong path does not pass as an empty list of
    // programs.
    for (const auto& entry : std::filesystem::directory_iterator(kGolden))
        if (entry.path().extension() == ".asm")
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the test order the same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

class Golden : public testing::TestWithParam<std::string>
{
protected:
    std::string Expected(const std::string& strExtension) const
    {
        return kGolden + "/" + GetParam() + strExtension;
    }
};

TEST_P(Golden, CommandLineWritesExactlyTheExpectedFiles)
{
    const std::string strName = GetParam();
    CTempDir folder;
    // Works on a copy, so that the outputs land in the temporary folder and not beside the
    // expected files.
    WriteFileBytes(folder.File(strName + ".asm"), ReadFileBytes(Expected(".asm")));

    std::string strOutput;
    // Changing into the folder first lets the command take a bare file name, so messages that name
    // the source do not depend on the temporary path. The program name is not quoted and must hold
    // no spaces or shell characters.
    const int nExit = RunCommand("cd '" + folder.Path() + "' && '" QUORVEL_CLI "' assemble " + strName + ".asm",
                                 strOutput);

    const std::string strMessages = ReadFileBytes(Expected(".messages"));
    ASSERT_FALSE(strMessages.empty()) << "missing " << Expected(".messages");
    EXPECT_EQ(strOutput, strMessages);
    // The expected exit code comes from the expected messages: one line that starts with "Line "
    // after a line feed means errors and code 1, otherwise it is 0.
    EXPECT_EQ(nExit, strMessages.find("\nLine ") == std::string::npos ? 0 : 1);

    for (const char* pszExtension : kOutputExtensions)
    {
        const std::string strActual = folder.File(strName + pszExtension);
        // The presence of the expected file decides which way the check goes, so adding or
        // deleting one changes what the test demands.
        if (FileExists(Expected(pszExtension)))
        {
            ASSERT_TRUE(FileExists(strActual)) << strName << pszExtension << " was not written";
            EXPECT_EQ(ReadFileBytes(strActual), ReadFileBytes(Expected(pszExtension)))
                << strName << pszExtension << " differs";
        }
        else
        {
            EXPECT_FALSE(FileExists(strActual)) << strName << pszExtension << " should not be written";
        }
    }
}

TEST_P(Golden, CarriageReturnLineFeedSourceGivesTheSameResult)
{
    const std::string strSource = ReadFileBytes(Expected(".asm"));
    // A carriage return already in the source would become "\r\r\n" below and no longer be a plain
    // change of line ends.
    ASSERT_EQ(strSource.find('\r'), std::string::npos);
    std::string strCrLf;
    for (char c : strSource)
        strCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    // Both runs use the default name prog.asm, so only their temporary folders differ.
    const SAssembly lf = AssembleSource(strSource);
    const SAssembly crlf = AssembleSource(strCrLf);
    EXPECT_EQ(crlf.nResult, lf.nResult);
    // The first message names the source path, which differs.
    ASSERT_FALSE(lf.Messages.empty());
    // Needed before std::equal, which takes the length from the first range and would read past
    // the end of a shorter second one.
    ASSERT_EQ(crlf.Messages.size(), lf.Messages.size());
    EXPECT_TRUE(std::equal(lf.Messages.begin() + 1, lf.Messages.end(), crlf.Messages.begin() + 1))
        << testing::PrintToString(crlf.Messages);
    for (std::size_t i = 0; i < kOutputExtensions.size(); ++i)
    {
        EXPECT_EQ(crlf.Outputs[i].bExists, lf.Outputs[i].bExists) << kOutputExtensions[i];
        EXPECT_EQ(crlf.Outputs[i].strBytes, lf.Outputs[i].strBytes) << kOutputExtensions[i];
    }
}

// The file stem becomes the test name, so it must consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, Golden, testing::ValuesIn(GoldenPrograms()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
} // namespace
