#include "tools/common/file_io.h"

#include "tools/common/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

template <typename Container>
bool read_into(const std::string& path, Container& contents, std::string& error)
{
    const auto refuse = [&](const char* reason) {
        error = "cannot read '" + path + "': " + reason;
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return refuse(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return refuse("it is a directory");
    if (!S_ISREG(st.st_mode))
        return refuse("it is not a regular file");
    if (static_cast<uint64_t>(st.st_size) > kMaxInputBytes)
        return refuse(("it is larger than " + std::to_string(kMaxInputBytes) + " bytes").c_str());
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return refuse(std::strerror(errno));
    contents.clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0 && contents.size() <= kMaxInputBytes)
        contents.insert(contents.end(), chunk, chunk + n);
    const bool failed = std::ferror(in) != 0;
    const int saved = errno;
    std::fclose(in);
    if (failed)
        return refuse(std::strerror(saved));
    if (contents.size() > kMaxInputBytes)
        return refuse(("it is larger than " + std::to_string(kMaxInputBytes) + " bytes").c_str());
    return true;
}

bool write_bytes(const std::string& path, const void* data, size_t size, std::string& error)
{
    OutputFile output;
    if (!output.open(path, error))
        return false;
    std::FILE* out = std::fopen(output.write_path().c_str(), "wb");
    if (!out) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    const int write_errno = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = "cannot write '" + path + "': " + std::strerror(written ? errno : write_errno);
        return false;
    }
    return output.commit(error);
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& contents, std::string& error)
{
    return read_into(path, contents, error);
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& contents, std::string& error)
{
    return read_into(path, contents, error);
}

bool write_file_atomically(const std::string& path, const std::string& contents, std::string& error)
{
    return write_bytes(path, contents.data(), contents.size(), error);
}

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& contents, std::string& error)
{
    return write_bytes(path, contents.data(), contents.size(), error);
}

}  // namespace tools
