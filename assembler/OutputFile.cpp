/*
 * Buffers the bytes of several outputs and puts the files in place as one set. Open checks them
 * all, clears stale temporaries and creates the new files; the writers then fill the buffers, and
 * Commit flushes and finishes every file before it replaces the first. A failure on the way leads
 * to Restore on the files, through Discard. A chain of folder listings, reached through one global
 * pointer, spares Open repeated searches for stale temporaries.
 */
#include "OutputFile.h"

#include "files/FilePath.h"
#include "files/FileSystem.h"

#include <algorithm>
#include <cstring>

COutputFile::COutputFile(const std::string& strPath, bool bText) : m_File(strPath, [bText] {
    SReplaceOptions options;
    options.bText = bText;
    return options;
}())
{
}

void COutputFile::Flush()
{
    // A refusal is final: later calls throw even with an empty buffer, so output with a gap cannot
    // pass as whole.
    if (m_bFailed)
        throw CWriteFailure();
    if (m_nUsed == 0)
        return;
    const std::size_t nWanted = m_nUsed;
    m_nUsed = 0;
    if (!m_File.Write(m_Buffer, nWanted))
    {
        m_bFailed = true;
        throw CWriteFailure();
    }
}

void COutputFile::Write(const char* pData, std::size_t nLength)
{
    // A full buffer is flushed only when more bytes follow, so the last ones wait for Commit. Into
    // an empty buffer, 40000 bytes go as 32768, a flush, and then 7232.
    while (nLength > 0)
    {
        if (m_nUsed == sizeof m_Buffer)
            Flush();
        const std::size_t nRoom = sizeof m_Buffer - m_nUsed;
        const std::size_t nPart = nLength < nRoom ? nLength : nRoom;
        std::memcpy(m_Buffer + m_nUsed, pData, nPart);
        m_nUsed += nPart;
        pData += nPart;
        nLength -= nPart;
    }
}

char* COutputFile::Reserve(std::size_t nLength)
{
    // Flushing only empties the buffer, so nLength must not exceed its size. The pointer holds
    // until the next Write, Flush or Reserve.
    if (sizeof m_Buffer - m_nUsed < nLength)
        Flush();
    return m_Buffer + m_nUsed;
}

COutputSet::~COutputSet()
{
    Discard();
}

COutputFile& COutputSet::Add(const std::string& strPath, bool bText)
{
    // Each file is held by pointer, so references handed out earlier stay valid when the vector
    // grows.
    m_Files.emplace_back(new COutputFile(strPath, bText));
    return *m_Files.back();
}

bool COutputSet::Open(const std::string& strSource)
{
    m_Failure = SFileFailure();
    for (std::size_t i = 0; i < m_Files.size(); ++i)
    {
        CReplacingFile& file = m_Files[i]->m_File;
        std::string strReason;
        if (!file.Check())
            strReason = file.Reason();
        else if (file.Is(strSource))
            strReason = "the output would replace the source file";
        else
        {
            // Comparing with the earlier outputs only is enough to meet each pair once.
            for (std::size_t j = 0; j < i && strReason.empty(); ++j)
                if (file.SameFileAs(m_Files[j]->m_File))
                    strReason = "the same file as " + m_Files[j]->Path();
            if (strReason.empty() && !file.CheckMayWrite())
                strReason = file.Reason();
        }
        if (!strReason.empty())
        {
            m_Failure = {file.Path(), strReason};
            return false;
        }
    }
    std::vector<std::string> targets;
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        targets.push_back(pFile->m_File.Target());
    // Without listings in force the removal always runs; with them, only when some target may have
    // a leftover.
    CFolderListings* pListings = CFolderListings::Current();
    if (pListings == nullptr || std::any_of(targets.begin(), targets.end(), [pListings](const std::string& strTarget) {
            return pListings->MayHoldTemporaryOf(strTarget);
        }))
        RemoveStaleTemporaries(targets);
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        if (!pFile->m_File.Create())
        {
            m_Failure = {pFile->Path(), pFile->m_File.Reason()};
            Discard();
            return false;
        }
    return true;
}

bool COutputSet::Commit()
{
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
    {
        try
        {
            pFile->Flush();
        }
        catch (const CWriteFailure&)
        {
            // Kept in m_bFailed and in the file's reason.
        }
        // Every file is finished even after one has failed, but the first failure is the one kept.
        // Nothing has been replaced yet at this point.
        if (!pFile->m_File.Finish() && m_Failure.strPath.empty())
            m_Failure = {pFile->Path(), pFile->m_File.Reason()};
    }
    if (!m_Failure.strPath.empty())
    {
        Discard();
        return false;
    }
    for (std::size_t i = 0; i < m_Files.size(); ++i)
    {
        CReplacingFile& file = m_Files[i]->m_File;
        if (file.Replace())
            continue;
        m_Failure = {file.Path(), file.Reason()};
        // The outputs already in place take their old bytes back, last
        // first; one that cannot is the failure to name.
        while (i-- > 0)
        {
            CReplacingFile& done = m_Files[i]->m_File;
            if (!done.Restore())
                m_Failure = {done.Path(), done.Reason()};
        }
        Discard();
        return false;
    }
    // Settling waits until every output is in place, because until then an earlier one may still
    // need Restore.
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        if (!pFile->m_File.Settle() && m_Failure.strPath.empty())
            m_Failure = {pFile->Path(), pFile->m_File.Reason()};
    return m_Failure.strPath.empty();
}

void COutputSet::Discard()
{
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        pFile->m_File.Restore();
}

SFileFailure COutputSet::Failure() const
{
    if (!m_Failure.strPath.empty())
        return m_Failure;
    // A write that threw before Commit has set only the file's own flag, so the files are searched
    // for it.
    for (const std::unique_ptr<COutputFile>& pFile : m_Files)
        if (pFile->m_bFailed)
            return {pFile->Path(), pFile->m_File.Reason()};
    return m_Failure;
}

namespace
{
CFolderListings* g_pFolderListings = nullptr;

// The start of the name of every temporary file of an output: a dot and
// the output's name, of which the file layer keeps at least this much.
constexpr std::size_t kNameBytesCompared = 64;
} // namespace

// Listings nest: the newest is in force and its destructor brings back the outer one, so they must
// end in reverse order of creation.
CFolderListings::CFolderListings() : m_pOuter(g_pFolderListings)
{
    g_pFolderListings = this;
}

CFolderListings::~CFolderListings()
{
    g_pFolderListings = m_pOuter;
}

CFolderListings* CFolderListings::Current()
{
    return g_pFolderListings;
}

bool CFolderListings::MayHoldTemporaryOf(const std::string& strTarget)
{
    const std::string strFolder = FolderOf(strTarget);
    auto found = m_HiddenNames.find(strFolder);
    if (found == m_HiddenNames.end())
    {
        std::vector<std::string> names;
        for (std::string& strName : NSystem::FolderNames(strFolder))
            if (!strName.empty() && strName[0] == '.')
                names.push_back(std::move(strName));
        std::sort(names.begin(), names.end());
        found = m_HiddenNames.emplace(strFolder, std::move(names)).first;
    }
    // In the sorted names, lower_bound finds the first one not below the prefix, and if any name
    // starts with the prefix, that one does. For prog.obj the prefix is ".prog.obj", which passes
    // over ".prog.hex".
    const std::string strPrefix = "." + FileNameOf(strTarget).substr(0, kNameBytesCompared);
    const std::vector<std::string>& names = found->second;
    const auto next = std::lower_bound(names.begin(), names.end(), strPrefix);
    return next != names.end() && next->compare(0, strPrefix.size(), strPrefix) == 0;
}
