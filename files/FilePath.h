#pragma once
// Paths as strings, split and joined as the system reads them: on POSIX
// only '/' separates; on Windows '\' and '/' both do, and a path may begin
// with a drive ("C:"), a server and share ("\\server\share\") or the long
// path prefix ("\\?\C:\", "\\?\UNC\server\share\"). Every part of the
// program that takes a path apart calls these; nothing above this folder
// looks for a separator itself.
//
// The functions without a namespace follow the platform the program was
// built for. Both rule sets are built everywhere, so that each can be
// tested on any machine.

#include <string>

// The last part of a path ("prog.asm" of "C:\work\prog.asm"); empty when
// the path ends with a separator.
std::string FileNameOf(const std::string& strPath);
// What comes before the last part, with its separator ("C:\work\"), or the
// drive alone ("C:" of "C:prog.asm"); empty for a bare name.
std::string FolderOf(const std::string& strPath);
// Whether the path names the same file from any working folder.
bool IsAbsolutePath(const std::string& strPath);
// The name within the folder; a name that is absolute stands alone.
std::string JoinPath(const std::string& strFolder, const std::string& strName);
// The path made absolute against the working folder given, with "." and
// ".." parts and doubled separators taken out (without looking at the
// disk, so that a link is not followed).
std::string AbsolutePath(const std::string& strPath, const std::string& strWorkingFolder);

namespace NPosixPath
{
std::string FileNameOf(const std::string& strPath);
std::string FolderOf(const std::string& strPath);
bool IsAbsolutePath(const std::string& strPath);
std::string JoinPath(const std::string& strFolder, const std::string& strName);
std::string AbsolutePath(const std::string& strPath, const std::string& strWorkingFolder);
} // namespace NPosixPath

namespace NWindowsPath
{
std::string FileNameOf(const std::string& strPath);
std::string FolderOf(const std::string& strPath);
bool IsAbsolutePath(const std::string& strPath);
std::string JoinPath(const std::string& strFolder, const std::string& strName);
std::string AbsolutePath(const std::string& strPath, const std::string& strWorkingFolder);
// The length of the part of the path that is not split: "C:\", "C:",
// "\\server\share\", "\\?\C:\", "\", or 0 for a relative path.
std::size_t RootLength(const std::string& strPath);
} // namespace NWindowsPath
