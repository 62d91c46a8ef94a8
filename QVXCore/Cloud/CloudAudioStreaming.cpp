#include "QVXCore/Cloud/CloudAudioLoader.h"

#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <thread>

namespace tavrel {

struct CloudAudioLoader::State {
    std::optional<std::string> contentType;
    std::optional<std::int64_t> total;
    struct Task {
        std::uint64_t id = 0;
        std::stop_source stop;
    };
    std::map<const LoadingRequest*, Task> tasks;
    std::uint64_t nextTask = 1;
};

namespace {

// The loader went away while one of its tasks was serving: the request is
// left to the player.
struct LoaderGone {};

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
    return a + b;
}

}  // namespace

CloudAudioLoader::CloudAudioLoader(std::string_view fileName, std::optional<std::int64_t> total, Fetch fetch)
    : fetch_(std::move(fetch)), state_(std::make_shared<State>()),
      queue_(std::make_unique<SerialQueue>(std::string(queueLabel))) {
    state_->total = total;
    const auto slash = fileName.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    if (const auto dot = last.rfind('.'); dot != std::string_view::npos && dot > 0)
        state_->contentType = typeForExtension(last.substr(dot + 1));
}

CloudAudioLoader::~CloudAudioLoader() = default;

std::shared_ptr<CloudAudioLoader> CloudAudioLoader::forDriveFile(std::shared_ptr<GoogleDriveClient> client,
                                                                 const CloudFile& file) {
    return std::make_shared<CloudAudioLoader>(file.name, file.size, [client, file](std::int64_t first, std::int64_t last) {
        auto range = client->readRange(file, first, last);
        return Fetched{std::move(range.bytes), range.total};
    });
}

std::optional<std::string> CloudAudioLoader::typeForExtension(std::string_view extension) {
    static const std::map<std::string, std::string_view, std::less<>> types = {
        {"wav", waveType},  {"wave", waveType}, {"aif", aiffType},  {"aiff", aiffType},
        {"aifc", "public.aifc-audio"}, {"flac", flacType}, {"m4a", m4aType}, {"caf", cafType},
        {"mp3", mp3Type},   {"aac", "public.aac-audio"},
    };
    auto found = types.find(Text::lowercased(extension));
    if (found == types.end()) return std::nullopt;
    return std::string(found->second);
}

std::string CloudAudioLoader::sniffContentType(std::string_view bytes) {
    bytes = bytes.substr(0, 12);
    const auto at = [&](std::size_t offset, std::string_view tag) {
        return bytes.size() >= offset + tag.size() && bytes.substr(offset, tag.size()) == tag;
    };
    if (at(0, "RIFF") && at(8, "WAVE")) return std::string(waveType);
    if (at(0, "FORM")) return std::string(aiffType);
    if (at(0, "fLaC")) return std::string(flacType);
    if (at(4, "ftyp")) return std::string(m4aType);
    if (at(0, "caff")) return std::string(cafType);
    return std::string(mp3Type);
}

std::optional<std::int64_t> CloudAudioLoader::totalFromContentRange(const std::optional<std::string>& header) {
    if (!header) return std::nullopt;
    const auto slash = header->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string number = Text::trimmed(std::string_view(*header).substr(slash + 1));
    if (number.empty()) return std::nullopt;
    std::string_view digits = number;
    if (digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits.front() == '+')
        return std::nullopt;
    return value;
}

std::string CloudAudioLoader::assetURL(std::string_view fileID) {
    std::string path;
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(fileID.size(), INT32_MAX));
    if (length != static_cast<std::int64_t>(fileID.size())) return std::string(assetPrefix) + "file";
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(fileID.data(), at, length, c);
        if (c < 0) return std::string(assetPrefix) + "file";
        const auto piece = fileID.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
        if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) {
            path += piece;
        } else {
            for (const unsigned char byte : piece) path += fmt::format("%{:02X}", byte);
        }
    }
    return std::string(assetPrefix) + path;
}

CloudAudioLoader::Asset CloudAudioLoader::asset(std::string_view fileID) { return {assetURL(fileID), shared_from_this()}; }

std::optional<std::string> CloudAudioLoader::contentType() const {
    return queue_->sync([state = state_] { return state->contentType; });
}

