// Render speed of the OPL2 emulator alone, reported as times real time
// (49,716 samples a second of output).
#include <benchmark/benchmark.h>

#include <vector>

#include "chip/opl2_register_map.h"
#include "opl2/opl2_chip.h"

namespace {

// Nine voices, all sounding: FM with feedback, tremolo and vibrato on the
// carriers, sustained envelopes, each on its own note.
void start_nine_voices(opl2::Chip& chip, bool retrigger)
{
    chip.write(opl2::kTestRegister, opl2::kWaveformSelectEnable);
    chip.write(opl2::kRhythmRegister, opl2::kDeepTremolo | opl2::kDeepVibrato);
    for (int v = 0; v < opl2::kVoiceCount; ++v) {
        const uint8_t op = opl2::kOperatorOffset[v];
        chip.write(opl2::kCharacter + op, 0x21);
        chip.write(opl2::kCharacter + opl2::kCarrierOffset + op, 0xE1);
        chip.write(opl2::kLevel + op, 0x10);
        chip.write(opl2::kLevel + opl2::kCarrierOffset + op, 0x00);
        chip.write(opl2::kAttackDecay + op, 0xF2);
        chip.write(opl2::kAttackDecay + opl2::kCarrierOffset + op, 0xF3);
        chip.write(opl2::kSustainRelease + op, 0x24);
        chip.write(opl2::kSustainRelease + opl2::kCarrierOffset + op, 0x14);
        chip.write(opl2::kWaveSelect + op, v & 3);
        chip.write(opl2::kWaveSelect + opl2::kCarrierOffset + op, 0);
        chip.write(opl2::kFeedbackConnection + v, 0x0C);
        const unsigned fnum = 0x157 + 40 * v;
        chip.write(opl2::kFNumberLow + v, fnum & 0xFF);
        if (retrigger)
            chip.write(opl2::kKeyBlock + v, 0x10 | (fnum >> 8));
        chip.write(opl2::kKeyBlock + v, 0x30 | (fnum >> 8));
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
        chip.write(opl2::kRhythmRegister, opl2::kRhythmMode);
        chip.write(opl2::kRhythmRegister, opl2::kRhythmMode | opl2::kDrumKeys);
        chip.generate(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        samples += buffer.size();
    }
    state.counters["x_real_time"] = benchmark::Counter(double(samples) / opl2::kSampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rhythm);

}  // namespace

BENCHMARK_MAIN();
