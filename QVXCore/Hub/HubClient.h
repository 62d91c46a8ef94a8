#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QVXCore/Support/Json.h"

namespace tavrel {

// The plug-in side of the hub protocol: proves knowledge of the token, then
// sends requests and waits for their replies, keeping the events that
// arrive meanwhile.
//
// The hub is checked as the hub checks its peers: its folder, token and
// socket must be private to the user and the listener must run as the user;
// anything else counts as no hub. A line longer than the hub's own limit
// (1 MiB) is malformed. Blocking: every receive waits up to the time-out.
// One thread at a time.
class HubClient {
public:
    struct Failure {
        enum class Case { refused, hub, notRunning, timedOut, malformed };
        Case kind = Case::notRunning;
        std::string text;  // refused and hub only

        static Failure refused(std::string text) { return {Case::refused, std::move(text)}; }
        static Failure hub(std::string text) { return {Case::hub, std::move(text)}; }
        static Failure notRunning() { return {Case::notRunning, {}}; }
        static Failure timedOut() { return {Case::timedOut, {}}; }
        static Failure malformed() { return {Case::malformed, {}}; }
        std::string description() const;
        bool operator==(const Failure&) const = default;
    };
    template <class T>
    using Result = std::expected<T, Failure>;

    // `timeout`: seconds, finite and positive (else std::invalid_argument).
    static Result<std::unique_ptr<HubClient>> connect(const std::filesystem::path& directory, std::string_view product,
                                                      std::string_view version, std::string_view instance,
                                                      double timeout,
                                                      std::optional<std::string> host = std::nullopt);
    // The hub's answer to a handshake without the token.
    static Result<Json::Value> impostorAnswer(const std::filesystem::path& directory);

    ~HubClient();
    HubClient(const HubClient&) = delete;
    HubClient& operator=(const HubClient&) = delete;

    // The reply's "result", null when it has none. `params` must be an object.
    Result<Json::Value> request(std::string_view op, Json::Value params = Json::Value::object());
    // The oldest kept event, else the next that arrives.
    Result<Json::Value> nextEvent();
    const std::deque<Json::Value>& events() const { return events_; }

private:
    explicit HubClient(int fd) : fd_(fd) {}
    Result<Json::Value> readMessage();
    Result<void> sendMessage(const Json::Value& message);

    int fd_ = -1;
    std::string buffer_;
    std::int64_t nextID_ = 1;
    std::deque<Json::Value> events_;
};

}  // namespace tavrel
