#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/SerialQueue.h"
#include "CloudTestSupport.h"
#include "DriveStandIn.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

using namespace tavrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Loader = CloudAudioLoader;

namespace {

// The player's side of one read, as a platform player would keep it.
class TestRequest final : public Loader::LoadingRequest {
public:
    TestRequest(bool information, std::optional<Loader::DataRequest> data) : information_(information), data_(data) {}

    bool wantsContentInformation() const override { return information_; }
    void fillContentInformation(const Loader::ContentInformation& information) override {
        std::lock_guard lock(mutex_);
        filled = information;
    }
    std::optional<Loader::DataRequest> dataRequest() const override {
        std::lock_guard lock(mutex_);
        return data_;
    }
    void respond(std::string_view bytes) override {
        std::lock_guard lock(mutex_);
        received += bytes;
        if (data_->currentOffset == 0) data_->currentOffset = data_->requestedOffset;
        data_->currentOffset += static_cast<std::int64_t>(bytes.size());
    }
    void finishLoading() override { end(nullptr); }
    void finishLoading(std::exception_ptr error) override { end(error); }
    bool isFinished() const override {
        std::lock_guard lock(mutex_);
        return finished;
    }
    bool isCancelled() const override {
        std::lock_guard lock(mutex_);
        return cancelled;
    }
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled = true;
    }
    void wait() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return finished; });
    }

    std::optional<Loader::ContentInformation> filled;
    std::string received;
    bool finished = false;
    bool cancelled = false;
    std::exception_ptr error;

private:
    void end(std::exception_ptr failure) {
        std::lock_guard lock(mutex_);
        finished = true;
        error = failure;
        ended_.notify_all();
    }
    const bool information_;
    std::optional<Loader::DataRequest> data_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
};

// Hands the request to the loader; the future is ready once the loader has
// let go of it, its serving and its ending over.
std::future<void> serve(Loader& loader, const std::shared_ptr<TestRequest>& request) {
    auto released = std::make_shared<std::promise<void>>();
    auto future = released->get_future();
    std::shared_ptr<Loader::LoadingRequest> handle(request.get(),
                                                   [request, released](Loader::LoadingRequest*) { released->set_value(); });
    EXPECT_TRUE(loader.shouldWaitForLoading(handle));
    return future;
}

std::shared_ptr<TestRequest> dataRequest(std::int64_t offset, std::int64_t length, std::int64_t current = 0,
                                         bool toEnd = false) {
    return std::make_shared<TestRequest>(false, Loader::DataRequest{offset, length, toEnd, current});
}

// A file in memory that records every range asked of it.
struct Source {
    std::string content;
    bool tellsTotal = true;
    std::int64_t mostAtOnce = INT64_MAX;
    std::function<void(std::size_t call)> during;

    std::vector<std::pair<std::int64_t, std::int64_t>> asked() const {
        std::lock_guard lock(mutex);
        return asked_;
    }
    Loader::Fetch fetch() {
        return [this](std::int64_t first, std::int64_t last) {
            std::size_t call = 0;
            {
                std::lock_guard lock(mutex);
                asked_.emplace_back(first, last);
                call = asked_.size();
            }
            if (during) during(call);
            const auto size = static_cast<std::int64_t>(content.size());
            std::string bytes;
            if (first < size)
                bytes = content.substr(static_cast<std::size_t>(first),
                                       static_cast<std::size_t>(std::min({last - first + 1, mostAtOnce, size - first})));
            return Loader::Fetched{bytes, tellsTotal ? std::optional(size) : std::nullopt};
        };
    }
    mutable std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> asked_;
};

std::string counting(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i * 7 + i / 251);
    return out;
}

}  // namespace

TEST(CloudAudioLoader, ContentInformationFromTheNameOrOneProbe) {
    Source source;
    auto known = std::make_shared<Loader>("take.wav", 10'000'000, source.fetch());
    auto request = std::make_shared<TestRequest>(true, std::nullopt);
    serve(*known, request).wait();
    EXPECT_EQ(request->filled, (Loader::ContentInformation{"com.microsoft.waveform-audio", 10'000'000, true}));
    EXPECT_TRUE(request->finished);
    EXPECT_TRUE(source.asked().empty());
    EXPECT_EQ(known->queue().label(), "tavrel.cloud-audio");

    source.content = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(84, 'x');
    auto unnamed = std::make_shared<Loader>("take", std::nullopt, source.fetch());
    for (int i = 0; i < 2; ++i) {
        auto again = std::make_shared<TestRequest>(true, std::nullopt);
        serve(*unnamed, again).wait();
        EXPECT_EQ(again->filled, (Loader::ContentInformation{"com.microsoft.waveform-audio", 100, true}));
    }
    EXPECT_EQ(source.asked(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 15}}));

    // A source that tells no total: the probe's own length.
    Source quiet;
    quiet.content = std::string("fLaC\0\0\0\x22", 8);
    quiet.tellsTotal = false;
    auto flac = std::make_shared<Loader>("", std::nullopt, quiet.fetch());
    auto probe = std::make_shared<TestRequest>(true, std::nullopt);
    serve(*flac, probe).wait();
    EXPECT_EQ(probe->filled, (Loader::ContentInformation{"org.xiph.flac", 8, true}));
}

