#include "PrintedPages.h"
#include "ProgramSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ProgramSession::endedNormally;
using ProgramSession::Session;
using ProgramSession::TemporaryDirectory;

// A socket on a loopback port that the kernel accepts connections for, with
// nobody ever reading or answering them; closed, the port has nobody behind it.
class SilentServer {
public:
    SilentServer() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback socket";
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    void close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class NoPrintServer : public testing::TestWithParam<const char*> {};

// The calculator never waits on the server for more than a few seconds a print.
TEST_P(NoPrintServer, ThePagesGoToThePrintsFileAndTheCalculatorGoesOn)
{
    const std::string way = GetParam();
    const TemporaryDirectory home;
    SilentServer server;
    if (way == "closed port") {
        server.close();
    }
    Session session;
    session.environment = {{"CUPS_SERVER", server.address()}, {"HOME", home.path()}, {"XDG_STATE_HOME", std::nullopt},
                           {"PRINTER", std::nullopt},         {"LPDEST", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}};
    session.input = {{0ms, "12*3\n/\n2+2\n/\n"}};
    const auto result = ProgramSession::run(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_LT(result.elapsed, 20s);
    EXPECT_NE(result.output.find("2+ 2 ="), std::string::npos) << result.output;

    const auto pages = PrintedPages::pagesOf(contentsOf(fs::path(home.path()) / ".local/state/tallyrex/prints.txt"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("12* 3 ="), std::string::npos);
    EXPECT_NE(pages[1].find("2+ 2 ="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, NoPrintServer, testing::Values("closed port", "silent server"),
                         [](const testing::TestParamInfo<const char*>& run) {
                             std::string name = run.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(PrintFallback, WhenEvenThePrintsFileFailsTheCalculatorGoesOn)
{
    const TemporaryDirectory home;
    SilentServer server;
    server.close();
    // A plain file where the state directory would be made.
    std::ofstream(fs::path(home.path()) / "state") << "not a directory\n";
    Session session;
    session.environment = {{"CUPS_SERVER", server.address()},
                           {"HOME", home.path()},
                           {"XDG_STATE_HOME", home.path() + "/state"},
                           {"SDL_AUDIODRIVER", "dummy"}};
    session.input = {{0ms, "/\n2+2\n"}};
    const auto result = ProgramSession::run(session);
    ASSERT_TRUE(endedNormally(result));
    EXPECT_NE(result.output.find("2+ 2 ="), std::string::npos) << result.output;
}

} // namespace
