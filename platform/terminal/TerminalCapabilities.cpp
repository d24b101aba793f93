#include "TerminalCapabilities.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <langinfo.h>
#include <string_view>

// Last: term.h defines a macro for every terminfo capability name.
#include <curses.h>
#include <term.h>

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isGnuScreen(std::string_view term)
{
    return term == "screen" || startsWith(term, "screen.") || startsWith(term, "screen-");
}

ColorMode colorModeOf(const TerminalFacts& facts)
{
    constexpr int directColorCount = 1 << 24;
    // GNU screen passes 24-bit colour on garbled or not at all, whatever COLORTERM says.
    const bool screen = isGnuScreen(facts.term);
    const bool trueColorSaid = facts.colorTerm == "truecolor" || facts.colorTerm == "24bit";
    // A -direct entry numbers its colours by RGB value: setaf 9 there is nearly black.
    const bool direct = facts.term.find("-direct") != std::string::npos || facts.colorCount >= directColorCount;
    if (!screen && (trueColorSaid || facts.rgbFlag || direct)) {
        return ColorMode::trueColor;
    }
    // GNU screen and tmux take the 256-colour palette's codes whatever their entry
    // says (TERM=screen claims 8) and map them to the terminal they run in.
    if (facts.colorCount >= 256 || screen || startsWith(facts.term, "tmux")) {
        return ColorMode::indexed256;
    }
    if (facts.colorCount >= 16) {
        return ColorMode::sixteen;
    }
    // An unknown terminal still most likely takes the 8 ANSI colours.
    if (facts.colorCount >= 8 || !facts.terminfoFound) {
        return ColorMode::eight;
    }
    return ColorMode::monochrome;
}

CursorStyle cursorStyleOf(const TerminalFacts& facts)
{
    const std::string_view term = facts.term;
    if (term == "linux" || startsWith(term, "linux-")) {
        return CursorStyle::linuxConsole;
    }
    // Few terminfo entries list Ss even where the terminal takes it.
    if (facts.cursorShapeKnown || startsWith(term, "xterm") || startsWith(term, "tmux")) {
        return CursorStyle::decscusr;
    }
    return CursorStyle::fixed;
}

void takeString(std::string& target, const std::string& fromTerminfo)
{
    if (!fromTerminfo.empty()) {
        target = fromTerminfo;
    }
}

std::string stringCapability(const char* name)
{
    const char* value = tigetstr(name);
    // tigetstr answers (char*)-1 for a name that is not a string capability.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
        return {};
    }
    // Padding ("$<5>") is for terminals slower than any still in use.
    std::string text = value;
    for (auto start = text.find("$<"); start != std::string::npos; start = text.find("$<", start)) {
        const auto end = text.find('>', start);
        text.erase(start, end == std::string::npos ? std::string::npos : end - start + 1);
    }
    return text;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

TerminalCapabilities chooseCapabilities(const TerminalFacts& facts)
{
    TerminalCapabilities chosen;
    chosen.colorMode = colorModeOf(facts);
    chosen.cursorStyle = cursorStyleOf(facts);
    // COLORTERM decides where it is set. The Linux console would show the probe as text.
    chosen.askColors = facts.colorTerm.empty() && facts.term != "dumb" &&
                       (chosen.colorMode == ColorMode::eight || chosen.colorMode == ColorMode::sixteen) &&
                       chosen.cursorStyle != CursorStyle::linuxConsole;
    chosen.utf8 = facts.utf8Locale;
    chosen.backColorErase = facts.backColorErase;
    chosen.eraseCharacters = facts.eraseCharacters;
    // An entry that is not found is taken for xterm, as everywhere else here.
    chosen.columnAddress = !facts.terminfoFound || facts.columnAddress;
    chosen.rowAddress = !facts.terminfoFound || facts.rowAddress;
    chosen.lineFeedDown = !facts.terminfoFound || facts.lineFeedDown;
    chosen.cursorAddressing = facts.term != "dumb" && (!facts.terminfoFound || facts.cursorAddressing);
    if (facts.terminfoFound) {
        chosen.enterAlternateScreen = facts.enterAlternateScreen;
        chosen.leaveAlternateScreen = facts.leaveAlternateScreen;
    } else {
        chosen.enterAlternateScreen = "\x1b[?1049h"; // xterm: save the cursor, alternate screen
        chosen.leaveAlternateScreen = "\x1b[?1049l"; // xterm: main screen, cursor back
    }
    takeString(chosen.hideCursor, facts.hideCursor);
    takeString(chosen.normalCursor, facts.normalCursor);
    takeString(chosen.resetAttributes, facts.resetAttributes);
    takeString(chosen.audibleBell, facts.audibleBell);
    chosen.keypadTransmit = facts.keypadTransmit;
    chosen.keypadLocal = facts.keypadLocal;
    return chosen;
}

