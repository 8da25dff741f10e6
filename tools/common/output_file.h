// Where a host tool's output goes, and how it gets there without leaving
// anything half-written. A regular file, or nothing yet, at the path: the
// output is written to PATH.part<pid> beside it and renamed over it once
// complete. Any other kind of file (a device, a FIFO) is written directly,
// and stays what it is. A symbolic link: the same, for the file it names.
// A read-only file is never replaced. On SIGINT or SIGTERM the temporary
// files of the process are removed before it ends.
#pragma once

#include <string>

namespace tools {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // removes the temporary file unless committed

    // Looks at `path` and makes the temporary file where one is used. False
    // with `error` = "cannot write 'PATH': reason" when the output cannot be
    // written there (a directory, a read-only file, a missing directory).
    bool open(const std::string& path, std::string& error);

    // The file to write the output into now.
    const std::string& write_path() const { return atomic_ ? temp_ : target_; }

    // After the output was written in full and closed: renames the
    // temporary file into place.
    bool commit(std::string& error);

    // Drops the output: removes the temporary file.
    void discard();

private:
    std::string path_;    // as given
    std::string target_;  // the file it names, past any symbolic link
    std::string temp_;
    bool atomic_ = false;
};

// Whether `path` can take an output, by the checks of OutputFile::open;
// nothing is created.
bool check_output(const std::string& path, std::string& error);

}  // namespace tools
