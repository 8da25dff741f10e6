// What the simulated PC played, beside its register writes: the engine's
// Channel records and beat counter, read after every sequencer step of the
// run, and the InstrumentTable the run ended with. `sdtool analyze` reads
// the register writes; `sdtool roll` reads all of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/capture.h"
#include "tools/render/machine_render.h"

namespace render {

constexpr int kEngineChannels = 10;  // nine voices and the control channel
constexpr int kInstrumentSlots = 32;
constexpr int kInstrumentBytes = 11;

// One channel's record as one step left it.
struct ChannelSample {
    enum Flag : uint8_t {
        playing = 1,   // its Sequence runs (ticks left)
        keyed = 2,     // its voice's key bit is set
        vibrato = 4,
        slide = 8,
        table = 16,
        pulse = 32,    // the pulse effect keys this voice (voice 0 only)
    };
    uint8_t flags = 0;
    uint8_t modulator_level = 0;  // the loaded instrument's level bytes
    uint8_t carrier_level = 0;
    uint8_t additive = 0;
    bool operator==(const ChannelSample&) const = default;
};

struct EngineSample {
    Ticks time = 0;
    std::array<ChannelSample, kEngineChannels> channels{};
    bool beat_set = false;  // a SET_BEAT gave the counter a length
    uint8_t beat_count = 0;
    bool operator==(const EngineSample& o) const
    {
        return channels == o.channels && beat_set == o.beat_set && beat_count == o.beat_count;
    }
};

using InstrumentBytes = std::array<uint8_t, kInstrumentBytes>;

struct MachinePlay {
    Capture capture;
    // One sample for each step that changed something, in time order.
    std::vector<EngineSample> engine;
    // The InstrumentTable's records at the end of the run; nothing for a
    // number whose entry is 0.
    std::array<std::optional<InstrumentBytes>, kInstrumentSlots> instruments{};
};

// Runs the simulated PC as `sdtool render` does (machine_render.h) with a
// silent card, and records what it played.
bool play_on_machine(const MachineRenderOptions& options, MachinePlay& out, std::string& error);

}  // namespace render
