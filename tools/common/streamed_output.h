// An output file written while the work goes on, through OutputFile (so
// never left half-written), whose beginning can be finished at the end: a
// header with the lengths, or bytes moved down once the header's size is
// known. Its memory stays flat in the length of the output.
//
// A device or a FIFO cannot be read back or overwritten: an output that
// needs that (`rewritable`) is made in an unnamed temporary file and copied
// to it at commit(); an output that is only appended to goes to it as it is
// made.
#pragma once

#include <string>
#include <vector>

#include "tools/common/byte_store.h"
#include "tools/common/output_file.h"

namespace tools {

class StreamedOutput final : public ByteStore {
public:
    enum class Access { append_only, rewritable };

    StreamedOutput() = default;
    ~StreamedOutput() override;  // the output is dropped unless committed

    // False with `error` = "cannot write 'PATH': reason".
    bool open(const std::string& path, Access access, std::string& error);

    void append(const void* data, size_t n) override;
    void write_at(uint64_t at, const void* data, size_t n) override;
    size_t read_at(uint64_t at, void* data, size_t n) override;
    void truncate(uint64_t size) override;
    uint64_t size() const override { return written_ + buffer_.size(); }

    // After the last byte: puts the output in place. False with `error` =
    // "cannot write 'PATH': reason" when anything could not be written.
    bool commit(std::string& error);

private:
    void flush();
    void fail();
    bool copy_to_target();

    std::string path_;
    OutputFile output_;
    int fd_ = -1;
    bool spooled_ = false;  // fd_ is a temporary file, copied at commit()
    uint64_t written_ = 0;  // bytes in fd_; the buffer follows them
    std::vector<uint8_t> buffer_;
    int errno_ = 0;         // the first failure
};

}  // namespace tools
