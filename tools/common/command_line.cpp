#include "tools/common/command_line.h"

#include <algorithm>
#include <cstdio>

#include "tools/common/number_text.h"

namespace tools {

CommandLine::CommandLine(std::string program, const std::string& description)
    : program_(std::move(program)), app_(description, program_)
{
    app_.get_formatter()->column_width(24);
}

CLI::Option* CommandLine::add_number_option(const std::string& name, uint32_t max, const std::string& description,
                                            std::function<void(uint32_t)> store)
{
    return app_
        .add_option_function<std::string>(
            name,
            [name, max, store](const std::string& text) {
                const auto value = parse_number(text, max);
                if (!value)
                    throw CLI::ValidationError(name, "'" + text + "' is not a number of 0.." + std::to_string(max) +
                                                         " (decimal, or hex after 0x)");
                store(*value);
            },
            description)
        ->type_name("N");
}

CLI::Option* CommandLine::add_seconds(const std::string& name, double& target, double low, double high,
                                      const std::string& description)
{
    return app_
        .add_option_function<std::string>(
            name,
            [name, low, high, &target](const std::string& text) {
                char* end = nullptr;
                const double s = std::strtod(text.c_str(), &end);
                if (text.empty() || *end != '\0' || !(s >= low && s <= high)) {
                    char range[64];
                    std::snprintf(range, sizeof range, "%g..%g", low, high);
                    throw CLI::ValidationError(name, "needs " + std::string(range) + " seconds, not '" + text + "'");
                }
                target = s;
            },
            description)
        ->type_name("S");
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args)
{
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes the last argument first
    try {
        app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app_.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        return fail(std::string(e.what()) + " (see " + program_ + " --help)");
    }
    return std::nullopt;
}

int CommandLine::fail(const std::string& message, int code) const
{
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), message.c_str());
    return code;
}

}  // namespace tools
