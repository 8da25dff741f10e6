#include "tools/render/live_audio.h"

#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include "opl2/opl2_dac.h"
#include "tools/common/shared_library.h"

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

// The few functions of SDL that play uses, from libSDL2 loaded when play
// starts: no other command loads the library (and the display and sound
// servers' libraries it pulls in). SDL 2 keeps its ABI under this name.
struct Sdl {
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
    decltype(&SDL_Delay) Delay = nullptr;

    bool load(std::string& error)
    {
        return library.open("libSDL2-2.0.so.0", error) && library.find("SDL_InitSubSystem", InitSubSystem, error) &&
               library.find("SDL_QuitSubSystem", QuitSubSystem, error) &&
               library.find("SDL_GetError", GetError, error) &&
               library.find("SDL_OpenAudioDevice", OpenAudioDevice, error) &&
               library.find("SDL_CloseAudioDevice", CloseAudioDevice, error) &&
               library.find("SDL_PauseAudioDevice", PauseAudioDevice, error) &&
               library.find("SDL_QueueAudio", QueueAudio, error) &&
               library.find("SDL_GetQueuedAudioSize", GetQueuedAudioSize, error) &&
               library.find("SDL_Delay", Delay, error);
    }

    tools::SharedLibrary library;
};

}  // namespace

struct LiveAudio::State {
    Sdl sdl;
    SDL_AudioDeviceID device = 0;
    bool sdl_started = false;
    uint32_t ahead_bytes = 0;
    std::vector<int16_t> shaped;

    ~State()
    {
        if (device)
            sdl.CloseAudioDevice(device);
        if (sdl_started)
            sdl.QuitSubSystem(SDL_INIT_AUDIO);
    }
};

LiveAudio::LiveAudio() = default;
LiveAudio::~LiveAudio() = default;

bool LiveAudio::open(std::string& error, double ahead)
{
    auto s = std::make_unique<State>();
    Sdl& sdl = s->sdl;
    if (!sdl.load(error)) {
        error = "no audio device (" + error + ")";
        return false;
    }
    QuietStderr quiet;
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio device (SDL: ") + sdl.GetError() + ")";
        return false;
    }
    s->sdl_started = true;
    SDL_AudioSpec want{};
    want.freq = 49716;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    s->device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s->device) {
        error = std::string("no audio device (SDL: ") + sdl.GetError() + ")";
        return false;
    }
    s->ahead_bytes = uint32_t(ahead * 49716) * 2;
    sdl.PauseAudioDevice(s->device, 0);
    state_ = std::move(s);
    return true;
}

void LiveAudio::write(const int16_t* samples, size_t n)
{
    State& s = *state_;
    s.shaped.resize(n);
    for (size_t i = 0; i < n; ++i)
        s.shaped[i] = opl2::dac_shape(samples[i]);
    while (s.sdl.GetQueuedAudioSize(s.device) > s.ahead_bytes)
        s.sdl.Delay(5);
    s.sdl.QueueAudio(s.device, s.shaped.data(), uint32_t(n * sizeof(int16_t)));
}

void LiveAudio::drain()
{
    const Sdl& sdl = state_->sdl;
    while (sdl.GetQueuedAudioSize(state_->device) > 0)
        sdl.Delay(10);
    sdl.Delay(100);  // what the device itself still holds
}

}  // namespace render
