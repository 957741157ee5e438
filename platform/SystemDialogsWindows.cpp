// SystemDialogs.h on Windows: GetOpenFileNameW and GetSaveFileNameW, the
// Explorer-style dialogs, which leave the current folder as it was and
// keep nothing of the program's.

#include "SystemDialogs.h"

#include <QDir>
#include <QWidget>

#include <string>
#include <vector>

#include <windows.h>
#include <commdlg.h>

bool SystemFileDialog(QWidget* pOwner, const SFileDialog& dialog, std::optional<QString>& chosen)
{
    // "Text\0*.asm;*.bin\0...\0": each filter's text (which names its
    // patterns), then its patterns; the list ends with an empty one.
    std::wstring filters;
    for (const SFileFilter& filter : dialog.filters)
    {
        filters += filter.strText.toStdWString();
        filters += L'\0';
        filters += filter.patterns.join(QLatin1Char(';')).toStdWString();
        filters += L'\0';
    }
    filters += L'\0';
    const std::wstring strTitle = dialog.strTitle.toStdWString();
    const std::wstring strFolder = QDir::toNativeSeparators(dialog.strFolder).toStdWString();
    // Room for a long path.
    std::vector<wchar_t> file(32768, L'\0');

    OPENFILENAMEW info = {};
    info.lStructSize = sizeof info;
    info.hwndOwner = pOwner ? reinterpret_cast<HWND>(pOwner->window()->winId()) : nullptr;
    info.lpstrFilter = filters.c_str();
    info.nFilterIndex = 1;
    info.lpstrFile = file.data();
    info.nMaxFile = static_cast<DWORD>(file.size());
    info.lpstrInitialDir = strFolder.empty() ? nullptr : strFolder.c_str();
    info.lpstrTitle = strTitle.c_str();
    info.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_DONTADDTORECENT;
    if (dialog.bSave)
        info.Flags |= OFN_PATHMUSTEXIST;
    else
        info.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    const BOOL bChosen = dialog.bSave ? GetSaveFileNameW(&info) : GetOpenFileNameW(&info);
    if (bChosen)
        chosen = QDir::fromNativeSeparators(QString::fromWCharArray(file.data()));
    else
        chosen.reset();
    return true;
}
