// The browser's file system keeps no extended attributes: every file reads
// as one without DOS attributes, as on a host file system that has none.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

extern "C" ssize_t getxattr(const char*, const char*, void*, size_t)
{
    errno = ENOTSUP;
    return -1;
}
