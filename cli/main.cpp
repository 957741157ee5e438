// quorvel-cli: the editor's translate commands for scripts, graders and
// machines without a display. Messages are printed as the editor's message
// list shows them, one per line, in order, unless an option asks for the
// form compilers use or for errors only.

#include "assembler/OutputFile.h"
#include "lsp/Server.h"
#include "cli/WindowsArguments.h"
#include "sink/MessageSink.h"
#include "translate/TranslateFlows.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
const char kVersion[] = "quorvel-cli " QUORVEL_VERSION;

const char kUsage[] =
    "Usage: quorvel-cli [OPTION]... COMMAND [OPTION]... FILE...\n"
    "       quorvel-cli lsp [--stdio]\n"
    "\n"
    "Commands:\n"
    "  assemble   assemble each .asm file into .obj, .bin, .hex, .sym and .lst\n"
    "  convert2   convert each file of rows of 16 binary digits into .obj\n"
    "  convert16  convert each file of rows of 4 hexadecimal digits into .obj\n"
    "  lsp        serve the Language Server Protocol on standard input and\n"
    "             output, for editors (--stdio is accepted; it is the only way)\n"
    "\n"
    "Options:\n"
    "  --diagnostics=FORMAT  print each error as FORMAT says:\n"
    "                          default  Line N: MESSAGE, as the editor lists it\n"
    "                          gnu      FILE:N: error: MESSAGE\n"
    "  --quiet               print the errors only, no progress lines\n"
    "  --stdio               accepted with lsp, which always uses standard I/O\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Options may stand before or after the command; \"--\" ends them, so that\n"
    "a file may be called -x.\n"
    "\n"
    "Output files are written beside each source. Exit status: 0 when every\n"
    "file was translated without error, 1 when a source had errors, 2 when a\n"
    "file could not be read or an output not written, 64 for a usage error.\n"
    "lsp ends with 0 after the client's shutdown request, else 1.\n";

enum EExitStatus
{
    EXIT_CLEAN = 0,
    EXIT_SOURCE_ERRORS = 1,
    EXIT_IO_FAILURE = 2,
    EXIT_USAGE = 64,
};

struct SCommand
{
    const char* pszName;
    int nBase;                // 0 for assemble
    const char* pszReadFailure;
    const char* pszWriteFailure;
};

const SCommand kCommands[] = {
    {"assemble", 0, "Unexpected error reading input file", "Unexpected error writing output file"},
    {"convert2", 2, "Unable to open file for reading", "Unable to open file for writing"},
    {"convert16", 16, "Unable to open file for reading", "Unable to open file for writing"},
};

// The values of --diagnostics. The first row is the form used without it.
struct SDiagnostics
{
    const char* pszName;
    // Whether errors and failures start with the file's path, as compilers
    // write them ("FILE:LINE: error: ..."), for editors, make and graders.
    bool bNamesFile;
};

const SDiagnostics kDiagnostics[] = {
    {"default", false},
    {"gnu", true},
};

struct SOptions
{
    const SDiagnostics* pDiagnostics = &kDiagnostics[0];
    bool bQuiet = false;
};

// Prints each message as it comes, so that a long run shows its progress
// and memory does not grow with the number of messages.
class CCommandLineTarget : public CTranslateTarget
{
public:
    // strPath is the file as given on the command line.
    CCommandLineTarget(const SOptions& options, const std::string& strPath)
        : m_options(options), m_strPath(strPath)
    {
    }

    // Writes that the file could not be read or an output not written, on
    // standard error after everything printed so far, and on the next line
    // which file it was and why.
    void ReportFailure(const char* pszFailure) const
    {
        std::fflush(stdout);
        if (m_options.pDiagnostics->bNamesFile)
            std::fprintf(stderr, "%s: error: ", m_strPath.c_str());
        std::fprintf(stderr, "%s\n", pszFailure);
        if (!m_strFailedPath.empty() || !m_strFailureReason.empty())
        {
            std::fwrite(m_strFailedPath.data(), 1, m_strFailedPath.size(), stderr);
            std::fprintf(stderr, ": %s\n", m_strFailureReason.c_str());
        }
    }

protected:
    void AppendMessageParts(const SMessage& message) override
    {
        if (message.nLine == 0)
        {
            if (!m_options.bQuiet)
                WriteLine(message.strText);
            return;
        }
        if (!m_options.pDiagnostics->bNamesFile)
        {
            WriteLine(ListText(message));
            return;
        }
        std::fprintf(stdout, "%s:%d: error: ", m_strPath.c_str(), message.nLine);
        WriteLine(message.strText);
    }

private:
    // Messages may hold any byte, NUL included, so they are written whole
    // rather than as C strings.
    static void WriteLine(const std::string& strText)
    {
        std::fwrite(strText.data(), 1, strText.size(), stdout);
        std::fputc('\n', stdout);
    }

