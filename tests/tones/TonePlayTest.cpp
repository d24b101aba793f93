/*
 * Plays tones through the global Tone functions on a virtual clock and compares the recorded
 * divisor changes with exact step numbers. The fixture points that clock at a recording sink and
 * counts faults in a handler, so each test starts idle at step 0. One parameterised suite plays
 * accepted requests, the other refused ones; the single tests cover when play returns, stopping,
 * and the busy and idle states. The expected numbers follow from the length: 22 units to a tick,
 * rounded to a whole unit, with 3 steps for every 2 units and 65535 steps at most.
 */
#include "ErrorTrap.h"
#include "RecordingSink.h"
#include "Tone.h"
#include "ToneClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Lives outside the fixture because countFault is a free function with no test object to reach.
// SetUp zeroes it, or one test's faults would count in the next.
int faultsHandled = 0;

void countFault()
{
    // Counted before resuming, so the count stands however resumeNext leaves the handler.
    ++faultsHandled;
    ErrorTrap::resumeNext();
}

// Every test runs on the virtual clock: a wait inside play or waitUntilIdle counts
// the steps itself, so lengths and return points are exact step numbers.
class ToneTest : public testing::Test {
protected:
    RecordingSink sink;

    void SetUp() override
    {
        // Clears what an earlier test left in the trap before this test's handler goes in.
        ErrorTrap::reset();
        ErrorTrap::install(countFault);
        faultsHandled = 0;
        Tone::useVirtualClock(sink);
    }
    void TearDown() override
    {
        // The tone player is global but the sink is a member of this test object, so the player
        // must be moved to another sink before the object is destroyed.
        Tone::useVirtualClock(Tone::silentSink());
        ErrorTrap::reset();
    }
};

// The two arguments of Tone::play, in its order. A frequency of 0 asks for a pause.
struct Request {
    std::int16_t frequencyHz;
    float durationTicks;
};

struct SequenceCase {
    std::string name;
    std::vector<Request> requests;
    // Each change is the step at which the divisor was set and the divisor itself; the last one is
    // quiet, and a request that plays nothing leaves the list empty.
    std::vector<Change> changes;

    // GoogleTest finds this by argument lookup and prints the case's name in failure messages
    // instead of its raw bytes.
    friend void PrintTo(const SequenceCase& testCase, std::ostream* out) { *out << testCase.name; }
};

// ToneTest already derives from testing::Test, so only the parameter interface is added here.
class ToneSequenceTest : public ToneTest, public testing::WithParamInterface<SequenceCase> {};

TEST_P(ToneSequenceTest, SoundsEachToneForItsLengthWithNoGap)
{
    for (const Request& request : GetParam().requests) {
        Tone::play(request.frequencyHz, request.durationTicks);
    }
    // The last play returns while its tone is still sounding or queued, so the closing quiet is
    // recorded only during this wait.
    Tone::waitUntilIdle();
    EXPECT_EQ(sink.changes, GetParam().changes);
}

// Divisors: 1193180 / 800 = 1491, / 100 = 11931, / 50 = 23863, / 37 = 32248, / 32767 = 36.
INSTANTIATE_TEST_SUITE_P(
    Tones, ToneSequenceTest,
    testing::Values(
        SequenceCase{"exitNotice", {{800, 3}}, {{0, 1491}, {99, quiet}}},
        SequenceCase{"alertThenFaultTone", {{100, 7}, {50, 7}}, {{0, 11931}, {231, 23863}, {462, quiet}}},
        SequenceCase{"oneTickIs33Steps", {{37, 1}}, {{0, 32248}, {33, quiet}}},
        SequenceCase{"highestPitch", {{32767, 1}}, {{0, 36}, {33, quiet}}},
        SequenceCase{"pause", {{0, 3}}, {{0, Tone::pauseDivisor}, {99, quiet}}},
        SequenceCase{"pauseBetweenTones",
                     {{800, 3}, {0, 1}, {800, 1}},
                     {{0, 1491}, {99, Tone::pauseDivisor}, {132, 1491}, {165, quiet}}},
        SequenceCase{"oneUnitIsOneStep", {{800, 1.0f / 22.0f}}, {{0, 1491}, {1, quiet}}},
        SequenceCase{"unitsRoundTiesToEven", {{800, 0.75f}}, {{0, 1491}, {24, quiet}}}, // 16.5 units: 16
        SequenceCase{"tooShortDoesNothing", {{800, 0.01f}}, {}},
        SequenceCase{"longestLength", {{800, 5000}}, {{0, 1491}, {65535, quiet}}},
        SequenceCase{"justBelowTheDurationLimit", {{800, 65535.4f}}, {{0, 1491}, {65535, quiet}}}),
    [](const testing::TestParamInfo<SequenceCase>& testCase) { return testCase.param.name; });

// With tones of 231, 231, 99 and 33 steps, the first ends at 231 and the second at 462. The second
// play therefore returns at 230 and the fourth at 461, one step before each end, which leaves time
// to queue the next tone without a gap.
TEST_F(ToneTest, PlayReturnsOnceTheToneBeforeHasOneStepLeft)
{
    // The first returns at once; the second waits for the first's last step; the
    // third finds room beside it (two tones queued); the fourth waits for the second.
    const struct {
        Request request;
        std::uint64_t returnStep;
    } plays[] = {{{100, 7}, 0}, {{50, 7}, 230}, {{800, 3}, 230}, {{37, 1}, 461}};

    for (const auto& play : plays) {
        Tone::play(play.request.frequencyHz, play.request.durationTicks);
        EXPECT_EQ(Tone::currentStep(), play.returnStep) << play.request.frequencyHz << " Hz";
    }
    Tone::waitUntilIdle();
    EXPECT_EQ(sink.changes,
              (std::vector<Change>{{0, 11931}, {231, 23863}, {462, 1491}, {561, 32248}, {594, quiet}}));
}

