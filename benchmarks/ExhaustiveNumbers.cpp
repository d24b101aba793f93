// Runs every finite binary32 value through NumberText::expand, toText and the two
// digit pictures and holds each result against an exact check or a second opinion.
//   exhaustive_numbers [--threads N] [--first BITS] [--last BITS] [--stride S]
// BITS may be written in hex (0x...). Exit status 0 when nothing disagreed.

#include "ExpansionCheck.h"
#include "NumberText.h"
#include "PlainForms.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both pictures must stay the ones plainWidePicture and plainNarrowPicture are written for, 10 and
// 5 places and 7 and 3; changing one side alone would make values fail.
constexpr std::string_view widePicture = "##########.#####";
constexpr std::string_view narrowPicture = "#######.###";
constexpr std::size_t failuresKept = 10;

struct Options {
    // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed,
    // since main waits until the workers have covered the range.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // Bit patterns, both ends included, held in 64 bits so that the count of the full range, 2^32,
    // does not overflow.
    std::uint64_t first = 0;
    std::uint64_t last = 0xFFFFFFFF;
    std::uint64_t stride = 1;
};

struct Failure {
    std::uint32_t bits;
    std::string what;
};

struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t failures = 0;
    std::uint64_t ties = 0;
    std::vector<Failure> first;

    // Counts each failure but keeps the text of the first ten only, which bounds the memory. One
    // value can add several failures.
    void fail(std::uint32_t bits, std::string what)
    {
        ++failures;
        if (first.size() < failuresKept) {
            first.push_back({bits, std::move(what)});
        }
    }
};

