#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "DriveStandIn.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace tavrel;
using namespace std::chrono_literals;
using test::failureOf;

namespace {

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t piece = 33554432;
constexpr std::int64_t big = 73400320;  // two whole pieces and a short one

// A resumable session on the scripted transport: it takes a piece only where
// its bytes go on from what it holds, and answers with its range. `fault`
// may answer a piece (counted from 1) in its place.
struct ScriptedUpload {
    test::ScriptedDrive s;
    test::TempDir folder;
    std::vector<std::int64_t> progress;
    std::vector<std::string> ranges;
    std::vector<std::string> starts;  // the first bytes of each piece
    CloudRequest opening;
    std::int64_t size = 0, held = 0;
    std::int64_t finishedStatus = 200;
    std::function<std::optional<CloudResponse>(std::size_t piece, const std::string& body)> fault;

    ScriptedUpload() {
        s.connect();
        s.http->answer = [this](const CloudRequest& request) {
            if (request.method == "POST") {
                opening = request;
                size = std::stoll(*request.header("X-Upload-Content-Length"));
                return CloudResponse{200, "", {{"location", "https://upload.example/session/1?upload_id=x"}}};
            }
            EXPECT_EQ(request.url, "https://upload.example/session/1?upload_id=x");
            EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
            ranges.push_back(*request.header("Content-Range"));
            starts.push_back(request.body.substr(0, 16));
            if (fault)
                if (auto answer = fault(ranges.size(), request.body)) return *answer;
            long long first = -1;
            if (std::sscanf(ranges.back().c_str(), "bytes %lld-", &first) == 1 && first == held)
                held += static_cast<std::int64_t>(request.body.size());
            if (held >= size) return test::jsonAnswer({{"id", "new1"}}, finishedStatus);
            return rangeAnswer(held);
        };
    }
    static CloudResponse rangeAnswer(std::int64_t held) {
        CloudResponse answer{308, "", {}};
        if (held > 0) answer.headers["range"] = "bytes=0-" + std::to_string(held - 1);
        return answer;
    }
    // Every 16 bytes say where they are, so a piece shows where it came from.
    std::filesystem::path file(std::int64_t bytes, const char* name = "Take 1.wav") {
        const auto path = folder / name;
        std::ofstream out(path, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::int64_t at = 0; at < bytes; at += static_cast<std::int64_t>(block.size())) {
            for (std::size_t i = 0; i < block.size(); i += 16) std::snprintf(&block[i], 17, "%015lld|", static_cast<long long>(at + i));
            out.write(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(block.size(), bytes - at)));
        }
        return path;
    }
    static std::string startAt(std::int64_t offset) {
        char text[17];
        std::snprintf(text, sizeof text, "%015lld|", static_cast<long long>(offset));
        return text;
    }
    std::string upload(const std::filesystem::path& path) {
        return s.client.upload(path, "Mix.wav", "parent1", [this](std::int64_t bytes) { progress.push_back(bytes); });
    }
};

std::string range(std::int64_t first, std::int64_t last, std::int64_t size) {
    return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
}

}  // namespace

