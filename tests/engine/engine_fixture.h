// A clean engine on a register recorder, with a small hand-made song table,
// instrument table and Sequences in an otherwise empty data space.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "chip/opl2_register_map.h"
#include "driver/engine/channel.h"
#include "driver/engine/engine.h"
#include "driver/engine/engine_state.h"
#include "driver/engine/opcodes.h"
#include "driver/engine/register_recorder.h"

std::ostream& operator<<(std::ostream& out, const RegisterWrite& w);

using Writes = std::vector<RegisterWrite>;

class EngineTest : public ::testing::Test {
protected:
    static constexpr Position kSongTable = 0x1000;
    static constexpr Position kFirstData = 0x2000;

    EngineTest();
    void SetUp() override;
    void TearDown() override;

    // Places bytes at the next free position and returns where they went.
    Position place(std::initializer_list<uint8_t> bytes);
    // A Sequence (header + events) as song `song` of the test's SongTable.
    Position add_song(uint8_t song, uint8_t channel, int8_t priority, std::initializer_list<uint8_t> events);
    // An Instrument as entry n of the built-in InstrumentTable.
    Position add_instrument(uint8_t n, std::initializer_list<uint8_t> bytes);

    // Queues the song and runs one step, with the register log cleared first.
    void request(uint8_t song);
    // Runs n steps.
    void steps(unsigned n);
    // Starts `events` as a Sequence on `channel` (priority 0), runs one
    // step and returns the writes the events made in it.
    Writes play(uint8_t channel, std::initializer_list<uint8_t> events);

    Writes writes() const { return Writes(chip.begin(), chip.end()); }
    // The writes to one register, in order.
    std::vector<uint8_t> values_of(uint8_t reg) const;
    Channel& ch(uint8_t c) { return channel_table[c]; }

    RegisterRecorder chip;

private:
    OplPort* const previous_port_;
    Position free_ = kFirstData;
    uint8_t next_song_ = 100;
};

// For routines called directly: current_channel and current_operator name
// channel C, r() is its record.
template <uint8_t C>
class ChannelTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine.current_channel = C;
        engine.current_operator = C < opl2::kVoiceCount ? opl2::kOperatorOffset[C] : kNoOperator;
    }
    Channel& r() { return ch(C); }
};

// Event bytes.
constexpr uint8_t cmd(uint8_t opcode) { return static_cast<uint8_t>(0x80 + opcode); }
constexpr uint8_t lo(Position p) { return static_cast<uint8_t>(p); }
constexpr uint8_t hi(Position p) { return static_cast<uint8_t>(p >> 8); }
