#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/PrivateSocket.h"

namespace tavrel::test {

// A plug-in written by hand on a raw socket, to send exactly the bytes a
// case needs. Reads wait for the hub's answer (bounded by a safety limit
// that a working test never reaches).
class RawPeer {
public:
    explicit RawPeer(const std::filesystem::path& folder) {
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const auto address = PrivateSocket::address(OskivaHub::socketPath(folder));
        connected_ = address && ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
        timeval safety{10, 0};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
    }
    // Takes over an accepted socket, to play the hub's side.
    struct Adopt {};
    RawPeer(int fd, Adopt) {
        fd_.reset(fd);
        connected_ = fd >= 0;
        timeval safety{10, 0};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
    }
    bool connected() const { return connected_; }
    int fd() const { return fd_.get(); }

    void sendBytes(std::string_view bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    void sendObject(const Json::Value& object) { sendBytes(Json::dump(object) + "\n"); }

    // The next line, none when the hub closed the connection.
    std::optional<std::string> readLine() {
        while (true) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            char chunk[65536];
            const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, 0);
            if (n == 0) eof_ = true;
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    std::optional<Json::Value> readObject() {
        const auto line = readLine();
        if (!line) return std::nullopt;
        return Json::parse(*line);
    }
    // True when the hub closed the connection (reading what is left first).
    bool closedByHub() {
        while (readLine()) {
        }
        return eof_;
    }

    // Reads the greeting and answers it with the token of the folder.
    std::optional<Json::Value> handshake(const std::filesystem::path& folder, Json::Value extra = Json::Value::object()) {
        const auto hello = readObject();
        if (!hello) return std::nullopt;
        nonce = (*hello)["nonce"].get<std::string>();
        const auto token = PrivateSocket::readToken(OskivaHub::tokenPath(folder)).value_or("");
        Json::Value message{{"proof", OskivaHub::proof(token, nonce)}, {"product", "Snipwell"}};
        for (const auto& [key, value] : extra.items()) message[key] = value;
        sendObject(message);
        return readObject();
    }
    Json::Value request(Json::Value message) {
        sendObject(message);
        return readObject().value_or(Json::Value());
    }

    std::string nonce;

private:
    FileDescriptor fd_;
    bool connected_ = false;
    bool eof_ = false;
    std::string buffer_;
};

}  // namespace tavrel::test
