#include "QVXCore/Cloud/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace tavrel {

namespace {

constexpr double pollStep = 0.05;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<std::string, std::string> queryItems(std::string_view query) {
    std::map<std::string, std::string> items;
    while (!query.empty()) {
        const auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto equals = pair.find('=');
        std::string name = formDecoded(pair.substr(0, equals));
        std::string value = equals == std::string_view::npos ? std::string() : formDecoded(pair.substr(equals + 1));
        items.try_emplace(std::move(name), std::move(value));  // the first of a repeated name counts
    }
    return items;
}

void sendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void answer(int socket, int status, std::string_view text) {
    const std::string body = "<!doctype html><meta charset=\"utf-8\"><title>Tavrel</title><p>" + std::string(text) + "</p>";
    sendAll(socket, "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
}

bool timeUp(platform::MonoTime deadline) { return platform::clock().monotonicNow() >= deadline; }

// Waits for `socket` to become readable, on the injected clock.
bool readable(int socket, platform::MonoTime deadline) {
    for (;;) {
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, 0) > 0) return true;
        if (timeUp(deadline)) return false;
        platform::clock().sleep(platform::Seconds(pollStep));
    }
}

}  // namespace

std::expected<std::unique_ptr<LoopbackRedirect>, std::string> LoopbackRedirect::listen(int port, std::string path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(std::string("The sign-in couldn't listen for its answer."));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return std::unexpected(std::string("The sign-in couldn't listen for its answer."));
    }
    return std::unique_ptr<LoopbackRedirect>(new LoopbackRedirect(fd, ntohs(address.sin_port), std::move(path)));
}

LoopbackRedirect::~LoopbackRedirect() { close(); }

void LoopbackRedirect::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

std::string LoopbackRedirect::redirectURI() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }

LoopbackRedirect::Reading LoopbackRedirect::read(std::string_view head, std::string_view path,
                                                 std::string_view expectedState) {
    Reading reading;
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const auto firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos || line.substr(0, firstSpace) != "GET") return reading;
    const auto secondSpace = line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos || !line.substr(secondSpace + 1).starts_with("HTTP/1.")) return reading;
    const std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const auto question = target.find('?');
    if (target.substr(0, question) != path) return reading;
    reading.onPath = true;
    const auto items = queryItems(question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
    const auto item = [&](const char* name) -> const std::string* {
        auto found = items.find(name);
        return found == items.end() ? nullptr : &found->second;
    };
    const std::string* state = item("state");
    if (!state || *state != expectedState) {
        reading.result = std::unexpected(std::string("The sign-in answer didn't belong to this sign-in. Try again."));
        return reading;
    }
    const std::string* description = item("error_description");
    const std::string* error = item("error");
    if (description || error) {
        reading.result = std::unexpected("Sign-in didn't finish: " + *(description ? description : error));
        return reading;
    }
    const std::string* code = item("code");
    if (!code || code->empty()) {
        reading.result = std::unexpected(std::string("Sign-in didn't finish: no code came back"));
        return reading;
    }
    reading.result = *code;
    return reading;
}

std::expected<std::string, std::string> LoopbackRedirect::receive(const std::string& expectedState,
                                                                  platform::Seconds timeout) {
    const auto deadline = platform::clock().deadlineAfter(timeout);
    const auto tooLong = std::unexpected(std::string("Sign-in didn't finish: no answer came in time"));
    while (socket_ >= 0) {
        if (!readable(socket_, deadline)) {
            close();
            return tooLong;
        }
        const int client = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string head;
        bool complete = false;
        while (!complete && head.size() < maximumHead) {
            if (!readable(client, deadline)) break;
            char buffer[2048];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
            complete = head.find("\r\n\r\n") != std::string::npos;
        }
        if (!complete) {
            ::close(client);
            if (timeUp(deadline)) {
                close();
                return tooLong;
            }
            continue;
        }
        Reading reading = read(head, path_, expectedState);
        if (!reading.onPath) {
            answer(client, 404, "Nothing here.");
            ::close(client);
            continue;
        }
        answer(client, 200,
               reading.result ? "You're signed in. You can close this window."
                              : "The sign-in didn't finish. You can close this window and try again.");
        ::close(client);
        close();
        return reading.result;
    }
    return tooLong;
}

}  // namespace tavrel
