// The terminal input's key table on arbitrary bytes split at arbitrary points, with
// no pause anywhere: the same keys however the bytes arrive, and nothing after a
// broken sequence lost.
#include "FuzzCheck.h"
#include "TerminalInput.h"

#include <cstdint>
#include <vector>

namespace {

std::vector<Console::Key> drain(TerminalInput& input)
{
    std::vector<Console::Key> keys;
    while (const auto key = input.nextKey()) {
        keys.push_back(*key);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte sets the chunk sizes the rest arrive in.
    const std::uint8_t pattern = data[0];
    TerminalInput whole;
    TerminalInput pieces;
    std::vector<Console::Key> piecewise;
    std::size_t chunk = 0;
    for (std::size_t i = 1; i < size; ++i) {
        whole.feed(data[i], {});
        pieces.feed(data[i], {});
        if (++chunk >= static_cast<std::size_t>(pattern % 7 + 1)) {
            chunk = 0;
            for (const Console::Key& key : drain(pieces)) {
                piecewise.push_back(key);
            }
        }
    }
    whole.finish();
    pieces.finish();
    for (const Console::Key& key : drain(pieces)) {
        piecewise.push_back(key);
    }
    FUZZ_CHECK(drain(whole) == piecewise);
    // After the end of whatever came before, a plain letter is still a letter.
    pieces.feed('q', {});
    const auto last = pieces.nextKey();
    FUZZ_CHECK(last && *last == Console::characterKey('q'));
    return 0;
}
