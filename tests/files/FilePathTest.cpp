/*
 * Checks how paths are split, joined and made absolute under POSIX and Windows rules. Both sets of
 * rules are called by namespace, so one build tests them side by side. A table drives the split
 * and join checks, each row being taken apart and put together again. The two tests after it give
 * AbsolutePath a path and a working folder as plain text.
 */
#include "files/FilePath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct SPathCase
{
    const char* pszName;
    bool bWindows;
    const char* pszPath;
    // Keeps its closing separator, so folder and file name placed end to end give the path back.
    // It is empty for a bare name.
    const char* pszFolder;
    const char* pszFileName;
    bool bAbsolute;
};

const SPathCase kPathCases[] = {
    {"PosixAbsolute", false, "/home/u/prog.asm", "/home/u/", "prog.asm", true},
    {"PosixBareName", false, "prog.asm", "", "prog.asm", false},
    {"PosixBackslashIsAName", false, "a\\b.asm", "", "a\\b.asm", false},
    {"PosixRoot", false, "/prog.asm", "/", "prog.asm", true},
    {"WindowsDrive", true, "C:\\work\\prog.asm", "C:\\work\\", "prog.asm", true},
    {"WindowsForwardSlashes", true, "C:/work/prog.asm", "C:/work/", "prog.asm", true},
    {"WindowsMixedSeparators", true, "C:\\work/sub\\prog.asm", "C:\\work/sub\\", "prog.asm", true},
    {"WindowsDriveRelative", true, "C:prog.asm", "C:", "prog.asm", false},
    {"WindowsRootedWithoutDrive", true, "\\work\\prog.asm", "\\work\\", "prog.asm", false},
    {"WindowsUnc", true, "\\\\server\\share\\dir\\prog.asm", "\\\\server\\share\\dir\\", "prog.asm", true},
    {"WindowsUncShareTop", true, "\\\\server\\share\\prog.asm", "\\\\server\\share\\", "prog.asm", true},
    {"WindowsLongPath", true, "\\\\?\\C:\\work\\prog.asm", "\\\\?\\C:\\work\\", "prog.asm", true},
    {"WindowsLongUnc", true, "\\\\?\\UNC\\server\\share\\prog.asm", "\\\\?\\UNC\\server\\share\\", "prog.asm", true},
    {"WindowsDottedFolder", true, "C:\\my.dir\\prog", "C:\\my.dir\\", "prog", true},
};

class PathCase : public testing::TestWithParam<SPathCase>
{
};

TEST_P(PathCase, SplitsAsTheSystemReadsIt)
{
    const SPathCase& c = GetParam();
    if (c.bWindows)
    {
        EXPECT_EQ(NWindowsPath::FolderOf(c.pszPath), c.pszFolder);
        EXPECT_EQ(NWindowsPath::FileNameOf(c.pszPath), c.pszFileName);
        EXPECT_EQ(NWindowsPath::IsAbsolutePath(c.pszPath), c.bAbsolute);
        // Joining must not always add a separator: "C:" and "prog.asm" have to give "C:prog.asm",
        // since "C:\prog.asm" may be another file.
        EXPECT_EQ(NWindowsPath::JoinPath(c.pszFolder, c.pszFileName), c.pszPath);
    }
    else
    {
        EXPECT_EQ(NPosixPath::FolderOf(c.pszPath), c.pszFolder);
        EXPECT_EQ(NPosixPath::FileNameOf(c.pszPath), c.pszFileName);
        EXPECT_EQ(NPosixPath::IsAbsolutePath(c.pszPath), c.bAbsolute);
        EXPECT_EQ(NPosixPath::JoinPath(c.pszFolder, c.pszFileName), c.pszPath);
    }
}

INSTANTIATE_TEST_SUITE_P(, PathCase, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<SPathCase>& info) { return std::string(info.param.pszName); });

TEST(AbsolutePath, PosixTakesOutDotsAgainstTheWorkingFolder)
{
    EXPECT_EQ(NPosixPath::AbsolutePath("sub/../prog.asm", "/home/u"), "/home/u/prog.asm");
    EXPECT_EQ(NPosixPath::AbsolutePath("/a//b/./c", "/x"), "/a/b/c");
    // Four steps up from a folder one level deep stop at the root.
    EXPECT_EQ(NPosixPath::AbsolutePath("../../../..", "/a"), "/");
}

TEST(AbsolutePath, WindowsKeepsDrivesSharesAndLongPrefixes)
{
    EXPECT_EQ(NWindowsPath::AbsolutePath("sub\\..\\prog.asm", "C:\\work"), "C:\\work\\prog.asm");
    // An absolute path ignores the working folder, and its forward slashes come out as
    // backslashes.
    EXPECT_EQ(NWindowsPath::AbsolutePath("C:/work/./a/../prog.asm", "D:\\"), "C:\\work\\prog.asm");
    // A path with a root but no drive takes the drive of the working folder.
    EXPECT_EQ(NWindowsPath::AbsolutePath("\\prog.asm", "D:\\work"), "D:\\prog.asm");
    EXPECT_EQ(NWindowsPath::AbsolutePath("C:prog.asm", "C:\\work"), "C:\\work\\prog.asm");
    // The working folder is on another drive, so it can't help and the path starts at the root of
    // E:.
    EXPECT_EQ(NWindowsPath::AbsolutePath("E:prog.asm", "C:\\work"), "E:\\prog.asm");
    // The first step up removes dir; the second stops because server and share together act as the
    // root.
    EXPECT_EQ(NWindowsPath::AbsolutePath("..\\..\\prog.asm", "\\\\server\\share\\dir"), "\\\\server\\share\\prog.asm");
    EXPECT_EQ(NWindowsPath::AbsolutePath("\\\\?\\C:\\work\\prog.asm", "D:\\"), "\\\\?\\C:\\work\\prog.asm");
}
} // namespace
