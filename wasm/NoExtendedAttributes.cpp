// Extended attributes in the WebAssembly build. Emscripten's C library has
// no calls for them and Node's file access offers none, so the build's file
// system keeps no extended attributes: every call says so (ENOTSUP), as a
// native file system without them would, and the file layer carries on as
// it does there.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

extern "C" {

ssize_t listxattr(const char*, char*, std::size_t)
{
    errno = ENOTSUP;
    return -1;
}

ssize_t getxattr(const char*, const char*, void*, std::size_t)
{
    errno = ENOTSUP;
    return -1;
}

ssize_t fgetxattr(int, const char*, void*, std::size_t)
{
    errno = ENOTSUP;
    return -1;
}

int fsetxattr(int, const char*, const void*, std::size_t, int)
{
    errno = ENOTSUP;
    return -1;
}
}
