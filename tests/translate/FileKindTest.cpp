/*
 * Runs one table of paths through both FileKindOf and HasStandardExtension, since the two may
 * disagree on a name: "P.HEX" is rows of base 16, yet its extension is not standard.
 */
#include "translate/FileKind.h"

#include <gtest/gtest.h>

namespace
{
struct SKindCase
{
    // Ends the googletest name, so letters and digits only.
    const char* pszName;
    const char* pszPath;
    EFileKind eKind;
    bool bStandard;
};

// In "my.hex/prog" the path's last dot is in the folder and must not count; in "prog.asm.bin" the
// last extension wins.
const SKindCase kKindCases[] = {
    {"Source", "prog.asm", EFileKind::source, true},
    {"Binary", "/home/u/prog.bin", EFileKind::rows2, true},
    {"Hexadecimal", "prog.hex", EFileKind::rows16, true},
    {"UpperCaseHexIsRowsButNotStandard", "P.HEX", EFileKind::rows16, false},
    {"UpperCaseAsm", "prog.ASM", EFileKind::source, false},
    {"OtherExtension", "prog.txt", EFileKind::source, false},
    {"NoExtension", "prog", EFileKind::source, false},
    {"DotInTheFolderOnly", "my.hex/prog", EFileKind::source, false},
    {"DoubleExtension", "prog.asm.bin", EFileKind::rows2, true},
};

class KindCase : public testing::TestWithParam<SKindCase>
{
};

TEST_P(KindCase, ComesFromTheFileNamesExtension)
{
    EXPECT_EQ(FileKindOf(GetParam().pszPath), GetParam().eKind);
    EXPECT_EQ(HasStandardExtension(GetParam().pszPath), GetParam().bStandard);
}

INSTANTIATE_TEST_SUITE_P(, KindCase, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<SKindCase>& info) { return std::string(info.param.pszName); });
} // namespace
