// The POSIX implementation of StateFolder.h.
//
// A Windows build puts here the same two functions over the per-user
// folder SHGetKnownFolderPath(FOLDERID_LocalAppData) gives, with
// quorvel\SUB\ made by CreateDirectoryW (the profile's folders are the
// user's alone already), the path turned to UTF-8.

#include "StateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Makes one folder when it is missing; true when a folder is there after.
bool MakeFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    struct stat info;
    return errno == EEXIST && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The base of the state folders, without a trailing slash; empty when unknown.
// A relative XDG_STATE_HOME is ignored, as the base directory rules say.
QByteArray StateHome()
{
    const char* pszState = std::getenv("XDG_STATE_HOME");
    if (pszState && pszState[0] == '/')
        return QByteArray(pszState);
    const char* pszHome = std::getenv("HOME");
    QByteArray home;
    if (pszHome && pszHome[0] == '/')
        home = pszHome;
    else if (const struct passwd* pEntry = ::getpwuid(::getuid()))
    {
        if (pEntry->pw_dir && pEntry->pw_dir[0] == '/')
            home = pEntry->pw_dir;
    }
    if (home.isEmpty())
        return QByteArray();
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    if (home == "/")
        home.clear();
    return home + "/.local/state";
}
} // namespace

QByteArray StateFolder(const char* pszSub)
{
    QByteArray path = StateHome();
    if (path.isEmpty())
        return QByteArray();
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // Each step is made in turn: the parents of a missing XDG_STATE_HOME too.
    for (qsizetype nSlash = path.indexOf('/', 1); nSlash > 0; nSlash = path.indexOf('/', nSlash + 1))
    {
        if (!MakeFolder(path.left(nSlash)))
            return QByteArray();
    }
    for (const QByteArray& step : {path, path + "/quorvel", path + "/quorvel/" + pszSub})
    {
        if (!MakeFolder(step))
            return QByteArray();
    }
    return path + "/quorvel/" + pszSub + '/';
}

QByteArray ExistingStateFolder(const char* pszSub)
{
    QByteArray path = StateHome();
    if (path.isEmpty())
        return QByteArray();
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    path += QByteArray("/quorvel/") + pszSub + '/';
    struct stat info;
    if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QByteArray();
    return path;
}
