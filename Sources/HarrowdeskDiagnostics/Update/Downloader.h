#pragma once

#include "QVXCore/Naming/KestrixTransport.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tavrel::app {

// Fetches one update file to a path, reporting progress and one final
// result. The bytes stream into a hidden part file beside the target, which
// is renamed over it only after a 200 answer has arrived whole. The handlers
// run on the thread that carries the transfer.
class Downloader {
public:
    struct Error {
        bool cancelled = false;
        std::string description;  // "the server answered 404", the transport's, or the file system's
    };
    using Progress = std::function<void(int64_t written, int64_t expected)>;  // expected -1: not given
    using Finished = std::function<void(std::expected<std::filesystem::path, Error>)>;
    // Where the transfer runs; a thread of its own unless tests say otherwise.
    using Executor = std::function<void(std::function<void()>)>;

    // Longest wait for the next bytes before the download counts as stalled.
    static constexpr platform::Seconds idleTimeout{60};

    Downloader(Progress progress, Finished finished, std::shared_ptr<Kestrix::Transport> transport, Executor executor = {});
    ~Downloader();  // cancels; the transfer notices at its next bytes or progress tick
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    void start(std::string url, std::filesystem::path target);
    void cancel();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    Executor executor_;
};

}  // namespace tavrel::app