std::optional<std::int64_t> CloudAudioLoader::total() const {
    return queue_->sync([state = state_] { return state->total; });
}

std::size_t CloudAudioLoader::requestsInProgress() const {
    return queue_->sync([state = state_] { return state->tasks.size(); });
}

bool CloudAudioLoader::shouldWaitForLoading(const std::shared_ptr<LoadingRequest>& request) {
    if (!queue_->isCurrent()) return queue_->sync([&] { return shouldWaitForLoading(request); });
    State::Task task;
    task.id = state_->nextTask++;
    // Recorded before the task can end: its ending runs on this queue after this call.
    state_->tasks[request.get()] = task;
    std::thread(load, weak_from_this(), state_, request, task.id, task.stop.get_token()).detach();
    return true;
}

void CloudAudioLoader::didCancelLoading(const std::shared_ptr<LoadingRequest>& request) {
    if (!queue_->isCurrent()) return queue_->sync([&] { didCancelLoading(request); });
    auto found = state_->tasks.find(request.get());
    if (found == state_->tasks.end()) return;
    found->second.stop.request_stop();
    state_->tasks.erase(found);
}

void CloudAudioLoader::load(std::weak_ptr<CloudAudioLoader> weak, std::shared_ptr<State> state,
                            std::shared_ptr<LoadingRequest> request, std::uint64_t task, std::stop_token stop) {
    Fetch fetch;
    if (auto loader = weak.lock()) fetch = loader->fetch_;
    else return;
    // The loader is held only while its queue is used, never across a fetch.
    const auto onQueue = [&weak](auto&& job) {
        auto loader = weak.lock();
        if (!loader) throw LoaderGone{};
        return loader->queue_->sync(job);
    };

    std::exception_ptr failure;
    try {
        if (request->wantsContentInformation()) {
            auto [total, type] = onQueue([&] { return std::pair(state->total, state->contentType); });
            if (!total || !type) {
                const Fetched probe = fetch(0, probeLength - 1);
                if (!total) total = probe.total ? *probe.total : static_cast<std::int64_t>(probe.bytes.size());
                if (!type) type = sniffContentType(probe.bytes);
            }
            onQueue([&] {
                state->total = total;
                state->contentType = type;
                if (!request->isCancelled()) request->fillContentInformation({*type, *total, true});
            });
        }
        const auto data = onQueue([&] { return request->dataRequest(); });
        if (data) {
            const auto known = onQueue([&] { return state->total; });
            std::int64_t end = known.value_or(std::numeric_limits<std::int64_t>::max());
            std::int64_t start = data->currentOffset != 0 ? data->currentOffset : data->requestedOffset;
            if (!data->requestsAllDataToEndOfResource)
                end = std::min(end, saturatingAdd(data->requestedOffset, std::max<std::int64_t>(data->requestedLength, 0)));
            start = std::max<std::int64_t>(start, 0);
            while (start < end) {
                if (stop.stop_requested()) throw Cancelled();
                const std::int64_t chunkEnd = std::min(saturatingAdd(start, chunkSize), end);
                Fetched piece = fetch(start, chunkEnd - 1);
                if (piece.bytes.empty()) break;
                // A source that sends more than asked is held to the range.
                if (static_cast<std::int64_t>(piece.bytes.size()) > chunkEnd - start)
                    piece.bytes.resize(static_cast<std::size_t>(chunkEnd - start));
                const bool handed = onQueue([&] {
                    if (request->isCancelled() || stop.stop_requested()) return false;
                    request->respond(piece.bytes);
                    return true;
                });
                if (!handed) throw Cancelled();
                start += static_cast<std::int64_t>(piece.bytes.size());
            }
        }
    } catch (const LoaderGone&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }

    auto loader = weak.lock();
    if (!loader) return;
    // The job holds the state, never the loader, so the loader is never let go on its own queue.
    loader->queue_->async([state, request, task, failure, stop] {
        const bool cancelled = request->isCancelled() || stop.stop_requested();
        if (!cancelled && !request->isFinished()) {
            if (failure) request->finishLoading(failure);
            else request->finishLoading();
        }
        if (auto found = state->tasks.find(request.get()); found != state->tasks.end() && found->second.id == task)
            state->tasks.erase(found);
    });
}

}  // namespace tavrel
