#pragma once

#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Cloud/CloudRetry.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace tavrel {

class GoogleDriveClient;
class SerialQueue;
struct CloudFile;

// Plays a cloud file without downloading it: one loader stands for one file
// and serves every read a player asks for on its asset by fetching byte
// ranges, at most `chunkSize` at a time, on its serial queue
// "tavrel.cloud-audio". It keeps nothing of the content. Also home of the
// two statics through which every Drive files call is formed and sent.
class CloudAudioLoader : public std::enable_shared_from_this<CloudAudioLoader> {
public:
    using Query = std::map<std::string, std::string>;

    static constexpr std::int64_t chunkSize = 524'288;
    static constexpr std::int64_t probeLength = 16;
    static constexpr std::string_view queueLabel = "tavrel.cloud-audio";
    static constexpr std::string_view assetPrefix = "oskivacloud://audio/";

    // Type identifiers as the platform spells them.
    static constexpr std::string_view waveType = "com.microsoft.waveform-audio";
    static constexpr std::string_view aiffType = "public.aiff-audio";
    static constexpr std::string_view flacType = "org.xiph.flac";
    static constexpr std::string_view m4aType = "com.apple.m4a-audio";
    static constexpr std::string_view cafType = "com.apple.coreaudio-format";
    static constexpr std::string_view mp3Type = "public.mp3";

    struct Fetched {
        std::string bytes;
        std::optional<std::int64_t> total;  // the file's whole length, when the source knows it
    };
    // Reads bytes `first` to `last` inclusive; may throw; called from several threads at once.
    using Fetch = std::function<Fetched(std::int64_t first, std::int64_t last)>;

    struct ContentInformation {
        std::string contentType;
        std::int64_t contentLength = 0;
        bool byteRangeAccessSupported = false;
        bool operator==(const ContentInformation&) const = default;
    };
    struct DataRequest {
        std::int64_t requestedOffset = 0;
        std::int64_t requestedLength = 0;
        bool requestsAllDataToEndOfResource = false;
        std::int64_t currentOffset = 0;  // moves on as bytes are handed over
    };
    // One read of the player's: content information, data, or both. The
    // loader touches it only on its queue.
    class LoadingRequest {
    public:
        virtual ~LoadingRequest() = default;
        virtual bool wantsContentInformation() const = 0;
        virtual void fillContentInformation(const ContentInformation& information) = 0;
        virtual std::optional<DataRequest> dataRequest() const = 0;
        virtual void respond(std::string_view bytes) = 0;
        virtual void finishLoading() = 0;
        virtual void finishLoading(std::exception_ptr error) = 0;
        virtual bool isFinished() const = 0;
        virtual bool isCancelled() const = 0;
    };
    // What a loading request ends with when it is cancelled while served.
    class Cancelled : public std::runtime_error {
    public:
        Cancelled() : std::runtime_error("The read was cancelled.") {}
    };

    struct Asset {
        std::string url;
        std::shared_ptr<CloudAudioLoader> loader;  // kept for as long as the asset plays
    };

    // The type comes from the name's extension when it is an audio one.
    // Serving needs the loader to be owned by a shared_ptr.
    CloudAudioLoader(std::string_view fileName, std::optional<std::int64_t> total, Fetch fetch);
    ~CloudAudioLoader();
    CloudAudioLoader(const CloudAudioLoader&) = delete;
    CloudAudioLoader& operator=(const CloudAudioLoader&) = delete;

    // A loader over GoogleDriveClient::readRange of the file.
    static std::shared_ptr<CloudAudioLoader> forDriveFile(std::shared_ptr<GoogleDriveClient> client, const CloudFile& file);

    Asset asset(std::string_view fileID);
    // assetPrefix and the identifier, everything but letters, marks and
    // digits percent-encoded; "file" in place of an identifier that is not UTF-8.
    static std::string assetURL(std::string_view fileID);

    SerialQueue& queue() const { return *queue_; }
    // The player's two calls, made on `queue()` (other callers are moved onto it).
    bool shouldWaitForLoading(const std::shared_ptr<LoadingRequest>& request);
    void didCancelLoading(const std::shared_ptr<LoadingRequest>& request);

    // Read through the queue; not to be called on it.
    std::optional<std::string> contentType() const;
    std::optional<std::int64_t> total() const;
    std::size_t requestsInProgress() const;

    // By the first 12 bytes: WAVE, AIFF, FLAC, M4A, CAF, else MP3.
    static std::string sniffContentType(std::string_view bytes);
    // The number after the last "/" of a "content-range" value.
    static std::optional<std::int64_t> totalFromContentRange(const std::optional<std::string>& header);
    // The audio type of a file extension, any case; none for others.
    static std::optional<std::string> typeForExtension(std::string_view extension);

    // `driveAPI` + "drive/v3/files" + suffix, the query sorted by name over
    // "supportsAllDrives" = "true". The suffix is empty, "/<id>" or
    // "/<id>/permissions", and an identifier must be a Drive identifier
    // (CloudError::file otherwise), so nothing unescaped reaches the path.
    static std::string driveFilesURL(std::string_view driveAPI, std::string_view suffix, const Query& query);

    // The retry policy with the client's tokens, transport and pause. 200 to
    // 399 but 304 reach the caller as they came (a 308 of an upload too);
    // 401 renews once, 429 and 5xx are waited out, the rest gives up with
    // CloudError::server and `error.message` or "no reason given".
    static CloudResponse request(GoogleDriveClient& client, const CloudRetry::Builder& build,
                                 const std::optional<std::filesystem::path>& destination = std::nullopt,
                                 std::stop_token stop = {});

    // Drive identifiers are letters, digits, "-" and "_"; not empty.
    static bool isDriveID(std::string_view id);
    // Throws CloudError::file unless `id` is a Drive identifier.
    static void checkDriveID(std::string_view id);

private:
    struct State;
    static void load(std::weak_ptr<CloudAudioLoader> weak, std::shared_ptr<State> state,
                     std::shared_ptr<LoadingRequest> request, std::uint64_t task, std::stop_token stop);

    Fetch fetch_;
    std::shared_ptr<State> state_;  // touched on the queue only; shared with its jobs
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace tavrel
