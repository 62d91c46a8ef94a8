#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tavrel::test {

// An HTTP server on 127.0.0.1 (a port the system picks) for tests that make
// real exchanges. Every request, whatever its method, goes to one handler.
class LoopbackHTTPServer {
public:
    struct Seen {
        std::string method, path, body;
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string target;                          // path and query as sent, still encoded
        std::multimap<std::string, std::string> query;  // decoded
    };
    struct Answer {
        Answer(int status = 200, std::string body = {}, std::string contentType = "application/json")
            : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
        int status;
        std::string body;
        std::string contentType;
        std::vector<std::pair<std::string, std::string>> headers;  // sent as given
        // Claims this many body bytes but sends only `body`, then cuts the
        // connection (a short body; with an empty body, a cut connection).
        std::optional<std::size_t> declaredLength;

        Answer& withHeader(std::string name, std::string value) {
            headers.emplace_back(std::move(name), std::move(value));
            return *this;
        }
        Answer& cutAfterBody(std::size_t claimedLength) {
            declaredLength = claimedLength;
            return *this;
        }
    };
    using Handler = std::function<Answer(const Seen&)>;

    explicit LoopbackHTTPServer(Handler handler);
    ~LoopbackHTTPServer();  // stops and closes the port
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    int port() const { return port_; }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Seen> seen() const;

private:
    Handler handler_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace tavrel::test