TEST(GoogleDriveUpload, PiecesFollowTheFileSize) {
    struct Case {
        std::int64_t size;
        std::int64_t finishedStatus;
        std::vector<std::string> ranges;
        std::vector<std::int64_t> progress;
    };
    const std::vector<Case> cases = {
        {0, 200, {"bytes */0"}, {0}},
        {5, 201, {range(0, 4, 5)}, {5}},
        {piece, 200, {range(0, piece - 1, piece)}, {piece}},
        {big, 201, {range(0, piece - 1, big), range(piece, 2 * piece - 1, big), range(2 * piece, big - 1, big)},
         {piece, 2 * piece, big}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ScriptedUpload run;
        run.finishedStatus = c.finishedStatus;
        EXPECT_EQ(run.upload(run.file(c.size)), "new1");
        EXPECT_EQ(run.ranges, c.ranges);
        EXPECT_EQ(run.progress, c.progress);
        EXPECT_EQ(run.opening.url, "https://upload.example/upload/drive/v3/files?uploadType=resumable&supportsAllDrives=true");
        EXPECT_EQ(run.opening.header("X-Upload-Content-Length"), std::to_string(c.size));
        EXPECT_EQ(run.opening.header("Content-Type"), "application/json; charset=UTF-8");
        EXPECT_EQ(Json::parse(run.opening.body), Json::parse(R"({"name":"Mix.wav","parents":["parent1"]})"));
        if (c.size == 0) {
            EXPECT_EQ(run.starts, std::vector<std::string>{""});
        }
    }
}

TEST(GoogleDriveUpload, AnswersThatDoNotFinishFail) {
    struct Case {
        const char* name;
        std::function<std::optional<CloudResponse>(std::size_t, const std::string&)> fault;
        std::size_t pieces;
        std::int64_t status;
    };
    const std::vector<Case> cases = {
        {"308 with everything held", [](std::size_t, const std::string&) { return ScriptedUpload::rangeAnswer(piece); }, 1, 308},
        {"308 holding nothing, twice", [](std::size_t, const std::string&) { return ScriptedUpload::rangeAnswer(0); }, 2, 308},
        {"202", [](std::size_t, const std::string&) { return CloudResponse{202, "", {}}; }, 1, 202},
        {"a range past what was sent",
         [](std::size_t, const std::string&) { return ScriptedUpload::rangeAnswer(piece + 1); }, 1, 308},
        {"a range that is not one",
         [](std::size_t, const std::string&) { return CloudResponse{308, "", {{"range", "bytes=5-9"}}}; }, 1, 308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUpload run;
        run.fault = c.fault;
        EXPECT_EQ(failureOf([&] { run.upload(run.file(piece)); }),
                  CloudError::server(c.status, "the upload of Mix.wav did not finish"));
        EXPECT_EQ(run.ranges.size(), c.pieces);
    }
}

TEST(GoogleDriveUpload, APieceTheServerLostIsSentAgainFromItsRange) {
    // The server's range, not the client's own count, says where the next
    // piece starts: a lost piece would otherwise leave a hole.
    ScriptedUpload run;
    run.fault = [&](std::size_t n, const std::string&) -> std::optional<CloudResponse> {
        if (n == 2) return ScriptedUpload::rangeAnswer(piece);  // the second piece never arrived
        return std::nullopt;
    };
    EXPECT_EQ(run.upload(run.file(big)), "new1");
    EXPECT_EQ(run.ranges, (std::vector<std::string>{range(0, piece - 1, big), range(piece, 2 * piece - 1, big),
                                                     range(piece, 2 * piece - 1, big), range(2 * piece, big - 1, big)}));
    EXPECT_EQ(run.starts[2], ScriptedUpload::startAt(piece));
    EXPECT_EQ(run.progress, (std::vector<std::int64_t>{piece, piece, 2 * piece, big}));

    // Half a piece held: the rest goes from the byte after it, read again.
    ScriptedUpload half;
    half.fault = [&](std::size_t n, const std::string& body) -> std::optional<CloudResponse> {
        if (n != 1) return std::nullopt;
        half.held = static_cast<std::int64_t>(body.size() / 2);
        return ScriptedUpload::rangeAnswer(half.held);
    };
    EXPECT_EQ(half.upload(half.file(piece + 10)), "new1");
    EXPECT_EQ(half.ranges, (std::vector<std::string>{range(0, piece - 1, piece + 10), range(piece / 2, piece + 9, piece + 10)}));
    EXPECT_EQ(half.starts[1], ScriptedUpload::startAt(piece / 2));

    // A server that keeps losing the same piece ends the upload.
    ScriptedUpload stuck;
    stuck.fault = [&](std::size_t n, const std::string&) -> std::optional<CloudResponse> {
        if (n >= 2) return ScriptedUpload::rangeAnswer(piece);
        return std::nullopt;
    };
    EXPECT_EQ(failureOf([&] { stuck.upload(stuck.file(big)); }),
              CloudError::server(308, "the upload of Mix.wav did not finish"));
    EXPECT_EQ(stuck.ranges.size(), 3u);
}

TEST(GoogleDriveUpload, ABusyAnswerResendsTheSamePiece) {
    ScriptedUpload run;
    run.fault = [&](std::size_t n, const std::string&) -> std::optional<CloudResponse> {
        if (n == 2) return CloudResponse{503, "", {}};
        return std::nullopt;
    };
    EXPECT_EQ(run.upload(run.file(big)), "new1");
    EXPECT_EQ(run.ranges, (std::vector<std::string>{range(0, piece - 1, big), range(piece, 2 * piece - 1, big),
                                                     range(piece, 2 * piece - 1, big), range(2 * piece, big - 1, big)}));
    EXPECT_EQ(run.starts[1], run.starts[2]);
    EXPECT_EQ(run.s.pauses, std::vector<double>{2});
}

TEST(GoogleDriveUpload, LocalFileTroublesNameTheLocalFile) {
    ScriptedUpload run;
    const auto path = run.file(big);
    run.fault = [&](std::size_t n, const std::string&) -> std::optional<CloudResponse> {
        if (n == 1) std::filesystem::resize_file(path, piece);
        return std::nullopt;
    };
    EXPECT_EQ(failureOf([&] { run.upload(path); }), CloudError::file("Take 1.wav changed while it was being sent."));
    EXPECT_EQ(run.ranges.size(), 1u);

    ScriptedUpload gone;
    EXPECT_EQ(failureOf([&] { gone.upload(gone.folder / "Gone.wav"); }), CloudError::file("Can't read Gone.wav."));
    EXPECT_TRUE(gone.s.http->sent().empty());

    for (const std::map<std::string, std::string>& headers :
         {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"location", "not a place"}}}) {
        ScriptedUpload nowhere;
        nowhere.s.http->answer = [&](const CloudRequest&) { return CloudResponse{200, "{}", headers}; };
        EXPECT_EQ(failureOf([&] { nowhere.upload(nowhere.file(3)); }), CloudError::server(200, "no upload address came back"));
        EXPECT_EQ(nowhere.s.http->sent().size(), 1u);
    }
}

