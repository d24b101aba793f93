#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A print server on a loopback port, served by a thread of the test, that fails
// the way the test says. swallowingAfterCreateJob is a proxy in front of a real
// CUPS server's socket (PrivateCupsServer): on each connection it passes every
// exchange up to the answer to a Create-Job, then swallows all that comes and
// answers nothing more.
class FakePrintServer {
public:
    enum class Behaviour {
        silent,                   // takes the connection and what comes on it, never answers
        trickling,                // answers one byte a second, without end
        resetting,                // resets the connection at the first bytes of a request
        closingAfterAccept,       // closes each connection as soon as it is made
        swallowingAfterCreateJob, // the proxy
    };

    explicit FakePrintServer(Behaviour behaviour, std::string upstreamSocket = {});
    ~FakePrintServer();
    FakePrintServer(const FakePrintServer&) = delete;
    FakePrintServer& operator=(const FakePrintServer&) = delete;

    // For CUPS_SERVER.
    std::string address() const;

    // True once a connection has been made (now, or within the wait).
    bool waitForConnection(std::chrono::milliseconds wait);
    // True once every connection made has been closed by the client.
    bool waitUntilClientsGone(std::chrono::milliseconds wait);
    // The proxy: true once a client has sent more after the answer to its Create-Job
    // (it has taken the answer, and goes on with the page).
    bool waitUntilSwallowing(std::chrono::milliseconds wait);

private:
    struct Connection {
        int client = -1;
        int upstream = -1;
        std::string clientBytes; // as far as the Create-Job, for the proxy
        bool createJobSeen = false;
        bool answered = false; // the server has answered since the Create-Job
        bool swallowing = false;
        std::size_t trickled = 0;
    };

    void serve();
    void accept();
    void fromClient(Connection& connection);
    void fromUpstream(Connection& connection);
    void trickle(Connection& connection);
    void drop(Connection& connection);

    Behaviour behaviour_;
    std::string upstreamSocket_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::vector<Connection> connections_;

    std::mutex mutex_;
    std::condition_variable changed_;
    int made_ = 0;
    int open_ = 0;
    bool swallowed_ = false;

    std::thread thread_;
};