    const SOptions m_options;
    const std::string m_strPath;
};

// Whether everything printed on standard output reached it. If not (a
// closed descriptor, a full disk), says so on standard error: a grader that
// captures the output must not take a cut-short one for the whole.
bool StandardOutputWritten()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const int nError = errno;
    std::fprintf(stderr, "quorvel-cli: standard output: %s\n",
                 nError != 0 ? std::strerror(nError) : "not written");
    return false;
}

int UsageError(const char* pszProblem, const char* pszArgument)
{
    std::fprintf(stderr, "quorvel-cli: %s", pszProblem);
    if (pszArgument != nullptr)
        std::fprintf(stderr, " '%s'", pszArgument);
    std::fprintf(stderr, "\nTry 'quorvel-cli --help' for more information.\n");
    return EXIT_USAGE;
}

// Each returns null when the value is taken, or the usage problem.
const char* SetQuiet(SOptions& options, const char*)
{
    options.bQuiet = true;
    return nullptr;
}

// Editors start every language server with --stdio.
const char* SetStdio(SOptions&, const char*)
{
    return nullptr;
}

const char* SetDiagnostics(SOptions& options, const char* pszValue)
{
    for (const SDiagnostics& diagnostics : kDiagnostics)
        if (std::strcmp(pszValue, diagnostics.pszName) == 0)
        {
            options.pDiagnostics = &diagnostics;
            return nullptr;
        }
    return "unknown diagnostics format";
}

// The options that shape the output; --help and --version are looked for
// before these, wherever they stand.
struct SOption
{
    const char* pszName;
    bool bTakesValue;         // given as NAME=VALUE
    const char* (*pfnSet)(SOptions& options, const char* pszValue);
};

const SOption kOptions[] = {
    {"--diagnostics", true, SetDiagnostics},
    {"--quiet", false, SetQuiet},
    {"--stdio", false, SetStdio},
};

int ApplyOption(SOptions& options, const char* pszArgument)
{
    for (const SOption& option : kOptions)
    {
        const std::size_t nName = std::strlen(option.pszName);
        if (std::strncmp(pszArgument, option.pszName, nName) != 0)
            continue;
        const char* pszRest = pszArgument + nName;
        if (*pszRest != '\0' && *pszRest != '=')
            continue;
        if (*pszRest == '\0' && option.bTakesValue)
            return UsageError("missing value for option", pszArgument);
        if (*pszRest == '=' && !option.bTakesValue)
            return UsageError("option takes no value", pszArgument);
        const char* pszProblem = option.pfnSet(options, *pszRest == '=' ? pszRest + 1 : nullptr);
        return pszProblem == nullptr ? EXIT_CLEAN : UsageError(pszProblem, pszRest + 1);
    }
    return UsageError("unknown option", pszArgument);
}

struct SCommandLine
{
    const SCommand* pCommand = nullptr;
    bool bLanguageServer = false;
    SOptions options;
    std::vector<const char*> files;
};

