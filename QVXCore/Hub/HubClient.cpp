#include "QVXCore/Hub/HubClient.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <stdexcept>

#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/PrivateSocket.h"

namespace tavrel {

namespace fs = std::filesystem;

namespace {

timeval timeoutValue(double seconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(seconds);
    value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    // Zero would mean no limit at all.
    if (value.tv_sec == 0 && value.tv_usec == 0) value.tv_usec = 1;
    return value;
}

// A connected socket to a hub of our own user, or none.
int connectToHub(const fs::path& directory) {
    const fs::path socketPath = OskivaHub::socketPath(directory);
    const auto address = PrivateSocket::address(socketPath);
    if (!address || !PrivateSocket::isPrivatePath(directory, S_IFDIR) ||
        !PrivateSocket::isPrivatePath(socketPath, S_IFSOCK))
        return -1;
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return -1;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return -1;
    // The proof goes only to a listener of our own user.
    if (!PrivateSocket::peerIsOwner(socket.get())) return -1;
    return socket.release();
}

}  // namespace

std::string HubClient::Failure::description() const {
    switch (kind) {
        case Case::refused: return fmt::format("refused(\"{}\")", text);
        case Case::hub: return fmt::format("hub(\"{}\")", text);
        case Case::notRunning: return "notRunning";
        case Case::timedOut: return "timedOut";
        case Case::malformed: return "malformed";
    }
    return "notRunning";
}

HubClient::Result<std::unique_ptr<HubClient>> HubClient::connect(const fs::path& directory, std::string_view product,
                                                                 std::string_view version, std::string_view instance,
                                                                 double timeout, std::optional<std::string> host) {
    if (!std::isfinite(timeout) || timeout <= 0)
        throw std::invalid_argument("the hub client's time-out must be a positive number of seconds");
    // No token, no connection attempt.
    const auto token = PrivateSocket::readToken(OskivaHub::tokenPath(directory));
    if (!token) return std::unexpected(Failure::notRunning());
    const int fd = connectToHub(directory);
    if (fd < 0) return std::unexpected(Failure::notRunning());
    std::unique_ptr<HubClient> client(new HubClient(fd));
    const timeval value = timeoutValue(timeout);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);

    auto greeting = client->readMessage();
    if (!greeting) return std::unexpected(greeting.error());
    const auto nonce = OskivaHub::text(*greeting, "nonce");
    if (!nonce) return std::unexpected(Failure::malformed());

    Json::Value handshake{{"proof", OskivaHub::proof(*token, *nonce)},
                          {"product", std::string(product)},
                          {"version", std::string(version)},
                          {"instance", std::string(instance)}};
    if (host) handshake["host"] = *host;
    if (auto sent = client->sendMessage(handshake); !sent) return std::unexpected(sent.error());

    auto answer = client->readMessage();
    if (!answer) return std::unexpected(answer.error());
    if (OskivaHub::boolean(*answer, "ok") == true) return client;
    return std::unexpected(Failure::refused(OskivaHub::text(*answer, "error").value_or("not authorised")));
}

HubClient::Result<Json::Value> HubClient::impostorAnswer(const fs::path& directory) {
    int fd = -1;
    if (const auto address = PrivateSocket::address(OskivaHub::socketPath(directory))) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) (void)::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    }
    if (fd < 0) return std::unexpected(Failure::timedOut());
    HubClient client(fd);
    const timeval value = timeoutValue(2);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    if (auto greeting = client.readMessage(); !greeting) return std::unexpected(greeting.error());
    if (auto sent = client.sendMessage(Json::Value{{"proof", std::string(64, '0')}, {"product", "Impostor"}}); !sent)
        return std::unexpected(sent.error());
    return client.readMessage();
}

HubClient::~HubClient() {
    if (fd_ >= 0) ::close(fd_);
}

HubClient::Result<Json::Value> HubClient::readMessage() {
    // The hub never writes a longer line; a listener that does is not one.
    auto line = PrivateSocket::readLine(fd_, buffer_, OskivaHub::lineLimit);
    if (!line) {
        using Error = PrivateSocket::LineError;
        return std::unexpected(line.error() == Error::closed   ? Failure::notRunning()
                               : line.error() == Error::failed ? Failure::timedOut()
                                                               : Failure::malformed());
    }
    auto object = Json::parse(*line);
    if (!object || !object->is_object()) return std::unexpected(Failure::malformed());
    return std::move(*object);
}

HubClient::Result<void> HubClient::sendMessage(const Json::Value& message) {
    const std::string frame = message.dump(-1, ' ', false, Json::Value::error_handler_t::strict) + "\n";
    ssize_t sent;
    do {
        sent = ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(frame.size())) return std::unexpected(Failure::timedOut());
    return {};
}

HubClient::Result<Json::Value> HubClient::request(std::string_view op, Json::Value params) {
    const std::int64_t id = nextID_++;
    if (params.is_null()) params = Json::Value::object();
    if (!params.is_object()) throw std::invalid_argument("the fields of a hub request must be a JSON object");
    params["op"] = std::string(op);
    params["id"] = id;
    if (auto sent = sendMessage(params); !sent) return std::unexpected(sent.error());
    while (true) {
        auto message = readMessage();
        if (!message) return std::unexpected(message.error());
        if (message->contains("event")) {
            events_.push_back(std::move(*message));
            continue;
        }
        if (OskivaHub::integer(*message, "id") != id) return std::unexpected(Failure::malformed());
        if (auto error = OskivaHub::text(*message, "error")) return std::unexpected(Failure::hub(std::move(*error)));
        const auto result = message->find("result");
        return result == message->end() ? Json::Value() : *result;
    }
}

HubClient::Result<Json::Value> HubClient::nextEvent() {
    if (!events_.empty()) {
        Json::Value event = std::move(events_.front());
        events_.pop_front();
        return event;
    }
    while (true) {
        auto message = readMessage();
        if (!message) return std::unexpected(message.error());
        if (message->contains("event")) return std::move(*message);
    }
}

}  // namespace tavrel
