// Live output through the sound device (SDL2, loaded when the device is
// opened): the card's DAC output at 49,716 Hz, mono; SDL converts it to what
// the device takes. Writing blocks while more than `ahead` seconds are
// queued, so a render that runs faster than real time is held to it.
#pragma once

#include <memory>
#include <string>

#include "tools/render/chip_timeline.h"

namespace render {

class LiveAudio {
public:
    LiveAudio();
    ~LiveAudio();

    // False with `error` set when there is no audio device.
    bool open(std::string& error, double ahead = 0.25);
    void write(const int16_t* samples, size_t n);
    // Waits until everything queued has been played.
    void drain();

    SampleSink sink()
    {
        return [this](const int16_t* s, size_t n) { write(s, n); };
    }

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace render
