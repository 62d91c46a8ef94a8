#include "QVXCore/Hub/HubServer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "QVXCore/Hub/HubWire.h"
#include "QVXCore/Hub/ReadinessThread.h"
#include "QVXCore/Support/PrivateSocket.h"

namespace tavrel {

namespace fs = std::filesystem;
using platform::Seconds;

namespace {

constexpr std::uint64_t listenKey = 1;
constexpr Seconds writeRetry{0.001};

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

struct HubServer::Connection {
    int fd = -1;
    std::string buffer;
    HubWire::Peer peer;
    platform::MonoTime handshakeDue{};
};

// Lets jobs on the clock and the readiness thread reach the server only
// while it exists.
struct HubServer::Life {
    std::mutex mutex;
    HubServer* server = nullptr;
    void post(std::function<void(HubServer&)> job) {
        std::lock_guard lock(mutex);
        if (server) server->queue_.async([target = server, job = std::move(job)] { job(*target); });
    }
};

HubServer::StartError::StartError(Case kind, std::string text)
    : std::runtime_error(fmt::format("{}(\"{}\")", kind == Case::socket ? "socket" : "folder", text)),
      kind(kind),
      text(std::move(text)) {}

bool HubServer::Meters::isFresh(platform::WallTime now) const {
    return std::chrono::duration_cast<Seconds>(now - at) < freshFor;
}

HubServer::HubServer(fs::path directory) : directory_(std::move(directory)), life_(std::make_shared<Life>()) {
    life_->server = this;
    auto life = life_;
    readiness_ = std::make_unique<ReadinessThread>(
        [life](std::uint64_t key) {
            life->post([key](HubServer& server) {
                if (key == listenKey) server.acceptPending();
                else server.receive(key);
            });
        },
        [life] { life->post([](HubServer& server) { server.expireHandshakes(); }); });
}

HubServer::~HubServer() {
    queue_.sync([this] { stopOnQueue(); });
    {
        std::lock_guard lock(life_->mutex);
        life_->server = nullptr;
    }
    // Jobs queued before this point still find the thread.
    queue_.sync([] {});
    readiness_.reset();
}

void HubServer::setOnChange(ChangeHandler handler) {
    queue_.sync([&] { onChange_ = std::move(handler); });
}

void HubServer::setSession(SessionProvider provider) {
    queue_.sync([&] { session_ = std::move(provider); });
}

bool HubServer::isListening() {
    return queue_.sync([this] { return listenFD_ >= 0; });
}

// MARK: Starting and stopping

void HubServer::start() {
    queue_.sync([this] {
        if (listenFD_ >= 0) return;
        if (auto made = PrivateSocket::makePrivateFolder(directory_); !made)
            throw StartError(StartError::Case::folder, made.error());

        const fs::path socketPath = OskivaHub::socketPath(directory_);
        // Only a socket is taken away: a file of the user's under that name
        // is not ours to remove, and bind then fails.
        struct stat info {};
        if (::lstat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(socketPath.c_str());

        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw StartError(StartError::Case::socket, "socket");
        const auto address = PrivateSocket::address(socketPath);
        if (!address) {
            ::close(fd);
            throw StartError(StartError::Case::socket, "path too long");
        }
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
            const int error = errno;
            ::close(fd);
            throw StartError(StartError::Case::socket, fmt::format("bind {}", error));
        }
        (void)::chmod(socketPath.c_str(), 0600);
        if (::listen(fd, backlog) != 0) {
            ::close(fd);
            throw StartError(StartError::Case::socket, "listen");
        }
        setNonBlocking(fd);
        token_ = PrivateSocket::randomHex(32);
        (void)PrivateSocket::writePrivateFile(OskivaHub::tokenPath(directory_), token_);
        listenFD_ = fd;
        readiness_->add(fd, listenKey);
    });
}

void HubServer::stop() {
    queue_.sync([this] { stopOnQueue(); });
}

void HubServer::stopOnQueue() {
    std::vector<std::uint64_t> keys;
    for (const auto& [key, connection] : connections_) keys.push_back(key);
    for (const auto key : keys) drop(key);
    if (listenFD_ < 0) return;
    readiness_->remove(listenFD_);
    ::close(listenFD_);
    listenFD_ = -1;
    std::error_code error;
    fs::remove(OskivaHub::socketPath(directory_), error);
    fs::remove(OskivaHub::tokenPath(directory_), error);
}

void HubServer::setCatalog(std::vector<OskivaHub::Entry> entries) {
    queue_.async([this, entries = std::move(entries)]() mutable { catalog_ = std::move(entries); });
}

std::vector<HubServer::Client> HubServer::clients() {
    return queue_.sync([this] { return clientList(); });
}

// MARK: Connections

void HubServer::acceptPending() {
    if (listenFD_ < 0) return;
    while (true) {
        const int fd = ::accept4(listenFD_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Another user's process, or one connection too many, is closed
        // before it hears anything.
        if (connections_.size() >= connectionLimit || !PrivateSocket::peerIsOwner(fd)) {
            ::close(fd);
            continue;
        }
        const std::uint64_t key = nextKey_++;
        Connection connection;
        connection.fd = fd;
        connection.peer.id = HubWire::randomUUID();
        connection.peer.nonce = PrivateSocket::randomHex(16);
        connection.handshakeDue = platform::clock().deadlineAfter(handshakeTimeout);
        const auto due = connection.handshakeDue;
        const auto nonce = connection.peer.nonce;
        connections_.emplace(key, std::move(connection));
        readiness_->add(fd, key);
        readiness_->setTicking(true);
        scheduleExpiry(due);
        write(key, HubWire::greeting(nonce));
    }
    readiness_->rearm(listenFD_, listenKey);
}

void HubServer::receive(std::uint64_t key) {
    Connection* connection = find(key);
    if (!connection) return;
    std::string chunk(OskivaHub::readChunk, '\0');
    ssize_t n;
    do {
        n = ::recv(connection->fd, chunk.data(), chunk.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        drop(key);
        return;
    }
    if (n > 0) {
        auto taken = HubWire::take(connection->buffer, std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        for (const auto& line : taken.lines) {
            if (!find(key)) return;
            const auto message = HubWire::parseLine(line);
            if (!message) {
                drop(key);
                return;
            }
            handleLine(key, *message);
        }
        if (taken.overflow) {
            drop(key);
            return;
        }
    }
    if (Connection* still = find(key)) readiness_->rearm(still->fd, key);
}

void HubServer::handleLine(std::uint64_t key, const Json::Value& message) {
    Connection* connection = find(key);
    if (!connection) return;
    HubWire::Context context;
    context.token = token_;
    context.catalog = &catalog_;
    context.session = session_;
    context.now = platform::clock().now();
    context.loaded = [this](std::int64_t request, const Loaded& loaded) {
        const auto waiting = waiting_.find(request);
        if (waiting == waiting_.end()) return;
        auto done = std::move(waiting->second);
        waiting_.erase(waiting);
        if (done) done(loaded);
    };
    const auto outcome = HubWire::handle(connection->peer, message, context);
    if (outcome.reply) write(key, *outcome.reply);
    if (outcome.close) {
        drop(key);
        return;
    }
    if (outcome.changed) notifyChange();
}

bool HubServer::write(std::uint64_t key, const Json::Value& message) {
    Connection* connection = find(key);
    if (!connection) return false;
    const std::string frame = Json::dump(message) + "\n";
    auto& clock = platform::clock();
    std::size_t sent = 0;
    Seconds stalled{0};
    while (sent < frame.size()) {
        const ssize_t n = ::send(connection->fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            stalled = Seconds(0);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A peer that does not read for this long is not served any
            // more: the queue is every plug-in's.
            if (stalled >= writeStallLimit) {
                drop(key);
                return false;
            }
            clock.sleep(writeRetry);
            stalled += writeRetry;
            continue;
        }
        // A message written in part leaves the peer out of step.
        if (sent > 0) drop(key);
        return false;
    }
    return true;
}

void HubServer::drop(std::uint64_t key) {
    const auto it = connections_.find(key);
    if (it == connections_.end()) return;
    const bool authorised = it->second.peer.client.has_value();
    readiness_->remove(it->second.fd);
    ::close(it->second.fd);
    connections_.erase(it);
    if (authorised) notifyChange();
}

void HubServer::expireHandshakes() {
    const auto now = platform::clock().monotonicNow();
    std::vector<std::uint64_t> late;
    bool waiting = false;
    for (const auto& [key, connection] : connections_) {
        if (connection.peer.client) continue;
        if (connection.handshakeDue <= now) late.push_back(key);
        else waiting = true;
    }
    for (const auto key : late) drop(key);
    readiness_->setTicking(waiting);
}

void HubServer::scheduleExpiry(platform::MonoTime due) {
    // A clock that runs jobs (a manual one in tests) says exactly when;
    // otherwise the readiness thread's ticks look.
    if (auto* scheduling = platform::schedulingClock()) {
        std::weak_ptr<Life> weak = life_;
        scheduling->at(due, [weak] {
            if (auto life = weak.lock()) life->post([](HubServer& server) { server.expireHandshakes(); });
        });
    }
}

void HubServer::notifyChange() {
    if (onChange_) onChange_(clientList());
}

std::vector<HubServer::Client> HubServer::clientList() const {
    std::vector<Client> list;
    for (const auto& [key, connection] : connections_)
        if (connection.peer.client) list.push_back(*connection.peer.client);
    std::stable_sort(list.begin(), list.end(),
                     [](const Client& a, const Client& b) { return a.connectedAt < b.connectedAt; });
    return list;
}

HubServer::Connection* HubServer::find(std::uint64_t key) {
    const auto it = connections_.find(key);
    return it == connections_.end() ? nullptr : &it->second;
}

HubServer::Connection* HubServer::findClient(const std::string& id) {
    for (auto& [key, connection] : connections_)
        if (connection.peer.client && connection.peer.id == id) return &connection;
    return nullptr;
}

// MARK: Events

bool HubServer::load(const std::string& path, const std::string& clientID, LoadHandler done) {
    return queue_.sync([&] {
        Connection* connection = findClient(clientID);
        if (!connection) return false;
        std::uint64_t key = 0;
        for (auto& [k, c] : connections_)
            if (&c == connection) key = k;
        const std::int64_t request = nextRequest_++;
        waiting_[request] = std::move(done);
        return write(key, Json::Value{{"event", "load"}, {"request", request}, {"path", path}});
    });
}

bool HubServer::offer(const std::string& role, const std::string& label, const std::map<std::string, double>& params,
                      const std::string& clientID) {
    return queue_.sync([&] {
        Connection* connection = findClient(clientID);
        if (!connection) return false;
        std::uint64_t key = 0;
        for (auto& [k, c] : connections_)
            if (&c == connection) key = k;
        connection->peer.client->offerRole = role;
        connection->peer.client->offerAnswer.reset();
        Json::Value values = Json::Value::object();
        for (const auto& [name, value] : params) values[name] = value;
        const bool written =
            write(key, Json::Value{{"event", "offer"}, {"role", role}, {"label", label}, {"params", values}});
        notifyChange();
        return written;
    });
}

}  // namespace tavrel
