// Whole files for the host tools. Reading: a clear message for a path that
// is missing, unreadable or not a regular file (a directory, say), never an
// exception. Writing: see tools/common/output_file.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The largest input file a host tool reads.
constexpr uint64_t kMaxInputBytes = 256u << 20;

// False with `error` = "cannot read 'PATH': reason" when the file cannot be
// read in full, is not a regular file (a device or a FIFO) or is larger than
// kMaxInputBytes.
bool read_whole_file(const std::string& path, std::string& contents, std::string& error);
bool read_whole_file(const std::string& path, std::vector<uint8_t>& contents, std::string& error);

// Writes `contents` as tools/common/output_file.h describes. False with
// `error` = "cannot write 'PATH': reason" when the file could not be written
// in full; the temporary file is removed again.
bool write_file_atomically(const std::string& path, const std::string& contents, std::string& error);
bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& contents, std::string& error);

}  // namespace tools
