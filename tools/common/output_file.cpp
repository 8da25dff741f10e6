#include "tools/common/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

// The temporary files of this process, for the signal handler: fixed
// storage, as a handler may not allocate.
constexpr int kMaxTemporaries = 8;
constexpr size_t kMaxTemporaryPath = 4096;
char temporaries[kMaxTemporaries][kMaxTemporaryPath];
volatile std::sig_atomic_t temporary_in_use[kMaxTemporaries];

extern "C" void remove_temporaries_and_end(int signal_number)
{
    for (int i = 0; i < kMaxTemporaries; ++i) {
        if (temporary_in_use[i])
            ::unlink(temporaries[i]);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void remember_temporary(const std::string& path)
{
    static bool handlers_installed = false;
    if (!handlers_installed) {
        for (const int signal_number : {SIGINT, SIGTERM}) {
            // A signal the process was started to ignore stays ignored.
            if (std::signal(signal_number, remove_temporaries_and_end) == SIG_IGN)
                std::signal(signal_number, SIG_IGN);
        }
        handlers_installed = true;
    }
    if (path.size() >= kMaxTemporaryPath)
        return;
    for (int i = 0; i < kMaxTemporaries; ++i) {
        if (!temporary_in_use[i]) {
            std::memcpy(temporaries[i], path.c_str(), path.size() + 1);
            temporary_in_use[i] = 1;
            return;
        }
    }
}

void forget_temporary(const std::string& path)
{
    for (int i = 0; i < kMaxTemporaries; ++i) {
        if (temporary_in_use[i] && path == temporaries[i])
            temporary_in_use[i] = 0;
    }
}

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symbolic links ends at (the path itself when it is
// none); a link to nothing yet ends at the name it gives.
std::string link_target(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buffer[kMaxTemporaryPath];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0)
            return current;
        const std::string next(buffer, static_cast<size_t>(n));
        current = next[0] == '/' ? next : directory_of(current) + next;
    }
    return current;
}

struct Plan {
    std::string target;
    bool atomic = false;
};

bool plan_output(const std::string& path, Plan& plan, std::string& error)
{
    const auto refuse = [&](const std::string& reason) {
        error = "cannot write '" + path + "': " + reason;
        return false;
    };
    if (path.empty())
        return refuse("no file name");
    plan.target = link_target(path);
    struct stat st {};
    if (::stat(plan.target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return refuse(std::strerror(errno));
        const std::string dir = directory_of(plan.target);
        struct stat dir_st {};
        if (!dir.empty() && ::stat(dir.c_str(), &dir_st) != 0)
            return refuse("no directory '" + dir + "': " + std::strerror(errno));
        if (!dir.empty() && !S_ISDIR(dir_st.st_mode))
            return refuse("'" + dir + "' is not a directory");
        plan.atomic = true;
        return true;
    }
    if (S_ISDIR(st.st_mode))
        return refuse("it is a directory");
    if (!S_ISREG(st.st_mode))
        return true;  // a device or a FIFO: written as it is
    if (::access(plan.target.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return refuse("it is read-only");
    plan.atomic = true;
    return true;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& error)
{
    discard();
    Plan plan;
    if (!plan_output(path, plan, error))
        return false;
    path_ = path;
    target_ = plan.target;
    atomic_ = plan.atomic;
    if (!atomic_)
        return true;
    temp_ = target_ + ".part" + std::to_string(::getpid());
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = "cannot write '" + path + "': cannot make the temporary file '" + temp_ + "': " + std::strerror(errno);
        temp_.clear();
        atomic_ = false;
        return false;
    }
    ::close(fd);
    remember_temporary(temp_);
    return true;
}

bool OutputFile::commit(std::string& error)
{
    if (!atomic_ || temp_.empty())
        return true;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "cannot write '" + path_ + "': " + std::strerror(errno);
        discard();
        return false;
    }
    forget_temporary(temp_);
    temp_.clear();
    return true;
}

void OutputFile::discard()
{
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        forget_temporary(temp_);
        temp_.clear();
    }
}

bool check_output(const std::string& path, std::string& error)
{
    Plan plan;
    return plan_output(path, plan, error);
}

}  // namespace tools
