/*
 * Collects appended bytes in a buffer and writes them to one descriptor: the temporary file of
 * OutputFile, the device or FIFO itself, or an unnamed spool file. Calls that touch bytes already
 * made flush the buffer first, so the descriptor then holds the whole output. A failed write is
 * only remembered in errno_, later writes are skipped, and commit() reports it; callers need not
 * check each append.
 */
#include "tools/common/streamed_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

constexpr size_t kBufferBytes = 64 * 1024;

// Repeats after short writes and interrupted calls until all n bytes are out. `at` matters only
// when `positioned`; otherwise the descriptor's own offset decides.
bool write_all(int fd, const uint8_t* data, size_t n, uint64_t at, bool positioned)
{
    while (n > 0) {
        const ssize_t done = positioned ? ::pwrite(fd, data, n, static_cast<off_t>(at)) : ::write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
        at += static_cast<uint64_t>(done);
    }
    return true;
}

}  // namespace

StreamedOutput::~StreamedOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool StreamedOutput::open(const std::string& path, Access access, std::string& error)
{
    path_ = path;
    if (!output_.open(path, error))
        return false;
    // The temporary file of OutputFile, or a device or a FIFO, which is
    // opened no earlier than it is written (a FIFO's reader sees its end
    // when a writer closes it).
    struct stat st {};
    const bool regular = ::stat(output_.write_path().c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        fd_ = ::open(output_.write_path().c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    } else if (access == Access::append_only) {
        fd_ = ::open(output_.write_path().c_str(), O_WRONLY | O_CLOEXEC);
    } else {
        // The duplicate keeps the unnamed file alive after fclose(); it disappears when fd_ is
        // closed.
        std::FILE* temporary = std::tmpfile();
        fd_ = temporary ? ::dup(fileno(temporary)) : -1;
        if (temporary)
            std::fclose(temporary);
        spooled_ = true;
    }
    if (fd_ < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        output_.discard();
        return false;
    }
    buffer_.reserve(kBufferBytes);
    return true;
}

// Call straight after the failing call, while errno is still its own. The first reason is kept.
void StreamedOutput::fail()
{
    if (!errno_)
        errno_ = errno ? errno : EIO;
}

void StreamedOutput::flush()
{
    if (buffer_.empty())
        return;
    if (!errno_ && !write_all(fd_, buffer_.data(), buffer_.size(), written_, false))
        fail();
    // Counted even after a failure, so size() stays in step with what was appended.
    written_ += buffer_.size();
    buffer_.clear();
}

void StreamedOutput::append(const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // With 60000 bytes held, 10000 more would pass 65536, so the 60000 go out first. A block of
    // kBufferBytes or more therefore finds the buffer empty and can be written directly without
    // overtaking earlier bytes.
    if (buffer_.size() + n > kBufferBytes)
        flush();
    if (n >= kBufferBytes) {
        if (!errno_ && !write_all(fd_, p, n, written_, false))
            fail();
        written_ += n;
        return;
    }
    buffer_.insert(buffer_.end(), p, p + n);
}

void StreamedOutput::write_at(uint64_t at, const void* data, size_t n)
{
    flush();
    // pwrite leaves the descriptor's offset alone, so finishing a header does not move where the
    // next append lands.
    if (!errno_ && !write_all(fd_, static_cast<const uint8_t*>(data), n, at, true))
        fail();
    written_ = std::max<uint64_t>(written_, at + n);
}

size_t StreamedOutput::read_at(uint64_t at, void* data, size_t n)
{
    flush();
    ssize_t done;
    do
        done = ::pread(fd_, data, n, static_cast<off_t>(at));
    while (done < 0 && errno == EINTR);
    if (done < 0) {
        fail();
        return 0;
    }
    return static_cast<size_t>(done);
}

void StreamedOutput::truncate(uint64_t size)
{
    flush();
    if (!errno_ && ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        fail();
    written_ = size;
}

bool StreamedOutput::copy_to_target()
{
    const int target = ::open(output_.write_path().c_str(), O_WRONLY | O_CLOEXEC);
    if (target < 0)
        return false;
    uint8_t chunk[kBufferBytes];
    bool good = true;
    for (uint64_t at = 0; good && at < written_;) {
        const size_t n = read_at(at, chunk, sizeof chunk);
        good = n > 0 && write_all(target, chunk, n, 0, false);
        at += n;
    }
    // close() may change errno, which commit() still needs for its message.
    const int saved = errno;
    ::close(target);
    errno = saved;
    return good;
}

bool StreamedOutput::commit(std::string& error)
{
    flush();
    if (!errno_ && spooled_ && !copy_to_target())
        fail();
    // Closed before the rename, because close() can be the first to report a failed write.
    if (fd_ >= 0 && ::close(fd_) != 0)
        fail();
    fd_ = -1;
    if (errno_) {
        error = "cannot write '" + path_ + "': " + std::strerror(errno_);
        output_.discard();
        return false;
    }
    return output_.commit(error);
}

}  // namespace tools
