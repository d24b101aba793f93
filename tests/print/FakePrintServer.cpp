/*
 * Runs a small TCP server on a loopback port for tests that need printing to fail in a chosen way.
 * One thread polls the listener, a stop pipe and both sockets of each connection, and hands what
 * is ready to the handlers, which act by the chosen behaviour. Until that thread is joined the
 * connection list belongs to it alone and needs no lock; the counters and the swallowing flag are
 * shared with the waiting test under the mutex, and each change is notified. Handlers mark a
 * connection dead by setting its client to -1, and the loop erases it at the end of the pass.
 */
#include "FakePrintServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto tricklePeriod = 1s;
// An answer that begins like any other and never ends.
constexpr std::string_view trickledAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nX-Slow: ";

// A send may take only part of the data, so this goes on from where the last one stopped.
// MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
// the test program; on such an error the rest is given up silently.
void sendAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
}

int connectTo(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short, so the path stays terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The head of an IPP Create-Job request: version 1.x or 2.x, operation 0x0005, a
// request id, then the operation attributes starting with attributes-charset.
bool holdsCreateJob(const std::string& bytes)
{
    // The IPP head follows HTTP headers of unknown length, so every offset is tried. The bytes 02
    // 00 00 05 00 00 00 01 01 47 match at i = 0; the minor version and the request id are not
    // compared. Fewer than 10 bytes never match.
    for (std::size_t i = 0; i + 10 <= bytes.size(); ++i) {
        const auto at = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[i + offset]); };
        if ((at(0) == 1 || at(0) == 2) && at(2) == 0 && at(3) == 5 && at(8) == 0x01 && at(9) == 0x47) {
            return true;
        }
    }
    return false;
}

} // namespace

FakePrintServer::FakePrintServer(Behaviour behaviour, std::string upstreamSocket)
    : behaviour_(behaviour), upstreamSocket_(std::move(upstreamSocket))
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still 0, so the kernel picks a free one, and getsockname reads
    // back which.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(stopPipe_, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no loopback server: " << errno;
    }
    port_ = ntohs(address.sin_port);
    // Started last, since serve() uses the listener, the pipe and the behaviour at once.
    thread_ = std::thread([this] { serve(); });
}

FakePrintServer::~FakePrintServer()
{
    // Closing the write end makes poll report a hang-up on the read end, which ends serve(). The
    // join must come before the connections are touched here.
    close(stopPipe_[1]);
    thread_.join();
    for (Connection& connection : connections_) {
        drop(connection);
    }
    close(stopPipe_[0]);
    close(listener_);
}

std::string FakePrintServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

bool FakePrintServer::waitForConnection(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [this] { return made_ > 0; });
}

bool FakePrintServer::waitUntilClientsGone(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    // This also holds before the first connection, as open_ starts at 0.
    return changed_.wait_for(lock, wait, [this] { return open_ == 0; });
}

bool FakePrintServer::waitUntilSwallowing(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [this] { return swallowed_; });
}

void FakePrintServer::serve()
{
    auto nextTrickle = std::chrono::steady_clock::now() + tricklePeriod;
    for (;;) {
        // Slots 0 and 1 are fixed; connection k has its client at 2 + 2k and its upstream at 3 +
        // 2k. An upstream of -1 keeps its slot, because poll ignores negative descriptors and
        // reports nothing for them.
        std::vector<pollfd> watched{{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Connection& connection : connections_) {
            watched.push_back({connection.client, POLLIN, 0});
            watched.push_back({connection.upstream, POLLIN, 0});
        }
        // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a timeout of 0.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(nextTrickle - std::chrono::steady_clock::now());
        if (poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(0, waitMs.count()))) < 0 &&
            errno != EINTR) {
            return;
        }
        if (watched[0].revents != 0) {
            return;
        }
        if (watched[1].revents != 0) {
            accept();
        }
        // accept() may just have appended a connection that has no slot yet; the bound on watched
        // leaves it for the next pass. Nothing is erased before this loop ends, so indexes and
        // slots keep matching.
        for (std::size_t i = 0; i + 2 < watched.size() && i / 2 < connections_.size(); i += 2) {
            Connection& connection = connections_[i / 2];
            if (watched[i + 2].revents != 0) {
                fromClient(connection);
            }
            // fromClient() may have dropped the connection and closed its upstream, though poll
            // had reported it ready.
            if (watched[i + 3].revents != 0 && connection.upstream >= 0) {
                fromUpstream(connection);
            }
        }
        if (std::chrono::steady_clock::now() >= nextTrickle) {
            nextTrickle += tricklePeriod;
            for (Connection& connection : connections_) {
                trickle(connection);
            }
        }
        const auto gone = std::remove_if(connections_.begin(), connections_.end(),
                                         [](const Connection& connection) { return connection.client < 0; });
        connections_.erase(gone, connections_.end());
    }
}

