/*
 * Turns a test's arguments into one shell command, runs the program under a time limit and hands
 * back its exit status and both output streams. The streams go to files in a temporary folder,
 * which are read after the command has ended. The other functions build the progress text a test
 * expects, or split and compare what was printed.
 */
#include "CliRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace
{
// Long enough for the largest inputs under the sanitizers; a process that
// blocks is stopped here instead of hanging the suite.
const char kTimeLimit[] = "60";
} // namespace

std::string Quote(const std::string& strText)
{
    std::string strQuoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : strText)
        strQuoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strQuoted + "'";
}

SCliRun RunCli(const std::string& strArguments, bool bUnprivileged)
{
    CTempDir capture;
    const std::string strOut = capture.File("stdout");
    const std::string strErr = capture.File("stderr");
    std::string strIgnored;
    SCliRun run;
    // Only root can change to another user, so any other user runs the program as itself. The
    // shell opens the capture files before setpriv drops the rights, so they can still be written.
    const std::string strAs =
        bUnprivileged && ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    run.nExit = RunCommand(std::string("timeout ") + kTimeLimit + " " + strAs + Quote(QUORVEL_CLI) + " " + strArguments +
                               " </dev/null >" + Quote(strOut) + " 2>" + Quote(strErr),
                           strIgnored);
    run.strOut = ReadFileBytes(strOut);
    run.strErr = ReadFileBytes(strErr);
    return run;
}

std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    // "a\n\nb\n" gives "a", "" and "b"; an empty text gives no lines.
    while (nStart < strText.size())
    {
        std::size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        lines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return lines;
}

std::string AssemblyStart(const std::string& strPath)
{
    return "Assembling " + strPath + "...\nStarting Pass 1...\n";
}

std::string CleanAssembly(const std::string& strPath)
{
    return AssemblyStart(strPath) + "Pass 1 - 0 error(s)\nStarting Pass 2...\nPass 2 - 0 error(s)\n";
}

std::string ConversionStart(const std::string& strPath, int nBase)
{
    return "Converting " + strPath + " from base " + std::to_string(nBase) + "...\n";
}

void ExpectSameText(const std::string& strActual, const std::string& strExpected)
{
    if (strActual == strExpected)
        return;
    const auto mismatch = std::mismatch(strActual.begin(), strActual.end(), strExpected.begin(), strExpected.end());
    const std::size_t nAt = static_cast<std::size_t>(mismatch.first - strActual.begin());
    // The search starts before the mismatch, so that a differing line feed counts as the end of
    // its line. For "ab\ncd" and "ab\ncX" nAt is 4, nFrom 3 and nLine 2.
    const std::size_t nLineStart = strExpected.rfind('\n', nAt == 0 ? 0 : nAt - 1);
    const std::size_t nFrom = nLineStart == std::string::npos || nAt == 0 ? 0 : nLineStart + 1;
    const std::size_t nLine = static_cast<std::size_t>(std::count(strExpected.begin(), strExpected.begin() + nFrom, '\n')) + 1;
    // nFrom suits both texts, as they are equal up to there. A last line without a line feed is
    // cut at 200 characters too.
    auto lineAt = [nFrom](const std::string& strText) {
        const std::size_t nEnd = strText.find('\n', nFrom);
        return nFrom >= strText.size() ? std::string("(end of text)")
                                       : strText.substr(nFrom, std::min<std::size_t>(nEnd - nFrom, 200));
    };
    ADD_FAILURE() << "texts differ at line " << nLine << " (sizes " << strActual.size() << " and "
                  << strExpected.size() << ")\n  actual:   " << testing::PrintToString(lineAt(strActual))
                  << "\n  expected: " << testing::PrintToString(lineAt(strExpected));
}
