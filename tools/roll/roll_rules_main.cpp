// roll_rules OUT.json: writes the piano roll's rules (roll_rules.h) for the
// studio page's build.
#include <cstdio>
#include <string>

#include "tools/common/file_io.h"
#include "tools/roll/roll_rules.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: roll_rules OUT.json\n");
        return 2;
    }
    std::string error;
    if (!tools::write_file_atomically(argv[1], roll::roll_rules_json(), error)) {
        std::fprintf(stderr, "roll_rules: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
