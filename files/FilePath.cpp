/*
 * Splits, joins and normalises paths purely as strings, under one rule set for POSIX and one for
 * Windows. RootLength finds the leading part that is never split, and splitting, the test for
 * absolute paths and normalising all start from it. A macro then wraps the rules in the same free
 * functions three times: for the build platform, for POSIX and for Windows. The rule sets are
 * constants, so calls share no changing state.
 */
#include "FilePath.h"

#include <vector>

namespace
{
// One set of rules: which characters separate, how long a path's root is,
// and the separator a join puts in.
struct SPathRules
{
    bool bWindows;

    bool IsSeparator(char c) const { return c == '/' || (bWindows && c == '\\'); }
    char Separator() const { return bWindows ? '\\' : '/'; }

    // Counts the characters of the root, with its closing separator when there is one. The Windows
    // tests run from the most specific form to the least: "\\?\" also starts with two separators,
    // so it has to be tried before the server and share form.
    std::size_t RootLength(const std::string& strPath) const
    {
        if (!bWindows)
            return !strPath.empty() && strPath[0] == '/' ? 1 : 0;
        const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        const auto driveAt = [&](std::size_t n) {
            return strPath.size() > n + 1 && isLetter(strPath[n]) && strPath[n + 1] == ':';
        };
        // The end of the part after n that ends at the next separator, with it.
        const auto partEnd = [&](std::size_t n) {
            // Two calls in a row step over server and share: for "\\srv\share\f", partEnd(2) gives
            // 6 and partEnd(6) gives 12, the index of "f". With no further separator the result is
            // the path's length.
            while (n < strPath.size() && !IsSeparator(strPath[n]))
                ++n;
            return n < strPath.size() ? n + 1 : n;
        };
        if (strPath.compare(0, 4, "\\\\?\\") == 0 || strPath.compare(0, 4, "\\\\.\\") == 0)
        {
            if (strPath.compare(4, 4, "UNC\\") == 0)
                return partEnd(partEnd(8));
            // The drive sits behind the four-character prefix, so "\\?\C:\" has a root of 7 and
            // "\\?\C:" one of 6.
            if (driveAt(4))
                return strPath.size() > 6 && IsSeparator(strPath[6]) ? 7 : 6;
            return partEnd(4);
        }
        if (strPath.size() >= 2 && IsSeparator(strPath[0]) && IsSeparator(strPath[1]))
            return partEnd(partEnd(2));
        if (driveAt(0))
            return strPath.size() > 2 && IsSeparator(strPath[2]) ? 3 : 2;
        return !strPath.empty() && IsSeparator(strPath[0]) ? 1 : 0;
    }

    bool IsAbsolute(const std::string& strPath) const
    {
        const std::size_t nRoot = RootLength(strPath);
        if (!bWindows)
            return nRoot > 0;
        // "C:name" is relative to the drive's own working folder and "\name"
        // to the working drive: neither stands alone.
        return nRoot > 2 || (nRoot == 2 && strPath[1] != ':');
    }

    // Walks back from the end to the last separator but never into the root: "C:prog.asm" splits
    // at 2, and "\\srv\share", which is all root, has an empty name.
    std::size_t NameStart(const std::string& strPath) const
    {
        const std::size_t nRoot = RootLength(strPath);
        std::size_t n = strPath.size();
        while (n > nRoot && !IsSeparator(strPath[n - 1]))
            --n;
        return n;
    }

    std::string Join(const std::string& strFolder, const std::string& strName) const
    {
        if (strFolder.empty() || IsAbsolute(strName))
            return strName;
        // A bare drive takes no separator: "C:" and "x" give "C:x", still relative to that drive's
        // working folder, where "C:\x" would be another file.
        if (IsSeparator(strFolder.back()) || (bWindows && strFolder.back() == ':' && RootLength(strFolder) == strFolder.size()))
            return strFolder + strName;
        return strFolder + Separator() + strName;
    }

