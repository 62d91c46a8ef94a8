// Google's token answers and Drive's replies (listings, folders, uploads,
// ranged content, error bodies, dates): every reader of the Drive client gives a value or a
// CloudError with a sentence, and sends nothing with an identifier that is
// not a Drive one.

#include "FuzzCheck.h"
#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/InternetDate.h"

#include <memory>

namespace {

// Answers every request with the input; a 308 carries the input as its range.
class DriveAnswers final : public tavrel::CloudHTTP {
public:
    std::int64_t status = 200;
    std::string body;
    tavrel::CloudResponse send(const tavrel::CloudRequest& request) override {
        tavrel::CloudResponse response{status, body, {{"retry-after", "0"}}};
        if (request.method == "POST" && request.url.find("/upload/") != std::string::npos)
            response.headers["location"] = "https://upload.example/session";
        if (status == 308) response.headers["range"] = body;
        return response;
    }
    tavrel::CloudResponse download(const tavrel::CloudRequest& request, const std::filesystem::path&) override {
        return send(request);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    if (size == 0) return 0;
    const auto input = tavrel::fuzz::text(data + 1, size - 1);

    (void)InternetDate::read(input);
    check(!GoogleDriveClient::errorText(input).empty());
    if (auto json = Json::parse(input)) {
        for (const auto& project : GoogleDriveClient::projectsInPage(*json)) check(!project.id.empty());
        if (auto media = GoogleDriveClient::mediaFromFile(*json)) check(media->kind != CloudFile::Kind::other);
        for (const auto& entry : GoogleDriveClient::entriesInPage(*json, "p")) check(!entry.id.empty() && entry.parent == "p");
    }
    (void)GoogleDriveClient::chainOf(input);
    (void)CloudAudioLoader::totalFromContentRange(std::string(input));
    check(!CloudAudioLoader::sniffContentType(input).empty());
    check(CloudAudioLoader::assetURL(input).starts_with("oskivacloud://audio/"));
    check(GoogleDriveClient::quoted(input).size() >= input.size() + 2);
    if (CloudAudioLoader::isDriveID(input))
        check(CloudAudioLoader::driveFilesURL("https://drive.example/", "/" + std::string(input), {}).find('?') != std::string::npos);

    static const std::int64_t statuses[] = {200, 201, 308, 302, 304, 401, 429, 500};
    auto http = std::make_shared<DriveAnswers>();
    http->status = statuses[data[0] % 8];
    http->body = std::string(input);
    auto store = std::make_shared<MemorySecretStore>();
    const auto now = platform::WallTime{} + std::chrono::hours(500000);
    GoogleDriveClient client("fuzz-client", (data[0] & 8) ? "" : "secret", http, store, {}, [now] { return now; },
                             [](double) {});
    const auto attempt = [](auto&& call) {
        try {
            call();
        } catch (const CloudError& error) {
            check(*error.what() != '\0');
        }
    };
    attempt([&] { client.exchangeCode("code", "verifier", "http://127.0.0.1:1/cb"); });
    client.saveTokens({"access", "refresh", now + std::chrono::hours(1), std::nullopt, std::nullopt});
    GoogleDriveClient::Folders cache;
    attempt([&] { (void)client.children("folder"); });
    attempt([&] { (void)client.webLink("Tavrel/Mixes", cache); });
    attempt([&] { (void)client.listFiles(2); });
    attempt([&] { (void)client.listMedia(2); });
    attempt([&] { (void)client.inventory(1); });
    attempt([&] { (void)client.listFolder("root"); });
    attempt([&] {
        const CloudFile file{"abc", CloudFolders::Service::googleDrive, "a.wav", CloudFile::Kind::audio, "", std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt};
        check(client.readRange(file, 4, 9).bytes.size() <= 6);
    });
    attempt([&] { (void)client.refresh(true); });
    client.signOut();
    check(!client.isConnected());
    return 0;
}
