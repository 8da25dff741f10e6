// Render speed of the OPL2 emulator alone, reported as times real time
// (49,716 samples a second of output).
#include <benchmark/benchmark.h>

#include <vector>

#include "opl2/opl2_chip.h"

namespace {

constexpr uint8_t kModulator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

// Nine voices, all sounding: FM with feedback, tremolo and vibrato on the
// carriers, sustained envelopes, each on its own note.
void start_nine_voices(opl2::Chip& chip, bool retrigger)
{
    chip.write(0x01, 0x20);
    chip.write(0xBD, 0xC0);
    for (int v = 0; v < 9; ++v) {
        const uint8_t op = kModulator[v];
        chip.write(0x20 + op, 0x21);
        chip.write(0x23 + op, 0xE1);
        chip.write(0x40 + op, 0x10);
        chip.write(0x43 + op, 0x00);
        chip.write(0x60 + op, 0xF2);
        chip.write(0x63 + op, 0xF3);
        chip.write(0x80 + op, 0x24);
        chip.write(0x83 + op, 0x14);
        chip.write(0xE0 + op, v & 3);
        chip.write(0xE3 + op, 0);
        chip.write(0xC0 + v, 0x0C);
        const unsigned fnum = 0x157 + 40 * v;
        chip.write(0xA0 + v, fnum & 0xFF);
        if (retrigger)
            chip.write(0xB0 + v, 0x10 | (fnum >> 8));
        chip.write(0xB0 + v, 0x30 | (fnum >> 8));
    }
}

void BM_NineBusyVoices(benchmark::State& state)
{
    opl2::Chip chip;
    start_nine_voices(chip, false);
    std::vector<int16_t> buffer(4096);
    size_t samples = 0;
    int blocks = 0;
    for (auto _ : state) {
        // A new note on every voice every 4,096 samples keeps the envelopes
        // moving through attack and decay.
        if ((++blocks & 1) == 0)
            start_nine_voices(chip, true);
        chip.generate_dac(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        samples += buffer.size();
    }
    state.counters["x_real_time"] = benchmark::Counter(double(samples) / opl2::kSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NineBusyVoices);

void BM_Rhythm(benchmark::State& state)
{
    opl2::Chip chip;
    start_nine_voices(chip, false);
    std::vector<int16_t> buffer(4096);
    size_t samples = 0;
    for (auto _ : state) {
        chip.write(0xBD, 0x20);
        chip.write(0xBD, 0x3F);
        chip.generate(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        samples += buffer.size();
    }
    state.counters["x_real_time"] = benchmark::Counter(double(samples) / opl2::kSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rhythm);

}  // namespace

BENCHMARK_MAIN();
