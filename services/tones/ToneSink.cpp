/*
 * Discards the player's reports through one stateless object, built at the first request and
 * shared by its callers.
 */
#include "ToneSink.h"

namespace {

class SilentSink final : public Tone::ToneSink {
public:
    void sound(std::uint16_t /*divisor*/, std::uint64_t /*fromStep*/) override {}
    void silence(std::uint64_t /*fromStep*/) override {}
};

} // namespace

namespace Tone {

ToneSink& silentSink()
{
    static SilentSink sink;
    return sink;
}

} // namespace Tone
