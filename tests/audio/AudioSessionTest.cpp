#include "AudioOutput.h"
#include "ProgramSession.h"
#include "SampleAnalysis.h"
#include "SdlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ProgramSession::endedNormally;
using ProgramSession::Session;
using ProgramSession::TemporaryDirectory;
using SampleAnalysis::frequencyHz;
using SampleAnalysis::steps;

constexpr int rateHz = AudioOutput::preferredSampleRateHz;

// The pitch the timer's whole divisor gives.
double pitchOf(int frequencyHz)
{
    const int divisor = 1193180 / frequencyHz;
    return 1193180.0 / divisor;
}

struct Heard {
    double frequencyHz;
    double lengthSteps;
};

Heard heard(std::span<const std::int16_t> tone) { return {frequencyHz(tone, rateHz), steps(tone.size(), rateHz)}; }

void expectTone(const Heard& tone, int frequencyHz, double lengthSteps, const char* what)
{
    EXPECT_NEAR(tone.frequencyHz, pitchOf(frequencyHz), pitchOf(frequencyHz) * 0.01) << what;
    EXPECT_NEAR(tone.lengthSteps, lengthSteps, 1.0) << what;
}

// The disk driver writes what the device plays, silence included, in real time.
TEST(AudioSession, TheDiskDriverRecordsEachToneAtItsPitchForItsLength)
{
    const TemporaryDirectory directory;
    const std::string recording = directory.path() + "/tones.raw";
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", recording}};
    session.input = {
        {0ms, "/5\n"},          // a refused line: the alert
        {1000ms, "5/0\n"},      // a division by zero: the fault tone
        {1000ms, "/5\n5/0\n"},  // the fault tone queued while the alert sounds
        {1500ms, "\n"},         // the exit notice
    };
    session.waitBeforeEnd = 1000ms;
    const auto result = ProgramSession::run(session);
    ASSERT_TRUE(endedNormally(result));

    const std::vector<std::int16_t> samples = SampleAnalysis::readSamples(recording);
    const auto spans = SampleAnalysis::soundingSpans(samples);
    ASSERT_EQ(spans.size(), 4u) << "the tones heard apart";
    const std::span<const std::int16_t> all(samples);
    const auto toneOf = [&all](const SampleAnalysis::Span& span) { return all.subspan(span.begin, span.length()); };

    expectTone(heard(toneOf(spans[0])), 100, 231, "alert");
    expectTone(heard(toneOf(spans[1])), 50, 231, "fault tone");
    expectTone(heard(toneOf(spans[3])), 800, 99, "exit notice");

    // The alert and the fault tone after it: one run of sound, as long as both.
    const auto both = toneOf(spans[2]);
    EXPECT_NEAR(steps(both.size(), rateHz), 462, 1.0);
    const std::size_t join = SampleAnalysis::joinOf(both, rateHz / (2 * pitchOf(100)), rateHz / (2 * pitchOf(50)));
    expectTone(heard(both.first(join)), 100, 231, "alert before a fault");
    expectTone(heard(both.subspan(join)), 50, 231, "fault after the alert");
}

TEST(AudioSession, EndingTheProgramCutsTheToneOff)
{
    const TemporaryDirectory directory;
    const std::string recording = directory.path() + "/tones.raw";
    Session session;
    session.environment = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", recording}};
    session.input = {{0ms, "/5\n"}};
    session.waitBeforeEnd = 100ms;
    const auto result = ProgramSession::run(session);
    ASSERT_TRUE(endedNormally(result));
    for (const auto& span : SampleAnalysis::soundingSpans(SampleAnalysis::readSamples(recording))) {
        EXPECT_LT(steps(span.length(), rateHz), 200);
    }
}

// SDL's own SIGTERM handler would keep the program from ending on kill; SDL forgets
// the hint against it when it quits, so the device closed after five idle seconds
// and opened again by the next tone is tried too.
TEST(AudioSession, TheProgramStillEndsOnSigterm)
{
    struct Run {
        std::vector<ProgramSession::Typing> input;
        ProgramSession::Milliseconds terminateAfter;
    };
    for (const Run& run : {Run{{{0ms, "/5\n"}}, 500ms}, Run{{{0ms, "/5\n"}, {6500ms, "/5\n"}}, 8000ms}}) {
        Session session;
        session.environment = {{"SDL_AUDIODRIVER", "dummy"}};
        session.input = run.input;
        session.waitBeforeEnd = 30s;
        session.terminateAfter = run.terminateAfter;
        const auto result = ProgramSession::run(session);
        EXPECT_FALSE(result.timedOut);
        EXPECT_LT(result.elapsed, run.terminateAfter + 5s) << run.input.size() << " tones";
    }
}