TEST(CloudAudioLoader, FormatsByTheirFirstBytes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("RIFF\0\0\0\0WAVE", 12), "com.microsoft.waveform-audio"},
        {"RIFF", "public.mp3"},  // "WAVE" would lie beyond the bytes present
        {"FORM....AIFF", "public.aiff-audio"},
        {"fLaC....", "org.xiph.flac"},
        {std::string("\0\0\0\x20" "ftypM4A ", 12), "com.apple.m4a-audio"},
        {"caff", "com.apple.coreaudio-format"},
        {"ID3\x04", "public.mp3"},
        {"", "public.mp3"},
        {std::string("RIFF\0\0\0\0    WAVE", 16), "public.mp3"},
    };
    for (const auto& [bytes, type] : cases) EXPECT_EQ(Loader::sniffContentType(bytes), type) << bytes;
    EXPECT_EQ(Loader::typeForExtension("FLAC"), "org.xiph.flac");
    EXPECT_EQ(Loader::typeForExtension("txt"), std::nullopt);
}

TEST(CloudAudioLoader, DataComesInPiecesOfHalfAMebibyte) {
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    struct Case {
        const char* what;
        std::int64_t offset, length, current, mostAtOnce;
        Ranges asked;
    } cases[] = {
        {"three fetches", 1'000'000, 1'200'000, 0, INT64_MAX,
         {{1'000'000, 1'524'287}, {1'524'288, 2'048'575}, {2'048'576, 2'199'999}}},
        {"the current offset first", 1'000'000, 1'200'000, 1'524'288, INT64_MAX,
         {{1'524'288, 2'048'575}, {2'048'576, 2'199'999}}},
        {"short answers go on after what came", 0, 250'000, 0, 100'000, {{0, 249'999}, {100'000, 249'999}, {200'000, 249'999}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Source source;
        source.content = counting(3'000'000);
        source.mostAtOnce = c.mostAtOnce;
        auto loader = std::make_shared<Loader>("mix.wav", 3'000'000, source.fetch());
        auto request = dataRequest(c.offset, c.length, c.current);
        serve(*loader, request).wait();
        EXPECT_EQ(source.asked(), c.asked);
        const std::int64_t from = c.current ? c.current : c.offset;
        EXPECT_EQ(request->received, source.content.substr(from, c.offset + c.length - from));
        EXPECT_TRUE(request->finished);
        EXPECT_FALSE(request->error);
        EXPECT_EQ(loader->requestsInProgress(), 0u);
    }

    // No total anywhere: to the end, until a fetch brings nothing.
    Source open;
    open.content = counting(1000);
    open.tellsTotal = false;
    auto loader = std::make_shared<Loader>("mix", std::nullopt, open.fetch());
    auto toEnd = dataRequest(0, 0, 0, true);
    serve(*loader, toEnd).wait();
    EXPECT_EQ(toEnd->received, open.content);
    EXPECT_EQ(open.asked(), (Ranges{{0, 524'287}, {1000, 525'287}}));
    EXPECT_TRUE(toEnd->finished);
}

TEST(CloudAudioLoader, ACancelledReadHandsNothingMoreOver) {
    Source source;
    source.content = counting(2'000'000);
    std::mutex mutex;
    std::condition_variable changed;
    bool inSecond = false, goOn = false;
    source.during = [&](std::size_t call) {
        if (call != 2) return;
        std::unique_lock lock(mutex);
        inSecond = true;
        changed.notify_all();
        changed.wait(lock, [&] { return goOn; });
    };
    auto loader = std::make_shared<Loader>("mix.wav", 2'000'000, source.fetch());
    auto request = dataRequest(0, 2'000'000);
    auto released = serve(*loader, request);
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inSecond; });
    }
    request->cancel();
    loader->didCancelLoading(std::shared_ptr<Loader::LoadingRequest>(request, request.get()));
    EXPECT_EQ(loader->requestsInProgress(), 0u);
    {
        std::lock_guard lock(mutex);
        goOn = true;
        changed.notify_all();
    }
    released.wait();
    EXPECT_EQ(request->received, source.content.substr(0, Loader::chunkSize));
    EXPECT_EQ(source.asked().size(), 2u);
    EXPECT_FALSE(request->finished);
}

