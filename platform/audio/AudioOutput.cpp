#include "AudioOutput.h"

#include "LockingDisplay.h"
#include "SdlAudioFunctions.h"
#include "SdlLibrary.h"
#include "ToneClock.h"
#include "ToneQueue.h"
#include "ToneRenderer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace AudioOutput {

namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::microseconds;

// How long a tone waits for a device that is still being opened (a wedged sound
// server can hold SDL up for half a minute) before the bell takes over.
constexpr auto deviceWait = std::chrono::seconds(3);

// A paused SDL device still wakes its thread to feed silence, so a device left
// without tones this long is closed; the next tone opens it again.
constexpr auto idleDeviceClose = std::chrono::seconds(5);

// About 21 ms at 48 kHz: a tone starts that soon after it is asked for.
constexpr std::uint16_t bufferSamples = 1024;

constexpr std::int64_t microsecondsPerTenSeconds = 10'000'000;

enum class Mode {
    opening, // tones wait for the device
    sound,   // the device renders the tones and counts their steps
    bell,    // no device: this output counts the steps in real time and rings the bell
};

// Everything the output's threads share; used with mutex held unless marked.
struct Output {
    explicit Output(Console::Display& shown) : display(shown) {}

    void noteChange()
    {
        const std::lock_guard lock(mutex);
        ++changes;
        wake.notify_all();
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t changes = 0; // bumped at every change the controller must look at
    Mode mode = Mode::opening;
    bool ending = false;
    bool openerStarted = false; // the device is opened when the first tone asks for it
    bool openerDone = false;
    SDL_AudioDeviceID device = 0; // in Mode::sound
    std::optional<SdlAudioFunctions> sdl; // from the first device on

    LockingDisplay display;                                                // thread-safe itself
    ToneRenderer renderer{preferredSampleRateHz, [this] { noteChange(); }}; // thread-safe itself
    std::thread opener;
    std::thread controller;
};

// Every output ever started. None is freed: an opener stuck in SDL may still use
// its output after stop has given up on it.
std::vector<Output*>& outputs()
{
    static auto& started = *new std::vector<Output*>();
    return started;
}

Output* running = nullptr;

// ALSA reports a missing device on standard error, which is the terminal: fd 2
// goes to /dev/null while SDL opens or closes the device.
class QuietStandardError {
public:
    QuietStandardError() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1))
    {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStandardError()
    {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

// The threads' names, as the system's tools show them.
void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

void renderSamples(void* renderer, Uint8* stream, int lengthBytes)
{
    const auto samples = static_cast<std::size_t>(lengthBytes) / sizeof(std::int16_t);
    static_cast<ToneRenderer*>(renderer)->render({reinterpret_cast<std::int16_t*>(stream), samples});
}

// Only the audio is ended, not the whole of SDL: the window may be using the rest.
void closeDevice(const SdlAudioFunctions& sdl, SDL_AudioDeviceID device)
{
    const QuietStandardError quiet;
    sdl.CloseAudioDevice(device);
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
}

// The opener's thread: SDL's loading, its start and the device's opening, which
// may take long. Without the library the bell takes over, as without a device.
void openDevice(Output& output)
{
    nameThisThread("tallyrex-audio");
    const std::optional<SdlAudioFunctions> sdl = loadSdlAudio();
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained{};
    if (sdl) {
        SdlLibrary::setHints(sdl->library);
        const QuietStandardError quiet;
        if (sdl->InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec wanted{};
            wanted.freq = preferredSampleRateHz;
            wanted.format = AUDIO_S16SYS;
            wanted.channels = 1;
            wanted.samples = bufferSamples;
            wanted.callback = renderSamples;
            wanted.userdata = &output.renderer;
            // A device of another rate is taken at its rate: the square wave is drawn
            // for it, not resampled. It opens paused.
            device = sdl->OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            if (device == 0) {
                sdl->QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    std::unique_lock lock(output.mutex);
    output.openerDone = true;
    if (output.mode == Mode::opening && !output.ending) {
        if (device != 0) {
            output.renderer.setSampleRate(obtained.freq);
            output.device = std::exchange(device, 0);
            output.sdl = sdl;
            output.mode = Mode::sound;
        } else {
            output.mode = Mode::bell;
        }
    }
    ++output.changes;
    output.wake.notify_all();
    lock.unlock();
    // Too late: the bell has taken over, or the program is ending.
    if (device != 0) {
        closeDevice(*sdl, device);
    }
    // SDL frees what it keeps for a thread by itself only for the threads it made.
    if (sdl) {
        sdl->TLSCleanup();
    }
}

// The controller's thread: the device runs while a tone sounds, or, without a
// device, the steps are counted from the monotonic clock and each tone rings the bell.
class Controller {
public:
    explicit Controller(Output& output) : output_(output), lock_(output.mutex) {}

    void run()
    {
        while (!output_.ending) {
            seen_ = output_.changes;
            switch (output_.mode) {
            case Mode::opening: awaitDevice(); break;
            case Mode::sound: followTones(); break;
            case Mode::bell: ringAndCount(); break;
            }
        }
        // This thread has paused and closed devices: what SDL kept for it goes.
        if (output_.sdl) {
            const auto cleanUp = output_.sdl->TLSCleanup;
            lock_.unlock();
            cleanUp();
        }
    }

private:
    // False when the deadline came first.
    bool waitForChange(std::optional<Clock::time_point> deadline = std::nullopt)
    {
        const auto changed = [this] { return output_.changes != seen_ || output_.ending; };
        if (!deadline) {
            output_.wake.wait(lock_, changed);
            return true;
        }
        return output_.wake.wait_until(lock_, *deadline, changed);
    }

    void awaitDevice()
    {
        // A device that arrives after its tone has ended still stays a while.
        idleSince_ = Clock::now();
        if (!output_.renderer.sounding()) {
            waitForChange();
            return;
        }
        if (!output_.openerStarted) {
            startOpener();
        }
        if (!toneWaitsSince_) {
            toneWaitsSince_ = Clock::now();
        }
        if (!waitForChange(*toneWaitsSince_ + deviceWait) && output_.mode == Mode::opening) {
            output_.mode = Mode::bell;
        }
    }

    void startOpener()
    {
        output_.openerStarted = true;
        output_.openerDone = false;
        try {
            output_.opener = std::thread(openDevice, std::ref(output_));
        } catch (const std::system_error&) {
            output_.openerDone = true;
            output_.mode = Mode::bell;
        }
    }

    void followTones()
    {
        const bool wanted = output_.renderer.sounding();
        if (wanted != deviceRunning_) {
            deviceRunning_ = wanted;
            idleSince_ = Clock::now();
            const SDL_AudioDeviceID device = output_.device;
            const auto pause = output_.sdl->PauseAudioDevice;
            // SDL takes the device's lock, which its callback holds while it counts steps.
            lock_.unlock();
            pause(device, wanted ? 0 : 1);
            lock_.lock();
            return;
        }
        if (wanted || waitForChange(idleSince_ + idleDeviceClose)) {
            if (wanted) {
                waitForChange();
            }
            return;
        }
        closeIdleDevice();
    }

    // Back to the state before the first tone: the next one opens the device again.
    void closeIdleDevice()
    {
        const SDL_AudioDeviceID device = std::exchange(output_.device, 0);
        std::thread opener = std::exchange(output_.opener, {});
        const SdlAudioFunctions sdl = *output_.sdl;
        output_.mode = Mode::opening;
        output_.openerStarted = false;
        output_.openerDone = false;
        toneWaitsSince_.reset();
        lock_.unlock();
        opener.join(); // it has long returned: it handed the device over
        closeDevice(sdl, device);
        lock_.lock();
    }

    void ringAndCount()
    {
        if (const int bells = output_.renderer.takeTonesStarted(); bells > 0) {
            lock_.unlock();
            for (int bell = 0; bell < bells; ++bell) {
                output_.display.ringBell();
            }
            lock_.lock();
            return;
        }
        if (!output_.renderer.sounding()) {
            counting_ = false;
            waitForChange();
            return;
        }
        const Clock::time_point now = Clock::now();
        if (!counting_) {
            counting_ = true;
            origin_ = now;
            stepsCounted_ = 0;
        }
        const std::uint64_t due = stepsDueAt(now);
        if (due > stepsCounted_) {
            const auto steps = static_cast<std::uint32_t>(std::min<std::uint64_t>(due - stepsCounted_, UINT32_MAX));
            stepsCounted_ += steps;
            lock_.unlock();
            Tone::advanceSteps(steps);
            lock_.lock();
            return;
        }
        waitForChange(timeOfStep(stepsCounted_ + 1));
    }

    // Whole steps since the origin: a late wake catches up in full.
    std::uint64_t stepsDueAt(Clock::time_point now) const
    {
        const std::int64_t elapsed = std::chrono::duration_cast<Microseconds>(now - origin_).count();
        return static_cast<std::uint64_t>(elapsed * Tone::stepsPerTenSeconds / microsecondsPerTenSeconds);
    }

    Clock::time_point timeOfStep(std::uint64_t step) const
    {
        const auto steps = static_cast<std::int64_t>(step);
        return origin_ +
               Microseconds((steps * microsecondsPerTenSeconds + Tone::stepsPerTenSeconds - 1) / Tone::stepsPerTenSeconds);
    }

    Output& output_;
    std::unique_lock<std::mutex> lock_;
    std::uint64_t seen_ = 0;
    std::optional<Clock::time_point> toneWaitsSince_;
    bool deviceRunning_ = false;
    Clock::time_point idleSince_;
    bool counting_ = false;
    Clock::time_point origin_;
    std::uint64_t stepsCounted_ = 0;
};

void runController(Output& output)
{
    nameThisThread("tallyrex-tones");
    Controller(output).run();
}

} // namespace

Console::Display& start(Console::Display& display)
{
    stop();
    auto* output = new Output(display);
    outputs().push_back(output);
    running = output;
    Tone::useDrivenClock(output->renderer);
    try {
        output->controller = std::thread(runController, std::ref(*output));
    } catch (const std::system_error&) {
        // Nothing could count the steps: the tones stay silent, timed by the clock thread.
        Tone::useRealClock(Tone::silentSink());
        running = nullptr;
    }
    return output->display;
}

void stop()
{
    Output* output = std::exchange(running, nullptr);
    if (output == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(output->mutex);
        output->ending = true;
        ++output->changes;
        output->wake.notify_all();
    }
    // Once the controller has ended, nothing starts or closes a device but this.
    output->controller.join();
    bool openerDone = false;
    SDL_AudioDeviceID device = 0;
    std::optional<SdlAudioFunctions> sdl;
    {
        const std::lock_guard lock(output->mutex);
        openerDone = output->openerDone;
        device = std::exchange(output->device, 0);
        sdl = output->sdl;
    }
    // An opener still inside SDL closes its own device when it comes back.
    if (output->opener.joinable()) {
        if (openerDone) {
            output->opener.join();
        } else {
            output->opener.detach();
        }
    }
    if (device != 0) {
        closeDevice(*sdl, device);
    }
}

} // namespace AudioOutput
