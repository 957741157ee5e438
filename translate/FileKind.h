#pragma once
// What a file holds, as its name says: the one place that decides it, for
// the window's colouring and live check and for the language server.

#include <string>

enum class EFileKind
{
    source, // assembly language
    rows2,  // rows of 16 binary digits (.bin)
    rows16, // rows of 4 hexadecimal digits (.hex)
};

// ".bin" and ".hex" in any case (Windows names ignore case) are rows;
// anything else is assembly source. Only the file name's own last dot
// counts, not one in a folder's name.
EFileKind FileKindOf(const std::string& strPath);

// The digits' base of rows of that kind: 2 or 16; 0 for source.
int RowBaseOf(EFileKind eKind);

// Whether the name ends with one of the standard extensions exactly as
// they are written (".asm", ".bin", ".hex"): Save As warns otherwise.
bool HasStandardExtension(const std::string& strPath);