TEST(CloudAudioLoader, AFailedFetchEndsItsRequestWithTheError) {
    auto loader = std::make_shared<Loader>("mix.wav", 100, [](std::int64_t, std::int64_t) -> Loader::Fetched {
        throw CloudError::server(500, "no reason given");
    });
    auto request = dataRequest(0, 100);
    serve(*loader, request).wait();
    ASSERT_TRUE(request->error);
    try {
        std::rethrow_exception(request->error);
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::server(500, "no reason given"));
    }
}

TEST(CloudAudioLoader, AssetAddressesAndContentRanges) {
    const std::vector<std::pair<std::string, std::string>> addresses = {
        {"a/b c", "oskivacloud://audio/a%2Fb%20c"},
        {"1AbC-_x", "oskivacloud://audio/1AbC%2D%5Fx"},
        {"caf\xc3\xa9\xcc\x81", "oskivacloud://audio/caf\xc3\xa9\xcc\x81"},
        {"bad\xff", "oskivacloud://audio/file"},
    };
    for (const auto& [id, url] : addresses) EXPECT_EQ(Loader::assetURL(id), url) << id;
    auto loader = std::make_shared<Loader>("x.wav", 1, [](std::int64_t, std::int64_t) { return Loader::Fetched{}; });
    const auto asset = loader->asset("a/b c");
    EXPECT_EQ(asset.url, "oskivacloud://audio/a%2Fb%20c");
    EXPECT_EQ(asset.loader, loader);

    const std::vector<std::pair<std::optional<std::string>, std::optional<std::int64_t>>> ranges = {
        {"bytes 0-15/1234567", 1'234'567}, {"bytes */1234567", 1'234'567}, {"bytes 0-15/*", std::nullopt},
        {"bytes 0-15/ 42 ", 42},           {"bytes 0-15/+42", 42},          {"bytes 0-15/", std::nullopt},
        {"1234", std::nullopt},            {std::nullopt, std::nullopt},    {"bytes 0-1/99999999999999999999", std::nullopt},
    };
    for (const auto& [header, total] : ranges) EXPECT_EQ(Loader::totalFromContentRange(header), total) << header.value_or("none");
}

namespace {

// Decodes every audio frame, appending the samples' bytes as they come.
std::optional<std::string> decodeAll(AVFormatContext* format) {
    if (avformat_find_stream_info(format, nullptr) < 0) return std::nullopt;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return std::nullopt;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return std::nullopt;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::string out;
    const auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            const auto sampleFormat = static_cast<AVSampleFormat>(frame->format);
            const int channels = frame->ch_layout.nb_channels;
            const auto bytes = static_cast<std::size_t>(frame->nb_samples * av_get_bytes_per_sample(sampleFormat));
            if (av_sample_fmt_is_planar(sampleFormat))
                for (int c = 0; c < channels; ++c) out.append(reinterpret_cast<const char*>(frame->extended_data[c]), bytes);
            else
                out.append(reinterpret_cast<const char*>(frame->extended_data[0]), bytes * static_cast<std::size_t>(channels));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0) drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}

std::optional<std::string> decodeFile(const fs::path& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    auto out = decodeAll(format);
    avformat_close_input(&format);
    return out;
}

// A player reading through the loader: every read and seek of FFmpeg's
// becomes a loading request.
struct LoaderReader {
    std::shared_ptr<Loader> loader;
    std::int64_t position = 0;
    std::int64_t length = 0;
    int reads = 0;

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto* self = static_cast<LoaderReader*>(opaque);
        auto request = dataRequest(self->position, size);
        serve(*self->loader, request);
        request->wait();
        ++self->reads;
        if (request->error) return AVERROR(EIO);
        if (request->received.empty()) return AVERROR_EOF;
        std::memcpy(buffer, request->received.data(), request->received.size());
        self->position += static_cast<std::int64_t>(request->received.size());
        return static_cast<int>(request->received.size());
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<LoaderReader*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return self->length;
        case SEEK_SET: self->position = offset; break;
        case SEEK_CUR: self->position += offset; break;
        case SEEK_END: self->position = self->length + offset; break;
        default: return -1;
        }
        return self->position;
    }
};

