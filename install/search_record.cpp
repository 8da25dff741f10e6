#include "install/search_record.h"

namespace install {
namespace {

constexpr size_t kAttributeField = 21;
constexpr size_t kSizeField = 26;  // 32 bits, little-endian
constexpr size_t kNameField = 30;  // zero-terminated, 8.3 form

static_assert(kNameField + kMaxFileName + 1 == platform::kSearchRecordSize);

}  // namespace

uint8_t search_record[platform::kSearchRecordSize];

void use_search_record() { platform::dos_set_search_record(search_record); }

FoundFile found_file()
{
    FoundFile file{};
    for (size_t i = 0; i < kMaxFileName && search_record[kNameField + i] != 0; ++i)
        file.name[i] = static_cast<char>(search_record[kNameField + i]);
    file.size = 0;
    for (size_t i = 4; i-- > 0;)
        file.size = (file.size << 8) | search_record[kSizeField + i];
    file.attributes = search_record[kAttributeField];
    return file;
}

}  // namespace install
