#include "engine_fixture.h"

#include <cstring>
#include <iomanip>

#include "driver/engine/data_space.h"
#include "driver/engine/opl_port.h"
#include "driver/engine/song_start.h"
#include "driver/music/builtin_bank.h"

std::ostream& operator<<(std::ostream& out, const RegisterWrite& w)
{
    return out << std::hex << std::setfill('0') << "{" << std::setw(2) << int(w.reg) << " " << std::setw(2)
               << int(w.value) << "}" << std::dec;
}

void EngineTest::SetUp()
{
    std::memset(data_space, 0, sizeof data_space);
    restore_load_state();
    opl_port = &chip;
    reset_engine();
    engine.song_table = kSongTable;
    chip.clear();
}

// The port from before the test, saved once when the fixture is made: the
// chip is a member, so no port the fixture leaves behind names it.
EngineTest::EngineTest() : previous_port_(opl_port) {}

// A test whose writes outgrew the log would read a stream with its end cut
// off: it fails here instead.
void EngineTest::TearDown()
{
    opl_port = previous_port_;
    EXPECT_FALSE(chip.overflowed()) << "more than " << RegisterRecorder::kCapacity
                                    << " register writes: the log lost the rest";
}

Position EngineTest::place(std::initializer_list<uint8_t> bytes)
{
    const Position at = free_;
    for (uint8_t b : bytes)
        data_space[free_++] = b;
    free_ = static_cast<Position>(free_ + 16);  // room between pieces
    return at;
}

Position EngineTest::add_song(uint8_t song, uint8_t channel, int8_t priority, std::initializer_list<uint8_t> events)
{
    const Position at = free_;
    data_space[free_++] = channel;
    data_space[free_++] = static_cast<uint8_t>(priority);
    for (uint8_t b : events)
        data_space[free_++] = b;
    free_ = static_cast<Position>(free_ + 16);
    space_write16(static_cast<Position>(kSongTable + 2 * song), at);
    return at;
}

Position EngineTest::add_instrument(uint8_t n, std::initializer_list<uint8_t> bytes)
{
    const Position at = place(bytes);
    space_write16(static_cast<Position>(kInstrumentTablePos + 2 * n), at);
    return at;
}

void EngineTest::request(uint8_t song)
{
    chip.clear();
    enqueue_request(song);
    sequencer_step();
}

void EngineTest::steps(unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        sequencer_step();
}

Writes EngineTest::play(uint8_t channel, std::initializer_list<uint8_t> events)
{
    const uint8_t song = next_song_++;
    add_song(song, channel, 0, events);
    // The start's own writes (silence_voice) are not part of what the
    // events wrote.
    start_sequence(song);
    chip.clear();
    sequencer_step();
    return writes();
}

std::vector<uint8_t> EngineTest::values_of(uint8_t reg) const
{
    std::vector<uint8_t> values;
    for (const auto& w : chip)
        if (w.reg == reg)
            values.push_back(w.value);
    return values;
}
