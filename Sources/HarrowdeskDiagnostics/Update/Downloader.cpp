#include "Sources/HarrowdeskDiagnostics/Update/Downloader.h"

#include <fmt/format.h>

#include <cstdio>
#include <thread>

namespace tavrel::app {

namespace fs = std::filesystem;

struct Downloader::Shared {
    Progress progress;
    Finished finished;
    std::shared_ptr<Kestrix::Transport> transport;
    std::atomic<bool> cancelled{false};
    bool done = false;  // touched only by the transfer

    void deliver(std::expected<fs::path, Error> result) {
        if (done) return;
        done = true;
        if (finished) finished(std::move(result));
    }
    void run(const std::string& url, const fs::path& target);
};

void Downloader::Shared::run(const std::string& url, const fs::path& target) {
    fs::path part = target.parent_path() / ("." + target.filename().string() + ".part");
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(part.c_str(), "wb"), std::fclose);
    if (!out) return deliver(std::unexpected(Error{false, fmt::format("{} could not be written", part.string())}));
    bool writeFailed = false;

    Kestrix::Request request;
    request.url = url;
    request.method = "GET";
    // A large file on a slow line may take long: only a stall ends it.
    request.timeout = platform::Seconds(7 * 24 * 3600);
    request.idleTimeout = idleTimeout;
    request.bodySink = [&](std::string_view piece) {
        if (cancelled) return false;
        if (std::fwrite(piece.data(), 1, piece.size(), out.get()) != piece.size()) {
            writeFailed = true;
            return false;
        }
        return true;
    };
    request.progress = [&](int64_t received, int64_t expected) {
        if (!cancelled && progress) progress(received, expected);
    };
    auto response = transport->send(request);
    const bool flushed = std::fflush(out.get()) == 0 && ::fsync(fileno(out.get())) == 0;
    out.reset();
    auto fail = [&](Error error) {
        std::error_code ignored;
        fs::remove(part, ignored);
        deliver(std::unexpected(std::move(error)));
    };
    if (cancelled) return fail(Error{true, "cancelled"});
    if (writeFailed || !flushed) return fail(Error{false, fmt::format("{} could not be written", part.string())});
    if (!response) return fail(Error{false, response.error().description});
    if (response->status != 200) return fail(Error{false, fmt::format("the server answered {}", response->status)});
    std::error_code ec;
    fs::rename(part, target, ec);  // replaces what was there
    if (ec) return fail(Error{false, fmt::format("{}: {}", target.string(), ec.message())});
    deliver(target);
}

Downloader::Downloader(Progress progress, Finished finished, std::shared_ptr<Kestrix::Transport> transport,
                       Executor executor)
    : shared_(std::make_shared<Shared>()), executor_(std::move(executor)) {
    shared_->progress = std::move(progress);
    shared_->finished = std::move(finished);
    shared_->transport = std::move(transport);
    if (!executor_) executor_ = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
}

Downloader::~Downloader() { cancel(); }

void Downloader::start(std::string url, fs::path target) {
    // The transfer keeps what it needs alive past this object.
    executor_([shared = shared_, url = std::move(url), target = std::move(target)] { shared->run(url, target); });
}

void Downloader::cancel() { shared_->cancelled = true; }

}  // namespace tavrel::app
