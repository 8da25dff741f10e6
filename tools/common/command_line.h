// The command line of every host command, declared with CLI11 and parsed
// the same way everywhere: `--help` prints the generated help on stdout
// (exit 0); a command line that cannot be used prints one line,
// "PROGRAM: reason (see PROGRAM --help)", on stderr (exit 2).
//
//   tools::CommandLine cl("sdtool asm", "assemble Sequence text into an image");
//   cl.app().add_option("SOURCE", source, "the Sequence text")->required();
//   cl.add_number("--base", base, 0xFFFF, "position of the image's first byte");
//   if (auto done = cl.parse(args))
//       return *done;
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

class CommandLine {
public:
    CommandLine(std::string program, const std::string& description);

    CLI::App& app() { return app_; }

    // An option whose value is a number (tools/common/number_text.h) of at
    // most `max`, stored into `target`.
    template <typename T>
    CLI::Option* add_number(const std::string& name, T& target, uint32_t max, const std::string& description)
    {
        return add_number_option(name, max, description, [&target](uint32_t v) { target = static_cast<T>(v); });
    }

    // An option whose value is a length in seconds from `low` to `high`.
    CLI::Option* add_seconds(const std::string& name, double& target, double low, double high,
                             const std::string& description);

    // Nothing when the arguments (those after the program's name) are good;
    // otherwise the exit code to end with, the help or the message printed.
    std::optional<int> parse(const std::vector<std::string>& args);

    // Prints "PROGRAM: message" on stderr and returns `code`.
    int fail(const std::string& message, int code = 2) const;

private:
    CLI::Option* add_number_option(const std::string& name, uint32_t max, const std::string& description,
                                   std::function<void(uint32_t)> store);

    std::string program_;
    CLI::App app_;
};

}  // namespace tools