void FakePrintServer::accept()
{
    Connection connection;
    connection.client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection.client < 0) {
        return;
    }
    {
        // Counted before any drop(), which takes one off open_ again; made_ never goes down.
        const std::lock_guard lock(mutex_);
        ++made_;
        ++open_;
    }
    changed_.notify_all();
    if (behaviour_ == Behaviour::closingAfterAccept) {
        drop(connection);
        return;
    }
    if (behaviour_ == Behaviour::swallowingAfterCreateJob) {
        connection.upstream = connectTo(upstreamSocket_);
        if (connection.upstream < 0) {
            ADD_FAILURE() << "the proxy cannot reach " << upstreamSocket_;
        }
    }
    connections_.push_back(connection);
}

void FakePrintServer::fromClient(Connection& connection)
{
    char buffer[4096];
    const ssize_t count = recv(connection.client, buffer, sizeof buffer, 0);
    if (count <= 0) {
        drop(connection);
        return;
    }
    if (behaviour_ == Behaviour::resetting) {
        // Lingering with a zero timeout makes close send a reset instead of an orderly end.
        const linger reset{1, 0};
        setsockopt(connection.client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        drop(connection);
        return;
    }
    if (behaviour_ != Behaviour::swallowingAfterCreateJob || connection.upstream < 0) {
        return; // taken, never answered
    }
    // The first client bytes after the answer to the Create-Job flip the connection and are
    // themselves not passed on. Bytes that come before that answer, such as the rest of the
    // request, still go through.
    if (connection.createJobSeen && connection.answered && !connection.swallowing) {
        connection.swallowing = true;
        {
            const std::lock_guard lock(mutex_);
            swallowed_ = true;
        }
        changed_.notify_all();
    }
    if (connection.swallowing) {
        return;
    }
    if (!connection.createJobSeen) {
        // Collected across reads, so a head split between two of them is still found.
        connection.clientBytes.append(buffer, static_cast<std::size_t>(count));
        connection.createJobSeen = holdsCreateJob(connection.clientBytes);
    }
    sendAll(connection.upstream, buffer, static_cast<std::size_t>(count));
}

void FakePrintServer::fromUpstream(Connection& connection)
{
    char buffer[4096];
    const ssize_t count = recv(connection.upstream, buffer, sizeof buffer, 0);
    if (count <= 0) {
        close(connection.upstream);
        connection.upstream = -1;
        // While swallowing, the client must not notice that the server has gone, so its side stays
        // open; otherwise the close is passed on.
        if (!connection.swallowing) {
            drop(connection);
        }
        return;
    }
    if (connection.swallowing) {
        return;
    }
    // Answers to exchanges before the Create-Job leave this false.
    connection.answered = connection.createJobSeen;
    sendAll(connection.client, buffer, static_cast<std::size_t>(count));
}

void FakePrintServer::trickle(Connection& connection)
{
    if (behaviour_ != Behaviour::trickling || connection.client < 0) {
        return;
    }
    // The header's value grows by a letter a second, for ever.
    const char byte = connection.trickled < trickledAnswer.size() ? trickledAnswer[connection.trickled] : 'y';
    ++connection.trickled;
    sendAll(connection.client, &byte, 1);
}

// May be called again on the same connection: the client is -1 by then, so open_ is lowered only
// once.
void FakePrintServer::drop(Connection& connection)
{
    if (connection.upstream >= 0) {
        close(connection.upstream);
        connection.upstream = -1;
    }
    if (connection.client < 0) {
        return;
    }
    close(connection.client);
    connection.client = -1;
    {
        const std::lock_guard lock(mutex_);
        --open_;
    }
    changed_.notify_all();
}
