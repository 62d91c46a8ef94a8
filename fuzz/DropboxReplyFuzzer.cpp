// Dropbox's JSON replies (and error bodies; listings, search pages and
// temporary links among them): every reader of the client gives a value or a
// CloudError with a sentence, never anything else, and paging ends.

#include "CloudReplyFake.h"
#include "FuzzCheck.h"
#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Support/Text.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    if (size == 0) return 0;
    const auto input = tavrel::fuzz::text(data + 1, size - 1);

    const std::string reason = DropboxClient::errorText(input);
    check(Text::isValidUTF8(reason));
    if (auto json = Json::parse(input)) {
        for (const auto& entry : DropboxClient::entriesInPage(*json, "/p")) check(!entry.id.empty() && entry.parent == "/p");
        for (const auto& file : DropboxClient::filesInSearchPage(*json)) {
            check(file.kind != CloudFile::Kind::other && !file.folder.empty() && file.folder.front() == '/');
            check(file.web && file.web->starts_with("https://www.dropbox.com/home"));
        }
        if (auto file = CloudFile::fromJSON(*json)) check(CloudFile::fromJSON(file->toJSON()).has_value());
        if (auto choice = CloudFolderChoice::fromJSON(*json)) check(CloudFolderChoice::fromJSON(choice->toJSON()) == choice);
        (void)DropboxClient::apiArg(*json);
    }

    auto http = std::make_shared<tavrel::fuzz::FixedAnswerHTTP>();
    http->status = tavrel::fuzz::statusFrom(data[0]);
    http->body = std::string(input);
    auto store = std::make_shared<MemorySecretStore>();
    const auto now = platform::WallTime{} + std::chrono::hours(500000);
    DropboxClient client("fuzzappkey12345", http, store, {}, [now] { return now; }, [](double) {});
    client.saveTokens({"access", "refresh", now + std::chrono::hours(4), std::nullopt, std::nullopt});
    const auto attempt = [](auto&& call) {
        try {
            call();
        } catch (const CloudError& error) {
            check(*error.what() != '\0');
        }
    };
    attempt([&] { (void)client.listNames("/Tavrel"); });
    attempt([&] { check(client.sharedLink("/Tavrel/x.wav").starts_with("http")); });
    attempt([&] { (void)client.rpc("users/get_current_account"); });
    attempt([&] { (void)client.listFolder("/Tavrel"); });
    attempt([&] { (void)client.searchFiles(2); });
    attempt([&] { check(client.temporaryLink("/Tavrel/x.wav").starts_with("http")); });
    return 0;
}