// Pieces joined into one text (kept clear of "literal" + std::string, which g++ 12
// misreads as an overlapping copy at -O3).
std::string joined(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

// Records a failure when one of the product's texts differs from the expected one.
void same(Tally& tally, std::uint32_t bits, const char* form, std::string_view got, std::string_view expected)
{
    if (got != expected) {
        tally.fail(bits, joined({form, " gave '", got, "', expected '", expected, "'"}));
    }
}

// The other 16-digit neighbour of a value that lies exactly halfway between two.
Expansion64 otherNeighbour(float x, const Expansion64& chosen, ExpansionChecker& checker)
{
    // The chosen digits widened to 16, moved one unit either way.
    const int widening = NumberText::DecimalDigits::maxDigits - chosen.digitCount;
    std::uint64_t widened = chosen.digits;
    for (int i = 0; i < widening; ++i) {
        widened *= 10;
    }
    for (const int step : {1, -1}) {
        std::string digits = std::to_string(step > 0 ? widened + 1 : widened - 1);
        NumberText::DecimalDigits d;
        d.sign = chosen.negative ? '-' : ' ';
        d.exponent = chosen.exponent - widening;
        // Restores the form check demands, without trailing zeros: 1999999999999999 + 1 becomes 2
        // with 15 added to the exponent. It also brings 9999999999999999 + 1, 17 digits long, down
        // to one digit before the copy into d.
        while (digits.size() > 1 && digits.back() == '0') {
            digits.pop_back();
            ++d.exponent;
        }
        d.digitCount = static_cast<int>(digits.size());
        std::copy(digits.begin(), digits.end(), d.digits.begin());
        // In a tie only the neighbour on the far side of x passes, as the other one lies one and a
        // half units away.
        if (ExpansionChecker::Result other = checker.check(x, d); other.problem.empty()) {
            return other.expansion;
        }
    }
    return chosen; // no tie after all; the main check has said so already
}

// Takes one finite value through the whole comparison: expand is proved first, then the texts made
// from its digits are held against the plain forms, and last the float overloads against those
// texts.
void checkValue(std::uint32_t bits, ExpansionChecker& checker, Tally& tally)
{
    const float x = std::bit_cast<float>(bits);
    const NumberText::DecimalDigits d = NumberText::expand(x);
    const ExpansionChecker::Result checked = checker.check(x, d);
    // The plain forms need a well-formed, exact expansion, so a bad one is reported once and the
    // texts are left out.
    if (!checked.problem.empty()) {
        tally.fail(bits, joined({"expand gave ", {&d.sign, 1}, d.digitText(), "e", std::to_string(d.exponent), ": ",
                                 checked.problem}));
        return;
    }
    const Expansion64& exact = checked.expansion;
    const std::string text = NumberText::toText(d);
    const std::string wide = NumberText::pictureText(widePicture, d);
    const std::string narrow = NumberText::pictureText(narrowPicture, d);
    same(tally, bits, "toText", text, plainToText(exact).view());
    same(tally, bits, "wide picture", wide, plainWidePicture(exact).view());
    same(tally, bits, "narrow picture", narrow, plainNarrowPicture(exact).view());
    // The float forms are defined through the expansion but skip its digits' text, so
    // every value shows they keep to it.
    same(tally, bits, "toText(float)", NumberText::toText(x), text);
    same(tally, bits, "wide picture(float)", NumberText::pictureText(widePicture, x), wide);
    same(tally, bits, "narrow picture(float)", NumberText::pictureText(narrowPicture, x), narrow);
    // How a tie is broken is free, so it must not show in any text.
    if (checked.tie) {
        ++tally.ties;
        const Expansion64 other = otherNeighbour(x, exact, checker);
        same(tally, bits, "toText of the other tie neighbour", plainToText(other).view(), text);
        same(tally, bits, "wide picture of the other tie neighbour", plainWidePicture(other).view(), wide);
        same(tally, bits, "narrow picture of the other tie neighbour", plainNarrowPicture(other).view(), narrow);
    }
}

// Both have all eight exponent bits set: 0x7F800000 is infinity and 0x7FC00000 a NaN, while
// 0x7F7FFFFF, the largest finite value, still counts. The sign bit is masked out, so negative ones
// are caught too.
bool isInfinityOrNaN(std::uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u; }

// Shares the range among the workers through one atomic index. Run work on each thread, join them
// all, then call total.
class Sweep {
public:
    // Both ends count, hence the + 1: 0 to 10 with stride 3 gives 10 / 3 + 1 = 4 patterns, 0, 3, 6
    // and 9. The stride must not be 0 and first must not exceed last, which readOptions sees to.
    explicit Sweep(const Options& options)
        : options_(options), count_((options.last - options.first) / options.stride + 1)
    {
    }

    std::uint64_t count() const { return count_; }
    std::uint64_t done() const { return done_.load(); }
    bool finished() const { return done_.load() == count_; }

    // Takes chunks of the range until none is left.
    void work()
    {
        ExpansionChecker checker;
        Tally tally;
        for (;;) {
            // fetch_add hands each chunk to one worker only. The index runs past count_ once for
            // each worker, which then stops.
            const std::uint64_t start = nextIndex_.fetch_add(chunkSize);
            if (start >= count_) {
                break;
            }
            const std::uint64_t end = std::min(start + chunkSize, count_);
            for (std::uint64_t i = start; i < end; ++i) {
                const auto bits = static_cast<std::uint32_t>(options_.first + i * options_.stride);
                if (!isInfinityOrNaN(bits)) {
                    checkValue(bits, checker, tally);
                    ++tally.checked;
                }
            }
            // Added after the chunk is checked, skipped patterns included; without those done_
            // would never reach count_ and main would wait forever.
            done_ += end - start;
        }
        const std::lock_guard lock(mutex_);
        total_.checked += tally.checked;
        total_.failures += tally.failures;
        total_.ties += tally.ties;
        total_.first.insert(total_.first.end(), tally.first.begin(), tally.first.end());
    }

    // Sorts in place, since workers end in no fixed order. A worker meets its patterns in rising
    // order and keeps its first ten failures, so the list can hold up to ten for each worker.
    Tally total()
    {
        const std::lock_guard lock(mutex_);
        std::sort(total_.first.begin(), total_.first.end(),
                  [](const Failure& a, const Failure& b) { return a.bits < b.bits; });
        return total_;
    }

private:
    static constexpr std::uint64_t chunkSize = std::uint64_t{1} << 20;

    Options options_;
    std::uint64_t count_;
    std::atomic<std::uint64_t> nextIndex_{0};
    std::atomic<std::uint64_t> done_{0};
    std::mutex mutex_;
    Tally total_;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: exhaustive_numbers [--threads N] [--first BITS] [--last BITS] [--stride S]\n");
    std::exit(2);
}

// Reads name and value pairs; a later pair overrides an earlier one. A bad argument ends the
// program in usage with status 2, apart from the 1 for disagreements.
Options readOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            usage();
        }
        char* end = nullptr;
        // Base 0 takes the base from the prefix: 0x3F800000 is hex, 010 is octal 8.
        const std::uint64_t value = std::strtoull(argv[++i], &end, 0);
        if (*end != '\0') {
            usage();
        }
        if (name == "--threads" && value > 0) {
            options.threads = static_cast<unsigned>(value);
        } else if (name == "--first" && value <= 0xFFFFFFFF) {
            options.first = value;
        } else if (name == "--last" && value <= 0xFFFFFFFF) {
            options.last = value;
        } else if (name == "--stride" && value > 0) {
            options.stride = value;
        } else {
            usage();
        }
    }
    // Otherwise last - first would wrap round in Sweep's unsigned count.
    if (options.first > options.last) {
        usage();
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = readOptions(argc, argv);
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto secondsSince = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };

    Sweep sweep(options);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < options.threads; ++i) {
        workers.emplace_back([&sweep] { sweep.work(); });
    }
    auto lastReport = Clock::now();
    while (!sweep.finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (secondsSince(lastReport) >= 10.0) {
            lastReport = Clock::now();
            // The rest is judged by the pace so far: a quarter done after 30 s leaves 30 * 0.75 /
            // 0.25 = 90 s. With no chunk done yet it prints 0.
            const double fraction = static_cast<double>(sweep.done()) / static_cast<double>(sweep.count());
            const double elapsed = secondsSince(started);
            std::fprintf(stderr, "%5.1f%% of %llu patterns, %.0f s, about %.0f s to go\n", 100.0 * fraction,
                         static_cast<unsigned long long>(sweep.count()), elapsed,
                         fraction > 0 ? elapsed * (1 - fraction) / fraction : 0.0);
        }
    }
    // finished tells only that the patterns are checked; a worker may still be adding its tally,
    // so total must wait for the joins.
    for (auto& worker : workers) {
        worker.join();
    }

    const Tally total = sweep.total();
    std::printf("patterns 0x%08llX to 0x%08llX, stride %llu, %u threads\n",
                static_cast<unsigned long long>(options.first), static_cast<unsigned long long>(options.last),
                static_cast<unsigned long long>(options.stride), options.threads);
    std::printf("values checked: %llu (infinities and NaNs skipped)\n",
                static_cast<unsigned long long>(total.checked));
    std::printf("exact ties at the 16th digit: %llu\n", static_cast<unsigned long long>(total.ties));
    std::printf("failures: %llu\n", static_cast<unsigned long long>(total.failures));
    for (const Failure& f : total.first) {
        std::printf("  0x%08X (%.9g): %s\n", f.bits, static_cast<double>(std::bit_cast<float>(f.bits)), f.what.c_str());
    }
    std::printf("wall time: %.1f s\n", secondsSince(started));
    return total.failures == 0 ? 0 : 1;
}
