// quorvel-cli: the editor's translate commands for scripts, graders and
// machines without a display. Messages are printed as the editor's message
// list shows them, one per line, in order.

#include "translate/MessageSink.h"
#include "translate/TranslateFlows.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const char kVersion[] = "quorvel-cli " QUORVEL_VERSION;

const char kUsage[] =
    "Usage: quorvel-cli COMMAND FILE...\n"
    "\n"
    "Commands:\n"
    "  assemble   assemble each .asm file into .obj, .bin, .hex, .sym and .lst\n"
    "  convert2   convert each file of rows of 16 binary digits into .obj\n"
    "  convert16  convert each file of rows of 4 hexadecimal digits into .obj\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Output files are written beside each source. Exit status: 0 when every\n"
    "file was translated without error, 1 when a source had errors, 2 when a\n"
    "file could not be read or an output not written, 64 for a usage error.\n";

enum EExitStatus
{
    EXIT_CLEAN = 0,
    EXIT_SOURCE_ERRORS = 1,
    EXIT_IO_FAILURE = 2,
    EXIT_USAGE = 64,
};

// Prints each message as it comes, so that a long run shows its progress
// and memory does not grow with the number of messages.
class CCommandLineTarget : public CTranslateTarget
{
protected:
    void AppendMessage(int, const std::string& strText) override
    {
        std::fwrite(strText.data(), 1, strText.size(), stdout);
        std::fputc('\n', stdout);
    }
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

int UsageError(const char* pszProblem, const char* pszArgument)
{
    std::fprintf(stderr, "quorvel-cli: %s", pszProblem);
    if (pszArgument != nullptr)
        std::fprintf(stderr, " '%s'", pszArgument);
    std::fprintf(stderr, "\nTry 'quorvel-cli --help' for more information.\n");
    return EXIT_USAGE;
}

int Run(const SCommand& command, int nFiles, char** ppszFiles)
{
    int nStatus = EXIT_CLEAN;
    for (int i = 0; i < nFiles; ++i)
    {
        CCommandLineTarget target;
        const std::string strPath = ppszFiles[i];
        const int nResult = command.nBase == 0 ? AssembleFile(target, strPath)
                                               : ConvertFile(target, strPath, command.nBase);
        if (nResult < 0)
        {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n",
                         nResult == -1 ? command.pszReadFailure : command.pszWriteFailure);
            nStatus = EXIT_IO_FAILURE;
        }
        else if (nResult > 0 && nStatus == EXIT_CLEAN)
        {
            nStatus = EXIT_SOURCE_ERRORS;
        }
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        nStatus = EXIT_IO_FAILURE;
    return nStatus;
}
} // namespace

int main(int argc, char** argv)
{
    // --help and --version win wherever they stand before "--".
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return EXIT_CLEAN;
        }
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::puts(kVersion);
            return EXIT_CLEAN;
        }
    }
    if (argc < 2)
        return UsageError("missing command", nullptr);
    const char* pszCommand = argv[1];
    for (const SCommand& command : kCommands)
    {
        if (std::strcmp(pszCommand, command.pszName) != 0)
            continue;
        int nFirst = 2;
        // "--" ends the options, so that a file may be called -x.
        if (nFirst < argc && std::strcmp(argv[nFirst], "--") == 0)
            ++nFirst;
        else
            for (int i = nFirst; i < argc; ++i)
                if (argv[i][0] == '-' && argv[i][1] != '\0')
                    return UsageError("unknown option", argv[i]);
        if (nFirst >= argc)
            return UsageError("missing file operand after", pszCommand);
        return Run(command, argc - nFirst, argv + nFirst);
    }
    return UsageError("unknown command", pszCommand);
}
