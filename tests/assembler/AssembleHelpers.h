#pragma once
// Assembles a source text in a temporary folder through the Assemble flow and
// keeps what came out: the result, the messages and the five output files.

#include <array>
#include <string>
#include <utility>
#include <vector>

using CMessages = std::vector<std::pair<int, std::string>>;

// The five outputs in the order the tests name them.
extern const std::array<const char*, 5> kOutputExtensions;

struct SOutputFile
{
    bool bExists = false;
    std::string strBytes;
};

struct SAssembly
{
    int nResult = 0;
    CMessages Messages;
    std::array<SOutputFile, 5> Outputs;

    // The messages that belong to a line.
    CMessages Errors() const;
    const SOutputFile& Output(const std::string& strExtension) const;
    // The object file as 16-bit words, high byte first; the origin first.
    std::vector<unsigned> ObjectWords() const;
    // A text output split at its line feeds, without them.
    std::vector<std::string> Lines(const std::string& strExtension) const;
};

// Writes strSource to FOLDER/strName in a fresh folder and assembles it.
SAssembly AssembleSource(const std::string& strSource, const std::string& strName = "prog.asm");
// Assembles a file that already exists; outputs are looked for beside it.
SAssembly AssemblePath(const std::string& strPath);

// ".ORIG x3000", the statements one per line, ".END".
std::string ProgramAt3000(const std::string& strStatements);