    // With working folder "C:\w\x", the path "..\b\.\c" is first joined to "C:\w\x\..\b\.\c"; ".."
    // then removes "x" and "." is dropped, leaving "C:\w\b\c". The result is absolute only if the
    // working folder is. A separator at the end survives only as part of the root.
    std::string Absolute(const std::string& strPath, const std::string& strWorking) const
    {
        std::string strFull = strPath;
        if (!IsAbsolute(strPath))
        {
            // A Windows path that is not absolute has a root of 0, 1 ("\") or 2 ("C:"). The | 0x20
            // below puts ASCII letters in lower case, so "c:x" matches the working folder "C:\w"
            // and becomes "C:\w\x".
            const std::size_t nRoot = RootLength(strPath);
            if (bWindows && nRoot == 1)
                // "\name": on the working folder's drive.
                strFull = strWorking.substr(0, RootLength(strWorking)) + strPath.substr(1);
            else if (bWindows && nRoot == 2)
                // "C:name": the working folder when it is on that drive,
                // else the drive's top.
                strFull = (strWorking.size() >= 2 && (strWorking[0] | 0x20) == (strPath[0] | 0x20) && strWorking[1] == ':'
                               ? Join(strWorking, strPath.substr(2))
                               : strPath.substr(0, 2) + Separator() + strPath.substr(2));
            else
                strFull = Join(strWorking, strPath);
        }
        // Measured again, because strFull may now begin with the working folder's root instead of
        // the path's own.
        const std::size_t nRoot = RootLength(strFull);
        std::string strRoot = strFull.substr(0, nRoot);
        if (bWindows)
            for (char& c : strRoot)
                if (c == '/')
                    c = '\\';
        std::vector<std::string> parts;
        std::size_t nAt = nRoot;
        // The bound includes the size itself: substr there gives an empty part, which is skipped,
        // and the step past nEnd then ends the loop.
        while (nAt <= strFull.size())
        {
            std::size_t nEnd = nAt;
            while (nEnd < strFull.size() && !IsSeparator(strFull[nEnd]))
                ++nEnd;
            const std::string strPart = strFull.substr(nAt, nEnd - nAt);
            if (strPart == "..")
            {
                // With no part left to remove, ".." is dropped, so a path cannot climb above its
                // root: "C:\..\a" gives "C:\a".
                if (!parts.empty())
                    parts.pop_back();
            }
            else if (!strPart.empty() && strPart != ".")
                parts.push_back(strPart);
            nAt = nEnd + 1;
        }
        std::string strResult = strRoot;
        // A root such as "\\srv\share" may lack its closing separator; without this the first part
        // would run into the share's name.
        if (!strResult.empty() && !IsSeparator(strResult.back()))
            strResult += Separator();
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            if (i > 0)
                strResult += Separator();
            strResult += parts[i];
        }
        return strResult;
    }
};

constexpr SPathRules kPosix{false};
constexpr SPathRules kWindows{true};
#ifdef _WIN32
constexpr const SPathRules& kNative = kWindows;
#else
constexpr const SPathRules& kNative = kPosix;
#endif
} // namespace

// Defines five functions in whatever namespace it is expanded in; RULES must name an SPathRules
// object. FileNameOf and FolderOf cut at the same index, so folder plus name always gives back the
// original path.
#define QUORVEL_PATH_FUNCTIONS(RULES)                                                              \
    std::string FileNameOf(const std::string& strPath)                                             \
    {                                                                                              \
        return strPath.substr(RULES.NameStart(strPath));                                           \
    }                                                                                              \
    std::string FolderOf(const std::string& strPath)                                               \
    {                                                                                              \
        return strPath.substr(0, RULES.NameStart(strPath));                                        \
    }                                                                                              \
    bool IsAbsolutePath(const std::string& strPath) { return RULES.IsAbsolute(strPath); }          \
    std::string JoinPath(const std::string& strFolder, const std::string& strName)                 \
    {                                                                                              \
        return RULES.Join(strFolder, strName);                                                     \
    }                                                                                              \
    std::string AbsolutePath(const std::string& strPath, const std::string& strWorkingFolder)      \
    {                                                                                              \
        return RULES.Absolute(strPath, strWorkingFolder);                                          \
    }

QUORVEL_PATH_FUNCTIONS(kNative)

namespace NPosixPath
{
QUORVEL_PATH_FUNCTIONS(kPosix)
} // namespace NPosixPath

namespace NWindowsPath
{
QUORVEL_PATH_FUNCTIONS(kWindows)
std::size_t RootLength(const std::string& strPath) { return kWindows.RootLength(strPath); }
} // namespace NWindowsPath
