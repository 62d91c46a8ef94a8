#include "QVXCore/Update/ReleaseFeed.h"

#include "TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

namespace tavrel::Update {
namespace {

using test::LoopbackHTTPServer;

TEST(ReleaseFeed, DocumentsAreFoundUnderTheBaseWithOrWithoutItsSlash) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Seen& seen) -> LoopbackHTTPServer::Answer {
        if (seen.path == "/feed/products.json") return {200, R"({"products": [{"slug": "tavrel", "name": "Tavrel", "kind": "app"}]})"};
        if (seen.path == "/feed/tavrel/latest.json") return {200, R"({"version": "2.4.0", "notes": ["Faster"]})"};
        return {404, "{}"};
    });
    Kestrix::CurlTransport transport;
    for (const char* base : {"/feed", "/feed/"}) {
        ReleaseFeed feed(server.baseURL() + base);
        auto catalog = feed.catalog(transport);
        ASSERT_TRUE(catalog) << base << ": " << catalog.error().description;
        EXPECT_EQ(catalog->products.at(0).kind, CatalogProduct::Kind::app);
        auto latest = feed.latest("tavrel", transport);
        ASSERT_TRUE(latest) << base;
        EXPECT_EQ(latest->version, "2.4.0");
    }
    for (const auto& seen : server.seen()) EXPECT_EQ(seen.headers.at("accept"), "application/json");
}

TEST(ReleaseFeed, AnswersThatAreNotTheDocument) {
    struct Case {
        int status;
        const char* body;
        std::string error;  // empty: reads
    } cases[] = {
        {404, "", "the download server answered 404"},
        {204, "", "the download server answered 204"},
        {500, "{}", "the download server answered 500"},
        {200, "<html>", "the document is not JSON"},
        {200, R"({"products": 7})", ""},
    };
    for (const auto& c : cases) {
        LoopbackHTTPServer server([&](const auto&) { return LoopbackHTTPServer::Answer{c.status, c.body}; });
        Kestrix::CurlTransport transport;
        auto catalog = ReleaseFeed(server.baseURL()).catalog(transport);
        if (c.error.empty()) {
            ASSERT_TRUE(catalog) << c.status;
            EXPECT_TRUE(catalog->products.empty());
        } else {
            ASSERT_FALSE(catalog) << c.status;
            EXPECT_EQ(catalog.error().description, c.error);
        }
    }
}

TEST(ReleaseFeed, ASlugStaysOnePathComponent) {
    LoopbackHTTPServer server([](const auto&) { return LoopbackHTTPServer::Answer{404, ""}; });
    Kestrix::CurlTransport transport;
    (void)ReleaseFeed(server.baseURL() + "/feed").latest("../x", transport);
    ASSERT_EQ(server.seen().size(), 1u);
    // The server shows the path decoded; unescaped, "/feed/../x" would have
    // arrived as "/x".
    EXPECT_EQ(server.seen()[0].path, "/feed/../x/latest.json");
}

}  // namespace
}  // namespace tavrel::Update
