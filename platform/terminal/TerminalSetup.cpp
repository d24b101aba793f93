#include "TerminalSetup.h"

#include "LastWords.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace TerminalSetup {

namespace {

// Everything a signal handler reads is set up before the handlers go in.
volatile std::sig_atomic_t active = 0;
int terminalFd = -1;
int codesFd = -1;
termios savedMode{};
termios programMode{};
std::string enterBytes;
bool keysRead = false;

// The way back, in two buffers: a change fills the one not in use and then switches
// to it, so that a signal handler, on whichever thread, always reads whole codes.
// It changes only twice, at enter and when the terminal reports its cursor style.
struct RestoreBytes {
    std::array<char, 512> bytes{};
    std::size_t length = 0;
};
std::array<RestoreBytes, 2> restoreBuffers{};
std::atomic<int> restoreInUse{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in signal handlers");

void setRestoreBytes(const std::string& codes)
{
    const int spare = 1 - restoreInUse.load(std::memory_order_relaxed);
    RestoreBytes& target = restoreBuffers[static_cast<std::size_t>(spare)];
    target.length = std::min(codes.size(), target.bytes.size());
    std::memcpy(target.bytes.data(), codes.data(), target.length);
    restoreInUse.store(spare, std::memory_order_release);
}

void writeRestoreBytes()
{
    const RestoreBytes& codes = restoreBuffers[static_cast<std::size_t>(restoreInUse.load(std::memory_order_acquire))];
    writeAll(codesFd, codes.bytes.data(), codes.length);
}

int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t resizedFlag = 0;
volatile std::sig_atomic_t continuedFlag = 0;

// Every signal whose default action ends the program, but SIGKILL (which no handler
// sees) and SIGXFSZ (ignored: a file grown too large fails its write instead).
constexpr int endingSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,                                  // asked to end
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGTRAP, SIGSYS,      // a crash
    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE,     // nothing here expects them
#ifdef SIGSTKFLT // Linux only, as SIGPWR
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int eventSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
std::array<struct sigaction, std::size(endingSignals)> previousEnding{};
std::array<struct sigaction, std::size(eventSignals)> previousEvent{};

void putTerminalBack()
{
    if (active == 0) {
        return;
    }
    writeRestoreBytes();
    tcsetattr(terminalFd, TCSANOW, &savedMode);
}

void wake()
{
    const int savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1); // a full pipe already wakes
    errno = savedErrno;
}

void onEndingSignal(int signal)
{
    LastWords::say();
    putTerminalBack();
    active = 0;
    // The action is back at its default (SA_RESETHAND): raised again, the signal
    // ends the program once this handler returns.
    static_cast<void>(raise(signal));
}

void onStopSignal(int);

void install(int signal, void (*handler)(int), unsigned flags, struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = static_cast<int>(flags);
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, previous);
}

