#include "driver/music/converter/song_entries.h"

#include "driver/engine/bank_layout.h"

namespace {
Position entry_pos(uint8_t entry) { return static_cast<Position>(kBuiltinSongTablePos + 2 * entry); }
}  // namespace

Position song_entry(uint8_t entry) { return space_read16(entry_pos(entry)); }

void set_song_entry(uint8_t entry, Position position)
{
    if (entry < kFirstConvertedEntry || entry > kLastConvertedEntry)
        return;
    space_write16(entry_pos(entry), position);
}