// 0.01 tick is 0.22 units and rounds to none, so play returns before it waits. Had it waited
// first, the clock would stand at step 98.
TEST_F(ToneTest, TooShortALengthDoesNotWaitForTheSoundingTone)
{
    Tone::play(800, 3);
    Tone::play(100, 0.01f);
    EXPECT_EQ(Tone::currentStep(), 0u);
    Tone::waitUntilIdle();
    EXPECT_EQ(sink.changes, (std::vector<Change>{{0, 1491}, {99, quiet}}));
}

TEST_F(ToneTest, StopSilencesAtOnceAndDropsTheWaitingTones)
{
    // Negative zero compares equal to zero, so it has to stop the sound like 0.0f and not fault
    // like a negative length.
    const struct {
        const char* name;
        void (*stop)();
    } stoppers[] = {
        {"zero duration", [] { Tone::play(800, 0.0f); }},
        {"negative zero duration", [] { Tone::play(800, -0.0f); }},
        {"Tone::stop", [] { Tone::stop(); }},
    };
    for (const auto& stopper : stoppers) {
        // Restarts the step count for each stopper; the recording is then cleared so that it holds
        // this round's changes alone.
        Tone::useVirtualClock(sink);
        sink.changes.clear();
        Tone::play(800, 3);
        Tone::play(100, 7); // returns at step 98 with its tone queued

        stopper.stop();

        EXPECT_FALSE(Tone::busy()) << stopper.name;
        // Runs far past the 231 steps of the dropped tone, which would show up as a further change
        // if it were still queued.
        Tone::advanceSteps(1000);
        EXPECT_EQ(sink.changes, (std::vector<Change>{{0, 1491}, {98, quiet}})) << stopper.name;
        EXPECT_EQ(faultsHandled, 0) << stopper.name;
    }
}

// With nothing sounding there is nothing to silence: no quiet is recorded at step 0, and the next
// tone still starts there.
TEST_F(ToneTest, ZeroDurationWhileIdleChangesNothing)
{
    Tone::play(800, 0.0f);
    Tone::play(800, 1);
    Tone::waitUntilIdle();
    EXPECT_EQ(sink.changes, (std::vector<Change>{{0, 1491}, {33, quiet}}));
}

// One tick is 33 steps, so the player is busy after 32 and idle after one more.
TEST_F(ToneTest, BusyWhileAToneSoundsUntilItsLastStep)
{
    EXPECT_FALSE(Tone::busy());
    Tone::play(800, 1);
    EXPECT_TRUE(Tone::busy());
    Tone::advanceSteps(32);
    EXPECT_TRUE(Tone::busy());
    Tone::advanceSteps(1);
    EXPECT_FALSE(Tone::busy());
}

// The wait returns at once when idle, and after two tones of 231 steps it returns at 462, not at
// the end of the first.
TEST_F(ToneTest, WaitUntilIdleReturnsWhenTheLastToneEnds)
{
    Tone::waitUntilIdle();
    EXPECT_EQ(Tone::currentStep(), 0u);
    Tone::play(100, 7);
    Tone::play(50, 7);
    Tone::waitUntilIdle();
    EXPECT_EQ(Tone::currentStep(), 462u);
    EXPECT_FALSE(Tone::busy());
}

struct FaultCase {
    std::string name;
    Request request;
    std::uint64_t stepOfFaultBehindATone; // a refused frequency faults only after the wait

    friend void PrintTo(const FaultCase& testCase, std::ostream* out) { *out << testCase.name; }
};

class ToneFaultTest : public ToneTest, public testing::WithParamInterface<FaultCase> {};

// Each request is tried twice, first while idle and then behind a tone of 99 steps, which must
// play out undisturbed.
TEST_P(ToneFaultTest, FaultsAndQueuesNothing)
{
    const Request request = GetParam().request;
    const auto playRequest = [request] { Tone::play(request.frequencyHz, request.durationTicks); };

    EXPECT_FALSE(ErrorTrap::step(playRequest)) << "while idle";
    EXPECT_EQ(faultsHandled, 1);
    EXPECT_FALSE(Tone::busy());
    EXPECT_TRUE(sink.changes.empty());

    Tone::play(800, 3);
    EXPECT_FALSE(ErrorTrap::step(playRequest)) << "behind a tone";
    EXPECT_EQ(faultsHandled, 2);
    // A bad length is refused before any waiting, at step 0. A bad frequency is noticed only after
    // the wait for the tone's last step, at 98.
    EXPECT_EQ(Tone::currentStep(), GetParam().stepOfFaultBehindATone);
    Tone::waitUntilIdle();
    EXPECT_EQ(sink.changes, (std::vector<Change>{{0, 1491}, {99, quiet}}));
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ToneFaultTest,
    testing::Values(FaultCase{"negativeDuration", {800, -1}, 0},
                    FaultCase{"smallestNegativeDuration", {800, -std::numeric_limits<float>::denorm_min()}, 0},
                    FaultCase{"durationRoundingTo65536", {800, 65535.5f}, 0},
                    FaultCase{"infiniteDuration", {800, std::numeric_limits<float>::infinity()}, 0},
                    FaultCase{"durationNotANumber", {800, std::numeric_limits<float>::quiet_NaN()}, 0},
                    FaultCase{"frequency36", {36, 1}, 98},
                    FaultCase{"frequency1", {1, 1}, 98},
                    FaultCase{"negativeFrequency", {-1, 1}, 98},
                    FaultCase{"lowestFrequency", {-32768, 1}, 98}),
    [](const testing::TestParamInfo<FaultCase>& testCase) { return testCase.param.name; });

} // namespace
