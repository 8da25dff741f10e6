// Bytes that a file format's writer lays down one after another and whose
// beginning it finishes at the end (a header that gives lengths only known
// then): a file as it is written (tools/common/streamed_output.h), or bytes
// in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tools {

class ByteStore {
public:
    virtual ~ByteStore() = default;
    virtual void append(const void* data, size_t n) = 0;
    // Overwrites bytes already there (or extends the store from its end).
    virtual void write_at(uint64_t at, const void* data, size_t n) = 0;
    // Reads back up to n bytes from `at`; the number read.
    virtual size_t read_at(uint64_t at, void* data, size_t n) = 0;
    virtual void truncate(uint64_t size) = 0;
    virtual uint64_t size() const = 0;

    void append(uint8_t byte) { append(&byte, 1); }
};

class MemoryBytes final : public ByteStore {
public:
    void append(const void* data, size_t n) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    void write_at(uint64_t at, const void* data, size_t n) override
    {
        if (at + n > bytes_.size())
            bytes_.resize(at + n);
        std::memcpy(bytes_.data() + at, data, n);
    }
    size_t read_at(uint64_t at, void* data, size_t n) override
    {
        if (at >= bytes_.size())
            return 0;
        n = std::min<size_t>(n, bytes_.size() - at);
        std::memcpy(data, bytes_.data() + at, n);
        return n;
    }
    void truncate(uint64_t size) override { bytes_.resize(size); }
    uint64_t size() const override { return bytes_.size(); }

    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace tools