TEST(GoogleDriveUpload, ByPathIntoTheAppFolderThroughTheStandIn) {
    platform::ScopedManualClock clock;
    test::DriveStandIn drive;
    std::vector<double> pauses;
    GoogleDriveClient client("drive-client", "drive-secret", std::make_shared<CurlCloudHTTP>(),
                             std::make_shared<MemorySecretStore>(), drive.endpoints(), {},
                             [&](double seconds) { pauses.push_back(seconds); });
    client.saveTokens({"access-old", "refresh-1", clock->now() + 1h, std::nullopt, std::nullopt});
    test::TempDir folder;
    const std::string bytes(3001, 'w');
    ASSERT_TRUE(Files::writeAtomically(folder / "a.wav", bytes));
    GoogleDriveClient::Folders cache;

    // An old token, a busy upload host and a piece kept only in half.
    drive.inject({"/upload/session/", test::LoopbackHTTPServer::Answer(503, "busy", "text/plain")});
    drive.halvePieces = 1;
    std::vector<std::int64_t> progress;
    const std::string id = client.uploadToPath(folder / "a.wav", "Tavrel/a.wav", cache,
                                               [&](std::int64_t sent) { progress.push_back(sent); });
    EXPECT_EQ(drive.entry(id).content, bytes);
    EXPECT_EQ(drive.entry(id).parents, std::vector<std::string>{*cache.find("/")});
    EXPECT_EQ(progress, (std::vector<std::int64_t>{1500, 3001}));
    EXPECT_EQ(pauses, std::vector<double>{2});
    EXPECT_EQ(drive.tokenRequests, 1);

    const std::string nested = client.uploadToPath(folder / "a.wav", "/Mixes//a.wav", cache, {});
    EXPECT_EQ(drive.entry(nested).parents, std::vector<std::string>{*cache.find("/Mixes")});
    EXPECT_EQ(drive.entry(*cache.find("/Mixes")).parents, std::vector<std::string>{*cache.find("/")});

    for (const std::string path : {"Tavrel", "/", "Tavrel/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(failureOf([&] { client.uploadToPath(folder / "a.wav", path, cache, {}); }),
                  CloudError::file("No file name in " + path + "."));
    }
}
