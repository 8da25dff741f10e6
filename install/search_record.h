// The record that DOS's directory search fills: the installer reads the
// name and the size of the file found last.
#pragma once

#include <cstdint>

#include "install/install_paths.h"
#include "platform/platform.h"

namespace install {

constexpr uint8_t kDirectoryAttribute = 0x10;

struct FoundFile {
    char name[kMaxFileName + 1];  // zero-terminated
    uint32_t size;
    uint8_t attributes;
};

extern uint8_t search_record[platform::kSearchRecordSize];

// Makes search_record the area that find first and find next fill.
void use_search_record();
// The file the last successful search found. A name without its
// terminator in the record is cut at 12 characters.
FoundFile found_file();

}  // namespace install