ColorMode confirmedColorMode(ColorMode current, const TerminalReply& reply)
{
    ColorMode confirmed = current;
    if (!reply.valid) {
        return current;
    }
    if (reply.kind == ReplyKind::statusString) {
        // The 24-bit colour the probe set, as xterm reports it back (a terminal that
        // shows fewer reports the palette entry it took instead).
        const std::string_view text = reply.text;
        if (text.find("38:2::1:2:3") != std::string_view::npos || text.find("38;2;1;2;3") != std::string_view::npos) {
            confirmed = ColorMode::trueColor;
        }
    } else if (reply.kind == ReplyKind::capability) {
        // The hex-coded name, then "=" and the hex-coded value.
        const std::string_view text = reply.text;
        const auto equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        std::string value;
        if (equals != std::string_view::npos) {
            const std::string_view hex = text.substr(equals + 1);
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
                unsigned byte = 0;
                std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
                value += static_cast<char>(byte);
            }
        }
        int count = 0;
        std::from_chars(value.data(), value.data() + value.size(), count);
        if (name == "524742" || name == "5463") { // RGB, Tc
            confirmed = ColorMode::trueColor;
        } else if ((name == "636F6C6F7273" || name == "436F") && count >= 256) { // colors, Co
            confirmed = ColorMode::indexed256;
        } else if ((name == "636F6C6F7273" || name == "436F") && count >= 16) {
            confirmed = ColorMode::sixteen;
        }
    }
    return std::max(confirmed, current);
}

TerminalFacts readTerminalFacts(int outputFd)
{
    TerminalFacts facts;
    facts.term = environment("TERM");
    facts.colorTerm = environment("COLORTERM");
    facts.utf8Locale = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    int error = 0;
    if (facts.term.empty() || setupterm(nullptr, outputFd, &error) != OK) {
        return facts;
    }
    facts.terminfoFound = true;
    facts.colorCount = tigetnum("colors");
    // ncurses writes RGB as a flag, or as a number of bits per colour.
    facts.rgbFlag = tigetflag("RGB") > 0 || tigetnum("RGB") > 0;
    facts.cursorShapeKnown = !stringCapability("Ss").empty();
    facts.backColorErase = tigetflag("bce") > 0;
    facts.cursorAddressing = !stringCapability("cup").empty();
    facts.eraseCharacters = !stringCapability("ech").empty();
    facts.columnAddress = !stringCapability("hpa").empty();
    facts.rowAddress = !stringCapability("vpa").empty();
    facts.lineFeedDown = stringCapability("cud1") == "\n";
    facts.enterAlternateScreen = stringCapability("smcup");
    facts.leaveAlternateScreen = stringCapability("rmcup");
    facts.hideCursor = stringCapability("civis");
    facts.normalCursor = stringCapability("cnorm");
    facts.resetAttributes = stringCapability("sgr0");
    facts.audibleBell = stringCapability("bel");
    facts.keypadTransmit = stringCapability("smkx");
    facts.keypadLocal = stringCapability("rmkx");
    del_curterm(cur_term);
    return facts;
}
