#pragma once

#include "Platform/System/Clock.h"

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

// The receiver of a sign-in redirect: listens on 127.0.0.1 only, takes one
// request on its path, checks the state and gives the code, or the sentence
// to show (a wrong state, the service's "error", a time-out). Waiting runs
// on the injected clock.
class LoopbackRedirect {
public:
    // Port 0 lets the system choose.
    static std::expected<std::unique_ptr<LoopbackRedirect>, std::string> listen(int port = 0,
                                                                                std::string path = "/oauth/callback");
    ~LoopbackRedirect();
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    int port() const { return port_; }
    std::string redirectURI() const;

    // The code of the first request on the path; requests elsewhere get a
    // 404 and are not counted. Closes the port when it returns.
    std::expected<std::string, std::string> receive(const std::string& expectedState, platform::Seconds timeout);

    // One request head ("GET /path?query HTTP/1.1…"): the code or a sentence.
    // An unparsable head or another path gives none of either.
    struct Reading {
        bool onPath = false;
        std::expected<std::string, std::string> result = std::unexpected(std::string());
    };
    static Reading read(std::string_view head, std::string_view path, std::string_view expectedState);

    static constexpr std::size_t maximumHead = 16 * 1024;

private:
    LoopbackRedirect(int socket, int port, std::string path) : socket_(socket), port_(port), path_(std::move(path)) {}
    void close();
    int socket_;
    int port_;
    std::string path_;
};

}  // namespace tavrel
