/*
 * Tells from a path's extension what the file holds. FileKindOf lowers the extension before
 * comparing and HasStandardExtension takes it as written, so ".HEX" passes the first and not the
 * second.
 */
#include "FileKind.h"

#include "files/FilePath.h"

namespace
{
// The file name's extension with its dot, or "" when it has none.
std::string ExtensionOf(const std::string& strPath)
{
    const std::string strName = FileNameOf(strPath);
    const std::size_t nDot = strName.rfind('.');
    // The last dot decides: "prog.asm.bin" gives ".bin".
    return nDot == std::string::npos ? std::string() : strName.substr(nDot);
}

std::string Lower(std::string strText)
{
    // Changes ASCII letters only, whatever the locale, so bytes of UTF-8 sequences stay as they
    // are.
    for (char& c : strText)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return strText;
}
} // namespace

EFileKind FileKindOf(const std::string& strPath)
{
    const std::string strExtension = Lower(ExtensionOf(strPath));
    if (strExtension == ".bin")
        return EFileKind::rows2;
    if (strExtension == ".hex")
        return EFileKind::rows16;
    return EFileKind::source;
}

int RowBaseOf(EFileKind eKind)
{
    return eKind == EFileKind::rows2 ? 2 : eKind == EFileKind::rows16 ? 16 : 0;
}

bool HasStandardExtension(const std::string& strPath)
{
    const std::string strExtension = ExtensionOf(strPath);
    return strExtension == ".asm" || strExtension == ".bin" || strExtension == ".hex";
}
