// Printer.exe add NAME: adds a printer NAME that prints to a file (the
// FILE: port) with Wine's PostScript driver, and makes it the default, so
// that the window's Print Setup has a printer of the system's own to show
// its dialog for; a fresh Wine prefix has none. The driver's PPD is the
// generic one Wine's spooler carries as a resource, written to the temp
// folder. Printer.exe delete NAME: removes that printer again, if there.
// Exits 0, or says what failed and exits 1.
//
// x86_64-w64-mingw32-gcc-posix -municode -static -o Printer.exe Printer.c -lwinspool

#include <windows.h>
#include <winspool.h>

#include <stdio.h>

static int Failed(const char* pszWhat)
{
    fprintf(stderr, "Printer: %s failed (error %lu)\n", pszWhat, GetLastError());
    return 1;
}

static int Delete(const wchar_t* pszName)
{
    HANDLE hPrinter = NULL;
    PRINTER_DEFAULTSW access = {NULL, NULL, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW((wchar_t*)pszName, &hPrinter, &access))
        return 0;
    const BOOL bDeleted = DeletePrinter(hPrinter);
    ClosePrinter(hPrinter);
    return bDeleted ? 0 : Failed("DeletePrinter");
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || (lstrcmpW(argv[1], L"add") != 0 && lstrcmpW(argv[1], L"delete") != 0))
    {
        fprintf(stderr, "usage: Printer add|delete NAME\n");
        return 1;
    }
    if (lstrcmpW(argv[1], L"delete") == 0)
        return Delete(argv[2]);
    HMODULE hSpooler = LoadLibraryW(L"winspool.drv");
    HRSRC hPpd = hSpooler ? FindResourceW(hSpooler, MAKEINTRESOURCEW(1), L"PPDFILE") : NULL;
    const void* pPpd = hPpd ? LockResource(LoadResource(hSpooler, hPpd)) : NULL;
    if (pPpd == NULL)
        return Failed("finding the spooler's generic PPD");
    WCHAR szPpd[MAX_PATH + 16];
    DWORD nFolder = GetTempPathW(MAX_PATH, szPpd);
    if (nFolder == 0 || nFolder > MAX_PATH)
        return Failed("GetTempPath");
    lstrcatW(szPpd, L"generic.ppd");
    HANDLE hFile = CreateFileW(szPpd, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return Failed("creating the PPD file");
    DWORD nSize = SizeofResource(hSpooler, hPpd), nWritten = 0;
    BOOL bWritten = WriteFile(hFile, pPpd, nSize, &nWritten, NULL) && nWritten == nSize;
    CloseHandle(hFile);
    if (!bWritten)
        return Failed("writing the PPD file");

    DRIVER_INFO_3W driver = {0};
    driver.cVersion = 3;
    driver.pName = L"Wine PostScript Driver";
    driver.pEnvironment = L"Windows x64";
    driver.pDriverPath = L"wineps.drv";
    driver.pDataFile = szPpd;
    driver.pConfigFile = L"wineps.drv";
    driver.pDefaultDataType = L"RAW";
    if (!AddPrinterDriverExW(NULL, 3, (BYTE*)&driver, APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
        return Failed("AddPrinterDriverEx");

    PRINTER_INFO_2W info = {0};
    info.pPrinterName = argv[2];
    info.pPortName = L"FILE:";
    info.pDriverName = driver.pName;
    info.pPrintProcessor = L"WinPrint";
    info.pDatatype = L"RAW";
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE hPrinter = AddPrinterW(NULL, 2, (BYTE*)&info);
    if (hPrinter == NULL)
        return Failed("AddPrinter");
    ClosePrinter(hPrinter);
    if (!SetDefaultPrinterW(argv[2]))
        return Failed("SetDefaultPrinter");
    return 0;
}
