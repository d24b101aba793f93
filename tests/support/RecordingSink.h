#pragma once

#include "ToneSink.h"

#include <cstdint>
#include <ostream>
#include <vector>

// What the sink heard from which step on; quiet marks the speaker going quiet.
struct Change {
    std::uint64_t step;
    int divisor;

    friend bool operator==(const Change&, const Change&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Change& change)
    {
        return out << "{step " << change.step << ", divisor " << change.divisor << "}";
    }
};

constexpr int quiet = -1;

// Read only while the player is idle, or on the virtual clock.
class RecordingSink final : public Tone::ToneSink {
public:
    std::vector<Change> changes;

    void sound(std::uint16_t divisor, std::uint64_t fromStep) override { changes.push_back({fromStep, divisor}); }
    void silence(std::uint64_t fromStep) override { changes.push_back({fromStep, quiet}); }
};
