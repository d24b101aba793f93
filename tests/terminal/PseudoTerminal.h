#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

// A pseudo-terminal stands in for the terminal: the test reads what the front end
// writes and answers as a terminal would.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        }
    }
    ~PseudoTerminal()
    {
        close(slave_);
        close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int fd() const { return slave_; }
    bool opened() const { return slave_ >= 0; }

    void resize(int columns, int rows) const
    {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    }

    void send(std::string_view bytes) const { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // What the front end wrote, read until `marker` has come `times` times (or nothing
    // more comes for a while).
    std::string readUntil(std::string_view marker, int times = 1, int patienceMs = 5000)
    {
        while (count(marker) < times) {
            pollfd output{master_, POLLIN, 0};
            char buffer[4096];
            if (poll(&output, 1, patienceMs) <= 0) {
                break;
            }
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            written_.append(buffer, static_cast<std::size_t>(got));
        }
        return std::exchange(written_, {});
    }

    // What the front end has written by now.
    std::string readWritten()
    {
        constexpr int settleMs = 100;
        return readUntil("\x01never written", 1, settleMs);
    }

    bool inputWaiting() const
    {
        pollfd input{slave_, POLLIN, 0};
        return poll(&input, 1, 0) > 0;
    }

private:
    int count(std::string_view marker) const
    {
        int found = 0;
        for (auto at = written_.find(marker); at != std::string::npos; at = written_.find(marker, at + 1)) {
            ++found;
        }
        return found;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string written_;
};