std::optional<std::string> decodeThrough(LoaderReader& reader) {
    constexpr int bufferSize = 32768;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    AVIOContext* io = avio_alloc_context(buffer, bufferSize, 0, &reader, LoaderReader::read, nullptr, LoaderReader::seek);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    std::optional<std::string> out;
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) == 0) {
        out = decodeAll(format);
        avformat_close_input(&format);
    } else {
        avformat_free_context(format);
    }
    av_freep(&io->buffer);
    avio_context_free(&io);
    return out;
}

}  // namespace

TEST(CloudAudioLoader, FFmpegDecodesDriveAudioThroughItSampleForSample) {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    auto client = std::make_shared<GoogleDriveClient>("drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(),
                                                      std::make_shared<MemorySecretStore>(), drive.endpoints(),
                                                      GoogleDriveClient::Now{}, [](double) {});
    client->saveTokens({"access-1", "refresh-1", clock->now() + 3600s, std::nullopt, std::nullopt});
    test::TempDir dir;

    struct Case {
        const char* file;
        platform::AudioFileType type;
        int bitDepth;
        const char* listedName;  // as the listing gives it; no extension makes the loader probe
        bool sized;
        const char* contentType;
    } cases[] = {
        {"take.wav", platform::AudioFileType::wav, 16, "take.wav", true, "com.microsoft.waveform-audio"},
        {"take.flac", platform::AudioFileType::flac, 24, "take", false, "org.xiph.flac"},
        {"take.m4a", platform::AudioFileType::m4a, 0, "take.m4a", true, "com.apple.m4a-audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = dir / c.file;
        ASSERT_TRUE(test::writeAudio(path, test::audioFormat(44100, 2, c.bitDepth, c.type), 66'150,
                                     test::sine(0.5, 441, 44100)));
        const auto bytes = Files::read(path);
        ASSERT_TRUE(bytes);
        test::DriveStandIn::Entry entry;
        entry.name = c.listedName;
        entry.content = *bytes;
        const CloudFile file{drive.add(entry), CloudFolders::Service::googleDrive, c.listedName, CloudFile::Kind::audio, "",
                             std::nullopt,
                             c.sized ? std::optional(static_cast<std::int64_t>(bytes->size())) : std::nullopt,
                             std::nullopt, std::nullopt};

        LoaderReader reader{Loader::forDriveFile(client, file)};
        auto information = std::make_shared<TestRequest>(true, std::nullopt);
        serve(*reader.loader, information);
        information->wait();
        ASSERT_TRUE(information->filled);
        EXPECT_EQ(information->filled->contentType, c.contentType);
        EXPECT_EQ(information->filled->contentLength, static_cast<std::int64_t>(bytes->size()));
        reader.length = information->filled->contentLength;

        const auto expected = decodeFile(path);
        ASSERT_TRUE(expected);
        ASSERT_FALSE(expected->empty());
        const auto streamed = decodeThrough(reader);
        ASSERT_TRUE(streamed);
        EXPECT_TRUE(*streamed == *expected) << streamed->size() << " bytes against " << expected->size();
        EXPECT_GT(reader.reads, 1);
    }
}

TEST(GoogleDriveRanges, ReadRangeTakesWhatTheAnswerSays) {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    GoogleDriveClient client("drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(),
                             std::make_shared<MemorySecretStore>(), drive.endpoints(), {}, [](double) {});
    client.saveTokens({"access-1", "refresh-1", clock->now() + 3600s, std::nullopt, std::nullopt});
    test::DriveStandIn::Entry entry;
    entry.name = "take.wav";
    entry.content = "0123456789";
    const CloudFile file{drive.add(entry), CloudFolders::Service::googleDrive, "take.wav", CloudFile::Kind::audio, "",
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt};

    auto range = client.readRange(file, 2, 5);
    EXPECT_EQ(range.bytes, "2345");
    EXPECT_EQ(range.total, 10);
    EXPECT_EQ(drive.driveRequests().back().headers.at("range"), "bytes=2-5");
    range = client.readRange(file, 8, 20);
    EXPECT_EQ(range.bytes, "89");
    range = client.readRange(file, 10, 20);  // past the end
    EXPECT_EQ(range.bytes, "");

    // A server that sends the whole file is held to the range asked.
    test::ScriptedDrive s;
    s.connect();
    s.http->answer = [](const CloudRequest&) { return CloudResponse{200, "0123456789", {}}; };
    range = s.client.readRange(file, 3, 4);
    EXPECT_EQ(range.bytes, "34");
    EXPECT_EQ(range.total, 10);
}