// SDL2 and the libraries it brings are mapped at the first tone, never at start:
// a session without a tone never maps them. The dynamic loader tells what it loads.
TEST(AudioSession, SdlIsLoadedAtTheFirstToneOnly)
{
    const auto loaderReportFor = [](const char* lines) {
        Session session;
        session.environment = {{"SDL_AUDIODRIVER", "dummy"}, {"LD_DEBUG", "files"}};
        session.input = {{0ms, lines}};
        session.waitBeforeEnd = 1000ms;
        return ProgramSession::run(session).errors;
    };
    const std::string loaded = std::string("file=") + SdlLibrary::runtimeName + " [0];  dynamically loaded by";
    const std::string withoutTone = loaderReportFor("12*3\n");
    EXPECT_EQ(withoutTone.find("file=libSDL2"), std::string::npos) << withoutTone;
    const std::string withTone = loaderReportFor("/5\n");
    EXPECT_NE(withTone.find(loaded), std::string::npos) << withTone;
}

// The terminal's bell stands in for a missing device or a missing SDL, once for
// each tone, and is never rung while the device plays.
TEST(AudioSession, OnATerminalWithoutADeviceEachToneRingsTheBellOnce)
{
    const auto bellsWith = [](const char* driver, const char* library) {
        Session session;
        session.environment = {{"SDL_AUDIODRIVER", driver}, {"TALLYREX_SDL2_LIBRARY", library}};
        // The alert and the fault tone after it, then the exit notice; then the end,
        // each once the tones before it have had the time to sound.
        session.typeOnceRaw = true;
        session.input = {{0ms, "/5\r5/0\r"}, {1000ms, "\r"}, {500ms, "\r"}};
        const auto result = ProgramSession::runOnTerminal(session);
        EXPECT_TRUE(endedNormally(result)) << driver << ", " << library;
        return std::count(result.output.begin(), result.output.end(), '\a');
    };
    EXPECT_EQ(bellsWith("no-such-driver", SdlLibrary::runtimeName), 3);
    EXPECT_EQ(bellsWith("dummy", "libSDL2-missing.so.0"), 3);
    EXPECT_EQ(bellsWith("dummy", SdlLibrary::runtimeName), 0);
}

// Every way of having no usable device: the session goes on and ends as with sound,
// on a screen that nothing has written over.
struct NoSound {
    const char* what;
    std::map<std::string, std::optional<std::string>> environment;
};

class WithoutSound : public testing::TestWithParam<NoSound> {};

TEST_P(WithoutSound, TheSessionRunsAndEndsAsWithSound)
{
    const TemporaryDirectory directory;
    Session session;
    session.environment = GetParam().environment;
    for (auto& [name, value] : session.environment) {
        if (value && value->starts_with("@")) {
            value = directory.path() + "/" + value->substr(1);
        }
    }
    // ALSA, told of a card that is not there, reports it on standard error.
    std::ofstream(directory.path() + "/asound.conf") << "pcm.!default { type hw card \"missing\" }\n";
    // A file nobody reads from: SDL's disk driver waits for ever to open it.
    mkfifo((directory.path() + "/unread").c_str(), 0600);
    session.input = {{0ms, "/5\n5/0\n"}, {200ms, "\n"}};
    session.waitBeforeEnd = 200ms;

    const auto result = ProgramSession::run(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_LT(result.elapsed, 15s);
    EXPECT_NE(result.output.find("Calculation:           5/ 0 =         0.00000"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Press return again to Exit"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, WithoutSound,
    testing::Values(
        NoSound{"dummy", {{"SDL_AUDIODRIVER", "dummy"}}},
        NoSound{"unknown", {{"SDL_AUDIODRIVER", "no-such-driver"}}},
        NoSound{"noLibrary", {{"SDL_AUDIODRIVER", "dummy"}, {"TALLYREX_SDL2_LIBRARY", "libSDL2-missing.so.0"}}},
        NoSound{"alsa", {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", "@asound.conf"}}},
        NoSound{"unwritable", {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "@missing/tones.raw"}}},
        NoSound{"neverOpens", {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "@unread"}}}),
    [](const testing::TestParamInfo<NoSound>& run) { return std::string(run.param.what); });

} // namespace
