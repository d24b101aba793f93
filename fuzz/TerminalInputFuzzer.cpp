// The terminal's input on arbitrary bytes mixed with what a terminal really sends
// between keys: probe replies, bracketed pastes, and pauses. Every reply is taken
// as one wherever it falls, no byte gives more than one key (so no paste can take
// more memory than its keys), and whatever came before, the keys come through.
#include "FuzzCheck.h"
#include "TerminalInput.h"

#include <cstdint>
#include <string>

namespace {

using Console::KeyName;

// Each step is one byte and what follows it: a pause, a reply, a paste's start or
// end, the calculator taking the keys, or up to 31 bytes as they are.
enum class Step : std::uint8_t { pause, cursorReport, deviceAttributes, pasteStart, pasteEnd, takeKeys };
constexpr std::uint8_t stepKinds = 8; // the three beyond those named are bytes as they are

struct Fed {
    std::size_t bytes = 0;
    std::size_t keys = 0;
};

void feed(TerminalInput& input, const std::string& bytes, Fed& fed)
{
    for (const char byte : bytes) {
        input.feed(static_cast<std::uint8_t>(byte));
    }
    fed.bytes += bytes.size();
}

void takeKeys(TerminalInput& input, Fed& fed)
{
    while (input.nextKey()) {
        ++fed.keys;
    }
    FUZZ_CHECK(fed.keys <= fed.bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Key strings as some terminfo entries spell them, one the same as a built-in form.
    TerminalInput input({{"\x1b[146q", Console::namedKey(KeyName::end)},
                         {"\x1bH", Console::namedKey(KeyName::home)},
                         {"\x1bOd", Console::namedKey(KeyName::left, Console::Modifiers{false, true, false})}});
    Fed fed;
    std::size_t at = 0;
    const auto nextByte = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const std::uint8_t step = nextByte();
        switch (static_cast<Step>(step % stepKinds)) {
        case Step::pause: input.inputPaused(); break;
        case Step::cursorReport: {
            const int row = 2 + nextByte() % 40;
            const int column = 1 + nextByte();
            input.takeCursorReports(); // any the bytes before spelled themselves
            feed(input, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R", fed);
            const auto reports = input.takeCursorReports();
            FUZZ_CHECK(reports.size() == 1 && reports[0] == (TerminalInput::CursorReport{row, column}));
            break;
        }
        case Step::deviceAttributes:
            feed(input, "\x1b[?62;22c", fed);
            FUZZ_CHECK(input.takeDeviceAttributes());
            break;
        case Step::pasteStart: feed(input, "\x1b[200~", fed); break;
        case Step::pasteEnd: feed(input, "\x1b[201~", fed); break;
        case Step::takeKeys: takeKeys(input, fed); break;
        default: {
            const std::size_t length = std::min<std::size_t>(step >> 3, size - at);
            feed(input, std::string(reinterpret_cast<const char*>(data + at), length), fed);
            at += length;
            break;
        }
        }
    }
    // Replies the bytes themselves spelled are taken too; they are no keys either way.
    input.takeCursorReports();
    input.takeDeviceAttributes();
    takeKeys(input, fed);

    // After the paste's end and a pause, a plain letter is a letter again.
    feed(input, "\x1b[201~", fed);
    input.inputPaused();
    takeKeys(input, fed);
    input.feed('q');
    const auto last = input.nextKey();
    FUZZ_CHECK(last && *last == Console::characterKey('q') && !input.nextKey());
    return 0;
}
