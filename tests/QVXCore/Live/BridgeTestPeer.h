#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Support/Json.h"

namespace tavrel {

// Failures print as their description in test output.
inline void PrintTo(const AbletonBridge::Failure& failure, std::ostream* out) { *out << failure.description(); }

}  // namespace tavrel

namespace tavrel::test {

// The script's end of the bridge, scripted by a test: a private folder with
// a token file and a listening socket. Each connection is served by a test's
// lambda on a thread of its own. Reads give up after a few seconds, so a
// client that misbehaves fails the test instead of hanging it.
class BridgePeer {
public:
    static constexpr std::string_view token = "secret-token\n";

    class Connection {
    public:
        explicit Connection(int fd) : fd_(fd) {}
        // Sends bytes exactly as given.
        void send(std::string_view bytes);
        // Compact JSON and a line feed.
        void sendObject(const Json::Value& object);
        // The next line without its line feed; none at the end of input or after the safety time-out.
        std::optional<std::string> readLine();
        std::optional<Json::Value> readObject();
        // Sends the challenge (nonce "abc123" and `hello` when given), checks
        // the proof against the token's and accepts. Whether the proof was right.
        bool handshake(std::optional<Json::Value> hello = Json::Value(12));
        // Reads one request and replies to its id with `result`; the request.
        std::optional<Json::Value> answer(const Json::Value& result);
        // Whether the client closed its end (reads until the end of input).
        bool clientClosed();
        void close();

    private:
        int fd_;
        std::string buffer_;
    };

    explicit BridgePeer(std::filesystem::path folder, std::string tokenText = std::string(token));
    ~BridgePeer();
    BridgePeer(const BridgePeer&) = delete;
    BridgePeer& operator=(const BridgePeer&) = delete;

    // Serves the next connection with `script`, on a thread.
    void serve(std::function<void(Connection&)> script);
    // Waits for the script of the last serve() to end.
    void join();
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    int listener_ = -1;
    std::thread thread_;
};

// The folder's socket and token, made private as the script makes them.
void makePrivate(const std::filesystem::path& path);

}  // namespace tavrel::test