void onStopSignal(int)
{
    const int savedErrno = errno;
    putTerminalBack();
    install(SIGTSTP, SIG_DFL, 0, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    static_cast<void>(raise(SIGTSTP)); // the program stops here until SIGCONT
    install(SIGTSTP, onStopSignal, SA_RESTART, nullptr);
    errno = savedErrno;
}

void onContinueSignal(int)
{
    continuedFlag = 1;
    wake();
}

void onResizeSignal(int)
{
    resizedFlag = 1;
    wake();
}

termios modeFor(const termios& found, bool readsKeys)
{
    termios mode = found;
    if (!readsKeys) {
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        return mode;
    }
    // Raw: every key arrives as its bytes, Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z, Ctrl+V and
    // CR included, one byte at a time.
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

void openWakePipe()
{
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
}

} // namespace

std::string enterCodes(const TerminalCapabilities& capabilities, bool readsKeys)
{
    std::string codes = capabilities.enterAlternateScreen;
    if (readsKeys) {
        codes += "\x1b[?2004h"; // bracketed paste on
    }
    codes += capabilities.hideCursor;
    // The keypad's transmit mode last, after the screen switch, as curses programs
    // send it.
    if (readsKeys) {
        codes += capabilities.keypadTransmit;
    }
    return codes;
}

std::string restoreCodes(const TerminalCapabilities& capabilities, bool readsKeys)
{
    // The keypad as the shell had it, first: a signal's restore that is cut short
    // has given the keys back at least.
    std::string codes = readsKeys ? capabilities.keypadLocal : std::string();
    codes += capabilities.resetAttributes;
    if (capabilities.cursorStyle == CursorStyle::decscusr) {
        // DECSCUSR: the style the terminal reported at start, or 0, its default.
        const std::string& found = capabilities.cursorStyleFound;
        codes += "\x1b[" + (found.empty() ? std::string("0") : found) + " q";
    } else if (capabilities.cursorStyle == CursorStyle::linuxConsole) {
        codes += "\x1b[?0c"; // Linux: the default cursor
    }
    codes += capabilities.normalCursor;
    // CUP home, ED 2 (erase the display): where the alternate screen is missing or
    // switched off (GNU screen's default), the shell goes on on a clean screen.
    codes += "\x1b[H\x1b[2J";
    codes += capabilities.leaveAlternateScreen;
    if (readsKeys) {
        codes += "\x1b[?2004l"; // bracketed paste off
    }
    return codes;
}

void enter(int ttyFd, int outputFd, bool readsKeys, const TerminalCapabilities& capabilities)
{
    if (active != 0 || tcgetattr(ttyFd, &savedMode) != 0) {
        return;
    }
    terminalFd = ttyFd;
    codesFd = outputFd;
    programMode = modeFor(savedMode, readsKeys);
    keysRead = readsKeys;
    setRestoreBytes(restoreCodes(capabilities, readsKeys));
    enterBytes = enterCodes(capabilities, readsKeys);
    openWakePipe();
    active = 1;

    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        install(endingSignals[i], onEndingSignal, SA_RESETHAND, &previousEnding[i]);
        // A signal ignored by whoever started the program (nohup) stays ignored.
        if (previousEnding[i].sa_handler == SIG_IGN) {
            sigaction(endingSignals[i], &previousEnding[i], nullptr);
        }
    }
    install(SIGTSTP, onStopSignal, SA_RESTART, &previousEvent[0]);
    install(SIGCONT, onContinueSignal, SA_RESTART, &previousEvent[1]);
    install(SIGWINCH, onResizeSignal, SA_RESTART, &previousEvent[2]);

    tcsetattr(terminalFd, TCSANOW, &programMode);
    writeAll(codesFd, enterBytes.data(), enterBytes.size());
}

void updateRestore(const TerminalCapabilities& capabilities)
{
    if (active != 0) {
        setRestoreBytes(restoreCodes(capabilities, keysRead));
    }
}

void reenter()
{
    if (active == 0) {
        return;
    }
    tcsetattr(terminalFd, TCSANOW, &programMode);
    writeAll(codesFd, enterBytes.data(), enterBytes.size());
}

void leave()
{
    if (active == 0) {
        return;
    }
    writeRestoreBytes();
    tcsetattr(terminalFd, TCSADRAIN, &savedMode);
    active = 0;
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        sigaction(endingSignals[i], &previousEnding[i], nullptr);
    }
    for (std::size_t i = 0; i < std::size(eventSignals); ++i) {
        sigaction(eventSignals[i], &previousEvent[i], nullptr);
    }
}

int wakeFd() { return wakePipe[0]; }

SignalEvents takeSignalEvents()
{
    char drained[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drained, sizeof drained) > 0) {
    }
    SignalEvents events;
    if (resizedFlag != 0) {
        resizedFlag = 0;
        events.resized = true;
    }
    if (continuedFlag != 0) {
        continuedFlag = 0;
        events.continued = true;
    }
    return events;
}

bool writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t count = write(fd, data, length);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        data += count;
        length -= static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace TerminalSetup