// Sorts the arguments after the program name into options, the command
// (the first operand) and its files; returns EXIT_CLEAN or a usage error.
int ParseCommandLine(int argc, char** argv, SCommandLine& commandLine)
{
    std::vector<const char*> operands;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const char* pszArgument = argv[i];
        if (!bOptionsEnded && std::strcmp(pszArgument, "--") == 0)
            bOptionsEnded = true;
        // A lone "-" is an operand, as it is for most tools.
        else if (!bOptionsEnded && pszArgument[0] == '-' && pszArgument[1] != '\0')
        {
            if (const int nStatus = ApplyOption(commandLine.options, pszArgument))
                return nStatus;
        }
        else
            operands.push_back(pszArgument);
    }
    if (operands.empty())
        return UsageError("missing command", nullptr);
    if (std::strcmp(operands[0], "lsp") == 0)
    {
        if (operands.size() > 1)
            return UsageError("unexpected operand after lsp:", operands[1]);
        commandLine.bLanguageServer = true;
        return EXIT_CLEAN;
    }
    for (const SCommand& command : kCommands)
        if (std::strcmp(operands[0], command.pszName) == 0)
            commandLine.pCommand = &command;
    if (commandLine.pCommand == nullptr)
        return UsageError("unknown command", operands[0]);
    if (operands.size() < 2)
        return UsageError("missing file operand after", operands[0]);
    commandLine.files.assign(operands.begin() + 1, operands.end());
    return EXIT_CLEAN;
}

int Run(const SCommandLine& commandLine)
{
    const SCommand& command = *commandLine.pCommand;
    // Each folder is looked at once for left-over temporary files, however
    // many sources it holds.
    CFolderListings listings;
    int nStatus = EXIT_CLEAN;
    for (const char* pszFile : commandLine.files)
    {
        const std::string strPath = pszFile;
        CCommandLineTarget target(commandLine.options, strPath);
        const int nResult = command.nBase == 0 ? AssembleFile(target, strPath)
                                               : ConvertFile(target, strPath, command.nBase);
        if (nResult < 0)
        {
            target.ReportFailure(nResult == -1 ? command.pszReadFailure : command.pszWriteFailure);
            nStatus = EXIT_IO_FAILURE;
        }
        else if (nResult > 0 && nStatus == EXIT_CLEAN)
        {
            nStatus = EXIT_SOURCE_ERRORS;
        }
    }
    if (!StandardOutputWritten())
        nStatus = EXIT_IO_FAILURE;
    return nStatus;
}

#ifndef _WIN32
// Puts /dev/null in the place of any of standard input, output and error
// that the program was started without, so that no source or output file
// takes the number and receives what is meant for the terminal. Output
// and error are opened for reading only: writing to them still fails, as
// it did on the closed descriptor, and that failure is reported.
void OpenClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int nNull = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        if (nNull >= 0 && nNull != fd)
        {
            ::dup2(nNull, fd);
            ::close(nNull);
        }
    }
}

// A stop asked for by a signal removes the temporary files of the outputs
// being written, then ends the program as the signal would have.
void RemoveTemporariesAndStop(int nSignal)
{
    RemoveTemporaryOutputs();
    std::signal(nSignal, SIG_DFL);
    std::raise(nSignal);
}

void HandleSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTemporariesAndStop;
    sigemptyset(&action.sa_mask);
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    {
        // A signal ignored by whoever started the program stays ignored.
        struct sigaction previous;
        if (::sigaction(nSignal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(nSignal, &action, nullptr);
    }
    // Past a file-size limit a write fails (EFBIG) like any other, instead
    // of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
}
#endif
} // namespace

int main(int argc, char** argv)
{
#ifndef _WIN32
    OpenClosedStandardDescriptors();
#endif
    TakeArgumentsAsUtf8(argc, argv);
    // --help and --version win wherever they stand before "--".
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || IsHelpSwitch(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return StandardOutputWritten() ? EXIT_CLEAN : EXIT_IO_FAILURE;
        }
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::puts(kVersion);
            return StandardOutputWritten() ? EXIT_CLEAN : EXIT_IO_FAILURE;
        }
    }
    SCommandLine commandLine;
    if (const int nStatus = ParseCommandLine(argc, argv, commandLine))
        return nStatus;
    if (commandLine.bLanguageServer)
    {
#ifndef _WIN32
        // A client that went away is noticed when its end of the input
        // closes; writes to it fail meanwhile.
        std::signal(SIGPIPE, SIG_IGN);
#endif
        return RunLanguageServer(QUORVEL_VERSION);
    }
#ifndef _WIN32
    HandleSignals();
#endif
    return Run(commandLine);
}
