// A shared library loaded at run time, by the one command that needs it:
// the other commands then neither load it nor everything it pulls in (the
// sound device's library brings the display and sound servers' libraries
// along) when they start.
#pragma once

#include <string>

namespace tools {

class SharedLibrary {
public:
    // False with `error` = "cannot load NAME: reason" when the library is
    // not installed. Once loaded it stays loaded until the process ends
    // (libraries that start threads of their own do not take unloading well).
    bool open(const char* soname, std::string& error);

    // Finds a function of the library; false with `error` set when the
    // library lacks it.
    template <typename Function>
    bool find(const char* name, Function*& function, std::string& error) const
    {
        void* address = find_address(name, error);
        function = reinterpret_cast<Function*>(address);
        return address != nullptr;
    }

private:
    void* find_address(const char* name, std::string& error) const;

    std::string name_;
    void* handle_ = nullptr;
};

}  // namespace tools
