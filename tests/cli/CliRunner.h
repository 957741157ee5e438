#pragma once
// Runs the built quorvel-cli in a shell, with a time limit, and keeps what
// it wrote to standard output and standard error.

#include <string>
#include <vector>

struct SCliRun
{
    // The exit status; 124 when the time limit ran out, 128 and more when a
    // signal ended the process (as the timeout command reports them).
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// strArguments is put on the shell command line as it is: quote each path
// with Quote(). bUnprivileged runs the program as the user nobody when the
// tests run as root, so that file permissions hold for it.
SCliRun RunCli(const std::string& strArguments, bool bUnprivileged = false);

// The text as one single-quoted shell word.
std::string Quote(const std::string& strText);

// Splits at line feeds; a final line feed ends the last line.
std::vector<std::string> SplitLines(const std::string& strText);

// The progress lines of an assembly: the two that open it, and all five of
// a clean one.
std::string AssemblyStart(const std::string& strPath);
std::string CleanAssembly(const std::string& strPath);
std::string ConversionStart(const std::string& strPath, int nBase);

// Compares two possibly large texts and, when they differ, reports the first
// line that differs rather than both texts.
void ExpectSameText(const std::string& strActual, const std::string& strExpected);
