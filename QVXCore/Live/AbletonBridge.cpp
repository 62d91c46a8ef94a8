#include "QVXCore/Live/AbletonBridge.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <semaphore>
#include <utility>

#include "Platform/System/Clock.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/PrivateSocket.h"

namespace tavrel {

namespace fs = std::filesystem;
using platform::Seconds;

namespace {

constexpr double turnPoll = 0.02;
// A longer wait for the turn than a day is taken as a day.
constexpr double longestTurnWait = 86'400;

// Created on first use and never destroyed, so a connection released late
// in the process's life still finds it.
std::counting_semaphore<1>& bridgeTurn() {
    static auto* turn = new std::counting_semaphore<1>(1);
    return *turn;
}

// The turn's wait is measured on the injected clock, so tests need not wait.
bool takeTurn(double wait) {
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(Seconds(wait));
    while (!bridgeTurn().try_acquire()) {
        const auto now = clock.monotonicNow();
        if (now >= deadline) return false;
        clock.sleep(std::min(Seconds(deadline - now), Seconds(turnPoll)));
    }
    return true;
}

timeval timeoutValue(double seconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(std::floor(seconds));
    value.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    // Zero would mean no time limit at all.
    if (value.tv_sec == 0 && value.tv_usec == 0) value.tv_usec = 1;
    return value;
}

bool allNumbersFinite(const Json::Value& value) {
    switch (value.type()) {
        case Json::Value::value_t::number_float:
            return std::isfinite(value.get<double>());
        case Json::Value::value_t::object:
        case Json::Value::value_t::array:
            return std::all_of(value.begin(), value.end(), allNumbersFinite);
        default:
            return true;
    }
}

// Compact JSON and its line feed. nlohmann would write a number that is not
// finite as null and could mend bad UTF-8; either would send something the
// caller did not mean, so both are refused.
std::string frame(const Json::Value& object) {
    if (!allNumbersFinite(object)) throw AbletonBridge::EncodingError("a number that is not finite cannot be sent");
    std::string text;
    try {
        text = object.dump(-1, ' ', false, Json::Value::error_handler_t::strict);
    } catch (const Json::Value::exception& error) {
        throw AbletonBridge::EncodingError(error.what());
    }
    text.push_back('\n');
    return text;
}

}  // namespace

// MARK: Failure

std::string AbletonBridge::Failure::description() const {
    switch (kind) {
        case Case::refused:
            return fmt::format("refused(\"{}\")", text);
        case Case::live:
            return fmt::format("live(\"{}\")", text);
        case Case::notRunning:
            return "notRunning";
        case Case::timedOut:
            return "timedOut";
        case Case::malformed:
            return "malformed";
    }
    return "notRunning";
}

// MARK: Opening

fs::path AbletonBridge::directory() { return Places::inHome("Library/Application Support/Tavrel/bridge"); }

bool AbletonBridge::isAvailable(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / "live.sock", error) && fs::exists(folder / "live.token", error);
}

AbletonBridge::Result<std::unique_ptr<AbletonBridge>> AbletonBridge::connect(double ioTimeout) {
    return connect(directory(), ioTimeout, defaultTurnTimeout);
}

AbletonBridge::Result<std::unique_ptr<AbletonBridge>> AbletonBridge::connect(const fs::path& folder, double ioTimeout,
                                                                             double turnTimeout) {
    if (!std::isfinite(ioTimeout) || ioTimeout <= 0)
        throw std::invalid_argument("the bridge's I/O time-out must be a positive number of seconds");
    std::unique_ptr<AbletonBridge> bridge(new AbletonBridge());
    // A half-opened connection is released here on failure: the destructor
    // closes the socket and gives the turn back, once.
    if (auto opened = bridge->open(folder, ioTimeout, turnTimeout); !opened) return std::unexpected(opened.error());
    return bridge;
}

