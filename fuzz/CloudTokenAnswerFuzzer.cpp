// Token answers from a sign-in service and stored token records, which
// anything may have written: the client signs in, renews or refuses with a
// sentence, and a record it reads writes back as one it reads again.

#include "CloudReplyFake.h"
#include "FuzzCheck.h"
#include "QVXCore/Cloud/DropboxClient.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    if (size == 0) return 0;
    const auto input = tavrel::fuzz::text(data + 1, size - 1);

    if (auto tokens = CloudTokens::fromJSON(input)) check(CloudTokens::fromJSON(tokens->toJSON()).has_value());

    auto http = std::make_shared<tavrel::fuzz::FixedAnswerHTTP>();
    http->status = tavrel::fuzz::statusFrom(data[0]);
    http->body = std::string(input);
    auto store = std::make_shared<MemorySecretStore>();
    DropboxClient client("fuzzappkey12345", http, store, {}, [] { return platform::WallTime{} + std::chrono::hours(500000); },
                         [](double) {});
    try {
        client.exchangeCode("code", "verifier", "http://127.0.0.1:1/cb");
        check(client.isConnected());
        check(!client.loadTokens()->refresh.empty());
        (void)client.refresh(true);
    } catch (const CloudError& error) {
        check(*error.what() != '\0');
    }
    return 0;
}
