#include "tools/render/live_audio.h"

#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include "opl2/opl2_dac.h"

namespace render {
namespace {

// The sound libraries below SDL print their own complaints on stderr while
// they look for a device (ALSA with no card, say). The user gets one clear
// message from us instead, so stderr is quiet while the device is opened.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStderr()
    {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace

struct LiveAudio::State {
    SDL_AudioDeviceID device = 0;
    bool sdl_started = false;
    uint32_t ahead_bytes = 0;
    std::vector<int16_t> shaped;

    ~State()
    {
        if (device)
            SDL_CloseAudioDevice(device);
        if (sdl_started)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

LiveAudio::LiveAudio() = default;
LiveAudio::~LiveAudio() = default;

bool LiveAudio::open(std::string& error, double ahead)
{
    auto s = std::make_unique<State>();
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio device (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    s->sdl_started = true;
    SDL_AudioSpec want{};
    want.freq = 49716;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    s->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s->device) {
        error = std::string("no audio device (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    s->ahead_bytes = uint32_t(ahead * 49716) * 2;
    SDL_PauseAudioDevice(s->device, 0);
    state_ = std::move(s);
    return true;
}

void LiveAudio::write(const int16_t* samples, size_t n)
{
    State& s = *state_;
    s.shaped.resize(n);
    for (size_t i = 0; i < n; ++i)
        s.shaped[i] = opl2::dac_shape(samples[i]);
    while (SDL_GetQueuedAudioSize(s.device) > s.ahead_bytes)
        SDL_Delay(5);
    SDL_QueueAudio(s.device, s.shaped.data(), uint32_t(n * sizeof(int16_t)));
}

void LiveAudio::drain()
{
    while (SDL_GetQueuedAudioSize(state_->device) > 0)
        SDL_Delay(10);
    SDL_Delay(100);  // what the device itself still holds
}

}  // namespace render
