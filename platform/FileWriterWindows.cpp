// A stand-in Windows implementation of FileWriter.h, until the file layer
// has its Windows side: the bytes go into a temporary file beside the
// target, are flushed, and replace it with MoveFileExW; a failure removes
// the temporary file and leaves the target as it was. No in-place write:
// a target that cannot be replaced is a failure.

#include "FileWriter.h"

#include "NativeFile.h"
#include "Signals.h"
#include "sink/WidePath.h"

#include <cerrno>
#include <optional>

#include <windows.h>

int ErrnoOf(DWORD nCode);

namespace
{
// Writes the parts into a new temporary file beside the target and renames
// it over the target; 0, or the errno value of the failure (and bCreate
// when it failed before anything was written).
int WriteReplacing(const QByteArray& nativePath, const QList<QByteArray>& parts, bool bFlush, bool& bCreate)
{
    bCreate = true;
    std::wstring temporary;
    HANDLE hFile = INVALID_HANDLE_VALUE;
    for (unsigned nTry = 0; nTry < 100 && hFile == INVALID_HANDLE_VALUE; ++nTry)
    {
        const QByteArray name =
            nativePath + ".quorvel-" + QByteArray::number(quint64(GetCurrentProcessId())) + '-' + QByteArray::number(nTry);
        temporary = WidePath(name.toStdString());
        hFile = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return ErrnoOf(GetLastError());
    }
    if (hFile == INVALID_HANDLE_VALUE)
        return EEXIST;
    bCreate = false;
    DWORD nCode = 0;
    for (const QByteArray& part : parts)
    {
        for (qsizetype nAt = 0; nAt < part.size() && nCode == 0;)
        {
            DWORD nWritten = 0;
            const DWORD nAsk = static_cast<DWORD>(qMin<qsizetype>(part.size() - nAt, 1 << 30));
            if (!WriteFile(hFile, part.constData() + nAt, nAsk, &nWritten, nullptr))
                nCode = GetLastError();
            nAt += nWritten;
        }
    }
    if (nCode == 0 && bFlush && !FlushFileBuffers(hFile))
        nCode = GetLastError();
    CloseHandle(hFile);
    if (nCode == 0 && !MoveFileExW(temporary.c_str(), WidePath(nativePath.toStdString()).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        nCode = GetLastError();
    if (nCode != 0)
    {
        DeleteFileW(temporary.c_str());
        return ErrnoOf(nCode);
    }
    return 0;
}
} // namespace

EWriteFailure WriteFileWhole(const QByteArray& nativePath, const QByteArray& bytes, QString& strReason)
{
    int nError = 0;
    const std::optional<SNativeFileInfo> info = NativeFileInfo(nativePath, nError);
    if (info && info->eKind != ENativeKind::regular)
    {
        strReason = info->eKind == ENativeKind::folder ? SystemReason(EISDIR) : SpecialKindReason(*info);
        return EWriteFailure::create;
    }
    if (info && !MayWriteFile(nativePath, nError))
    {
        strReason = SystemReason(nError);
        return EWriteFailure::create;
    }
    const CHeldEndSignals held;
    bool bCreate = false;
    nError = WriteReplacing(nativePath, {bytes}, true, bCreate);
    if (nError == 0)
        return EWriteFailure::none;
    strReason = SystemReason(nError);
    return bCreate ? EWriteFailure::create : EWriteFailure::write;
}

EWriteFailure WriteFileWhole(const QString& strPath, const QByteArray& bytes, QString& strReason)
{
    // Paths travel as UTF-8 on Windows.
    return WriteFileWhole(strPath.toUtf8(), bytes, strReason);
}

bool WritePrivateFile(const QByteArray& nativePath, const QList<QByteArray>& parts, int& nError)
{
    bool bCreate = false;
    nError = WriteReplacing(nativePath, parts, false, bCreate);
    return nError == 0;
}
