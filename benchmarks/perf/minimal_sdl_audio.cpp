// The yardstick for the sound's memory: SDL2 started and one audio device opened,
// as the tones open theirs (48 kHz, mono, 16-bit, 1024 samples, paused), then
// nothing until standard input ends. The first line out says how it went.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void silence(void*, Uint8* stream, int lengthBytes) { std::memset(stream, 0, static_cast<std::size_t>(lengthBytes)); }

} // namespace

int main(int, char**)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = silence;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        std::printf("failed: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::printf("opened: driver %s, %d Hz\n", SDL_GetCurrentAudioDriver(), obtained.freq);
    std::fflush(stdout);

    char ignored[64];
    while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
