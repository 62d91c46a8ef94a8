#include "TestSupport/LoopbackHTTPServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace tavrel::test {

LoopbackHTTPServer::LoopbackHTTPServer(Handler handler)
    : handler_(std::move(handler)), server_(std::make_unique<httplib::Server>()) {
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    server_->set_keep_alive_max_count(1);
    // Routes (not the pre-routing hook) see the request's body.
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        Seen seen{request.method, request.path, request.body, {}, request.target,
                  std::multimap<std::string, std::string>(request.params.begin(), request.params.end())};
        for (const auto& [name, value] : request.headers) {
            std::string lower = name;
            for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            seen.headers[lower] = value;
        }
        Answer answer = handler_(seen);
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(std::move(seen));
        }
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) response.set_header(name, value);
        if (answer.declaredLength) {
            auto body = std::make_shared<std::string>(std::move(answer.body));
            response.set_content_provider(
                *answer.declaredLength, answer.contentType,
                [body](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (offset >= body->size()) return false;  // cut here
                    return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                });
            return;
        }
        response.set_content(answer.body, answer.contentType.c_str());
    };
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    server_->Put(".*", serve);
    server_->Patch(".*", serve);
    server_->Delete(".*", serve);
    port_ = server_->bind_to_any_port("127.0.0.1");
    // The port already listens after binding; requests queue until the loop runs.
    if (port_ > 0) {
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() only ends a loop that has started.
        while (!server_->is_running()) std::this_thread::yield();
    }
}

LoopbackHTTPServer::~LoopbackHTTPServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::vector<LoopbackHTTPServer::Seen> LoopbackHTTPServer::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

}  // namespace tavrel::test