AbletonBridge::Result<void> AbletonBridge::open(const fs::path& folder, double ioTimeout, double turnTimeout) {
    const double wait = std::isnan(turnTimeout) ? 0 : std::clamp(turnTimeout, 0.0, longestTurnWait);
    if (!takeTurn(wait)) return std::unexpected(Failure::timedOut());
    holdsTurn_ = true;

    if (!PrivateSocket::isPrivatePath(folder, S_IFDIR)) return std::unexpected(Failure::notRunning());
    const auto token = PrivateSocket::readToken(folder / "live.token");
    if (!token) return std::unexpected(Failure::notRunning());

    const fs::path socketPath = folder / "live.sock";
    static_assert(socketPathLimit == PrivateSocket::pathLimit);
    const auto address = PrivateSocket::address(socketPath);
    if (!address) return std::unexpected(Failure::notRunning());
    if (!PrivateSocket::isPrivatePath(socketPath, S_IFSOCK)) return std::unexpected(Failure::notRunning());

    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return std::unexpected(Failure::notRunning());
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return std::unexpected(Failure::notRunning());

    // The token goes only to a listener of our own user.
    if (!PrivateSocket::peerIsOwner(socket.get())) return std::unexpected(Failure::notRunning());

    const timeval timeout = timeoutValue(ioTimeout);
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
        ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0)
        return std::unexpected(Failure::notRunning());
    fd_ = socket.release();

    auto challenge = receive();
    if (!challenge) return std::unexpected(challenge.error());
    const auto nonce = challenge->find("nonce");
    if (nonce == challenge->end() || !nonce->is_string()) return std::unexpected(Failure::malformed());
    scriptVersion_ = integerField("hello", *challenge);

    if (auto sent = send(Json::Value{{"proof", PrivateSocket::proof(*token, nonce->get_ref<const std::string&>())}}); !sent)
        return std::unexpected(sent.error());

    auto verdict = receive();
    if (!verdict) return std::unexpected(verdict.error());
    const auto ok = verdict->find("ok");
    if (ok != verdict->end() && ok->is_boolean() && ok->get<bool>()) return {};
    const auto error = verdict->find("error");
    return std::unexpected(Failure::refused(
        error != verdict->end() && error->is_string() ? error->get<std::string>() : std::string(notAuthorised)));
}

AbletonBridge::~AbletonBridge() {
    if (fd_ >= 0) ::close(fd_);
    if (holdsTurn_) bridgeTurn().release();
}

// MARK: Frames

AbletonBridge::Result<void> AbletonBridge::send(const Json::Value& object) { return write(frame(object)); }

AbletonBridge::Result<void> AbletonBridge::write(std::string_view bytes) {
    ssize_t sent;
    do {
        sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // The rest of a frame written in part is never sent: the connection is
    // out of step and the caller closes it.
    if (sent != static_cast<ssize_t>(bytes.size())) return std::unexpected(Failure::timedOut());
    return {};
}

AbletonBridge::Result<Json::Value> AbletonBridge::receive() {
    // A misbehaving script cannot make the client hold more than the cap.
    auto line = PrivateSocket::readLine(fd_, buffer_, bufferLimit);
    if (!line) {
        using Error = PrivateSocket::LineError;
        return std::unexpected(line.error() == Error::closed   ? Failure::notRunning()
                               : line.error() == Error::failed ? Failure::timedOut()
                                                               : Failure::malformed());
    }
    return Replies::line(*line);
}

AbletonBridge::Result<Json::Value> AbletonBridge::Replies::line(std::string_view line) {
    auto object = Json::parse(line);
    if (!object || !object->is_object()) return std::unexpected(Failure::malformed());
    return std::move(*object);
}

AbletonBridge::Result<Json::Value> AbletonBridge::Replies::result(Json::Value reply, std::int64_t id) {
    // A reply to an earlier request means the two sides are out of step.
    if (integerField("id", reply) != id) return std::unexpected(Failure::malformed());
    if (const auto error = reply.find("error"); error != reply.end() && error->is_string())
        return std::unexpected(Failure::live(error->get<std::string>()));
    const auto result = reply.find("result");
    return result == reply.end() ? Json::Value() : std::move(*result);
}

void AbletonBridge::breakOff() {
    if (brokenOff_) return;
    brokenOff_ = true;
    // Shut down rather than close: the descriptor stays ours until release.
    ::shutdown(fd_, SHUT_RDWR);
    buffer_.clear();
}

AbletonBridge::Result<Json::Value> AbletonBridge::request(std::string_view op, Json::Value arguments) {
    const std::int64_t id = nextID_++;
    if (arguments.is_null()) arguments = Json::Value::object();
    if (!arguments.is_object()) throw EncodingError("the arguments of a request must be a JSON object");
    arguments["op"] = std::string(op);
    arguments["id"] = id;
    const std::string bytes = frame(arguments);
    if (brokenOff_) return std::unexpected(Failure::notRunning());

    const auto fail = [this](Failure failure) -> Result<Json::Value> {
        breakOff();
        return std::unexpected(std::move(failure));
    };
    if (auto sent = write(bytes); !sent) return fail(sent.error());
    auto reply = receive();
    if (!reply) return fail(reply.error());
    auto result = Replies::result(std::move(*reply), id);
    if (!result && result.error().kind == Failure::Case::malformed) return fail(result.error());
    return result;
}

// MARK: Helpers

std::optional<double> AbletonBridge::numberField(std::string_view key, const Json::Value& object) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<std::int64_t> AbletonBridge::integerField(std::string_view key, const Json::Value& object) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return integerValue(*it);
}

std::optional<std::int64_t> AbletonBridge::integerValue(const Json::Value& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 itself does not fit; -2^63 does.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

}  // namespace tavrel
