// The Windows implementation of StateFolder.h: quorvel\SUB\ under the
// user's local application data folder (%LOCALAPPDATA%, which is the
// user's alone already, so nothing is set on the folders made). Paths are
// UTF-8, as everywhere in the program, with backslashes.

#include "StateFolder.h"

#include "sink/WidePath.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace
{
// The local application data folder without a trailing separator; empty
// when the system does not say.
QByteArray LocalAppData()
{
    std::string folder;
    PWSTR pszFolder = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &pszFolder)))
        folder = Utf8FromWide(pszFolder);
    CoTaskMemFree(pszFolder);
    if (folder.empty())
    {
        if (const wchar_t* pszVariable = _wgetenv(L"LOCALAPPDATA"))
            folder = Utf8FromWide(pszVariable);
    }
    QByteArray path = QByteArray::fromStdString(folder);
    while (path.size() > 3 && (path.endsWith('\\') || path.endsWith('/')))
        path.chop(1);
    return path;
}

bool IsFolder(const QByteArray& path)
{
    const DWORD nAttributes = GetFileAttributesW(WidePath(path.toStdString()).c_str());
    return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeFolder(const QByteArray& path)
{
    return CreateDirectoryW(WidePath(path.toStdString()).c_str(), nullptr) || IsFolder(path);
}
} // namespace

QByteArray StateFolder(const char* pszSub)
{
    const QByteArray base = LocalAppData();
    if (base.isEmpty() || !IsFolder(base))
        return QByteArray();
    for (const QByteArray& step : {base + "\\quorvel", base + "\\quorvel\\" + pszSub})
    {
        if (!MakeFolder(step))
            return QByteArray();
    }
    return base + "\\quorvel\\" + pszSub + '\\';
}

QByteArray ExistingStateFolder(const char* pszSub)
{
    const QByteArray base = LocalAppData();
    if (base.isEmpty())
        return QByteArray();
    const QByteArray path = base + "\\quorvel\\" + pszSub;
    return IsFolder(path) ? path + '\\' : QByteArray();
}
