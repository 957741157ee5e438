#pragma once
// The outputs of a command, each a replacing file of the file layer
// (files/ReplacingFile.h) behind a buffer. Every output is checked before
// any is touched; all are written, and only then put in place one after
// another. A failure the program sees at any step leaves every output as
// it was: those already put in place are put back. (A kill that cannot be
// caught leaves each output whole, old or new.) A write failure surfaces
// as one exception, so that the writers can write line after line and the
// command alone decides what a failure means.

#include "files/ReplacingFile.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The writers' one exception: a write that the file did not take whole.
struct CWriteFailure
{
};

// A file that could not be used, as the command named it, and why: the
// system's reason or the clash.
struct SFileFailure
{
    std::string strPath;
    std::string strReason;
};

// Removes every temporary output file that exists at this moment. Safe in a
// signal handler: a program stopped by a signal calls it before it ends.
inline void RemoveTemporaryOutputs()
{
    RemoveTemporaryFiles();
}

class COutputFile
{
public:
    COutputFile(const std::string& strPath, bool bText);
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Throws CWriteFailure when the file refuses bytes.
    void Write(const char* pData, std::size_t nLength);
    // Hands the buffered bytes to the file; throws CWriteFailure when refused.
    void Flush();

    // Room for nLength bytes at the end of the buffer, to be filled and then
    // taken with Commit. Lines are built there in place.
    char* Reserve(std::size_t nLength);
    void Commit(const char* pEnd) { m_nUsed = static_cast<std::size_t>(pEnd - m_Buffer); }

    // The output as the command named it.
    const std::string& Path() const { return m_File.Path(); }

private:
    friend class COutputSet;

    CReplacingFile m_File;
    bool m_bFailed = false;
    std::size_t m_nUsed = 0;
    char m_Buffer[32768];
};

class COutputSet
{
public:
    COutputSet() = default;
    // Whatever was not committed is put back as it was.
    ~COutputSet();
    COutputSet(const COutputSet&) = delete;
    COutputSet& operator=(const COutputSet&) = delete;

    // Names one more output; nothing on disk is touched.
    COutputFile& Add(const std::string& strPath, bool bText);

    // Checks every output before any is touched: none may be the source
    // (strSource, when one is named), another of the outputs, a folder, a
    // FIFO, a device, a socket or a file that may not be written. Then
    // removes what killed runs left of these outputs' temporary files and
    // creates new ones. False with Failure() set when anything fails; then
    // every output is as it was.
    bool Open(const std::string& strSource);
    // Writes what is buffered, closes every file and puts each in place.
    // False with Failure() set: every output is then as it was (the failure
    // names it when one could not be put back), or, when only an old copy
    // could not be removed, every output is new and the copy is named.
    bool Commit();
    // Every output is left or put back as it was.
    void Discard();

    // The failure of Open or Commit, or of a write that threw CWriteFailure.
    SFileFailure Failure() const;

private:
    std::vector<std::unique_ptr<COutputFile>> m_Files;
    SFileFailure m_Failure;
};

// While one exists, each folder is listed once, at its first output set,
// for what killed runs left of their temporary files, and a later output set
// lists it again only when that first listing held a hidden name that may
// be one of its outputs' temporaries. A command line run over thousands of
// sources in one folder then takes time in proportion to their number, not
// to its square. Without one (the window's commands), every output set
// looks at its folder itself.
class CFolderListings
{
public:
    CFolderListings();
    ~CFolderListings();
    CFolderListings(const CFolderListings&) = delete;
    CFolderListings& operator=(const CFolderListings&) = delete;

    // Whether the folder of strTarget may hold a temporary file of it.
    bool MayHoldTemporaryOf(const std::string& strTarget);

    // The listings in force, or null.
    static CFolderListings* Current();

private:
    CFolderListings* m_pOuter;
    // For each folder listed, its hidden names, sorted.
    std::map<std::string, std::vector<std::string>> m_HiddenNames;
};
