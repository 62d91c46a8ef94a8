#include "BridgeTestPeer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Support/PrivateSocket.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::test {

namespace fs = std::filesystem;

namespace {

// Long enough never to be reached by a test that works.
constexpr int safetySeconds = 10;

}  // namespace

void makePrivate(const fs::path& path) {
    fs::permissions(path,
                    fs::is_directory(path) ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

BridgePeer::BridgePeer(fs::path folder, std::string tokenText) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    makePrivate(folder_);
    {
        std::ofstream out(folder_ / "live.token", std::ios::binary);
        out << tokenText;
    }
    makePrivate(folder_ / "live.token");

    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder_ / "live.sock").native();
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long for a test peer");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0)
        throw std::runtime_error("test peer could not listen");
    makePrivate(folder_ / "live.sock");
}

BridgePeer::~BridgePeer() {
    join();
    if (listener_ >= 0) ::close(listener_);
}

void BridgePeer::serve(std::function<void(Connection&)> script) {
    join();
    thread_ = std::thread([this, script = std::move(script)] {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, safetySeconds * 1000) != 1) {
            ADD_FAILURE() << "no client connected";
            return;
        }
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const timeval timeout{safetySeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        Connection connection(fd);
        script(connection);
        connection.close();
    });
}

void BridgePeer::join() {
    if (thread_.joinable()) thread_.join();
}

void BridgePeer::Connection::send(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void BridgePeer::Connection::sendObject(const Json::Value& object) { send(object.dump() + "\n"); }

std::optional<std::string> BridgePeer::Connection::readLine() {
    std::size_t end;
    while ((end = buffer_.find('\n')) == std::string::npos) {
        char chunk[65536];
        const ssize_t n = fd_ < 0 ? 0 : ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

std::optional<Json::Value> BridgePeer::Connection::readObject() {
    const auto line = readLine();
    if (!line) return std::nullopt;
    return Json::parse(*line);
}

bool BridgePeer::Connection::handshake(std::optional<Json::Value> hello) {
    Json::Value challenge{{"nonce", "abc123"}};
    if (hello) challenge["hello"] = *hello;
    sendObject(challenge);
    const auto answer = readObject();
    const std::string expected = PrivateSocket::proof(Text::trimmed(token), "abc123");
    const bool right = answer && *answer == Json::Value{{"proof", expected}};
    sendObject(right ? Json::Value{{"ok", true}} : Json::Value{{"ok", false}});
    return right;
}

std::optional<Json::Value> BridgePeer::Connection::answer(const Json::Value& result) {
    auto request = readObject();
    if (!request) return std::nullopt;
    sendObject(Json::Value{{"id", (*request)["id"]}, {"result", result}});
    return request;
}

bool BridgePeer::Connection::clientClosed() {
    if (fd_ < 0) return false;
    char chunk[65536];
    ssize_t n;
    while ((n = ::recv(fd_, chunk, sizeof chunk, 0)) > 0) {
    }
    return n == 0;
}

void BridgePeer::Connection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace tavrel::test
