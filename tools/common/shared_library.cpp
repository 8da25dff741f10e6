/*
 * Loads a library by name with dlopen and looks up its functions, turning a failure into a
 * one-line message.
 */
#include "tools/common/shared_library.h"

#include <dlfcn.h>

namespace tools {

bool SharedLibrary::open(const char* soname, std::string& error)
{
    name_ = soname;
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror() forgets its message once it has been read, so one call's result is kept.
        const char* reason = ::dlerror();
        error = std::string("cannot load ") + soname + ": " + (reason ? reason : "not found");
        return false;
    }
    return true;
}

void* SharedLibrary::find_address(const char* name, std::string& error) const
{
    void* address = handle_ ? ::dlsym(handle_, name) : nullptr;
    if (!address)
        error = "cannot load " + name_ + ": it has no " + name;
    return address;
}

}  // namespace tools
