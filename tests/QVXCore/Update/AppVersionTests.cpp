#include "QVXCore/Update/AppVersion.h"

#include <gtest/gtest.h>

namespace tavrel::Update {
namespace {

TEST(AppVersion, Reading) {
    struct Case {
        const char* text;
        std::vector<int64_t> numbers;  // empty: not a version
        std::optional<std::string> preRelease;
        std::string description;
    } cases[] = {
        {"1.4.2", {1, 4, 2}, std::nullopt, "1.4.2"},
        {" 1.4.2\t", {1, 4, 2}, std::nullopt, "1.4.2"},
        {"2.0-beta.3+57", {2, 0}, "beta.3", "2.0-beta.3+57"},
        {"1.2-rc-1", {1, 2}, "rc-1", "1.2-rc-1"},
        {"1.2-", {1, 2}, std::nullopt, "1.2-"},
        {"-1.2", {1, 2}, std::nullopt, "-1.2"},
        {"+1.2", {1, 2}, std::nullopt, "+1.2"},
        {"007.1", {7, 1}, std::nullopt, "007.1"},
        {"", {}, {}, {}},
        {"v1.2", {}, {}, {}},
        {"1..2", {}, {}, {}},
        {"1.2.", {}, {}, {}},
        {"1. 2", {}, {}, {}},
        {"1.2\n", {}, {}, {}},
        {"1.x", {}, {}, {}},
        {"99999999999999999999", {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto version = AppVersion::parse(c.text);
        if (c.numbers.empty()) {
            EXPECT_FALSE(version) << '"' << c.text << '"';
            continue;
        }
        ASSERT_TRUE(version) << c.text;
        EXPECT_EQ(version->numbers, c.numbers) << c.text;
        EXPECT_EQ(version->preRelease, c.preRelease) << c.text;
        EXPECT_EQ(version->description, c.description) << c.text;
    }
}

TEST(AppVersion, Order) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // -1: a before b, 0: equal, 1: a after b
    } cases[] = {
        {"1.2", "1.2.0", 0},      {"1.10", "1.9", 1},          {"2.0-beta", "2.0", -1},
        {"2.0-beta.2", "2.0-beta.10", -1}, {"1.2+5", "1.2+7", 0}, {"2.0-alpha", "2.0-beta", -1},
        {"2.0-rc1", "2.0-rc2", -1}, {"2.0-beta", "2.0-beta.1", -1}, {"2.0-Beta", "2.0-beta", -1},
        {"0", "0.0.1", -1},
    };
    for (const auto& c : cases) {
        auto a = *AppVersion::parse(c.a), b = *AppVersion::parse(c.b);
        const int order = a < b ? -1 : (b < a ? 1 : 0);
        EXPECT_EQ(order, c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(a == b, c.order == 0) << c.a << " vs " << c.b;
    }
}

class Offers : public ::testing::Test {
protected:
    void SetUp() override { setUpdateHostsForTests(UpdateHosts{"downloads.maker.test", "maker.test"}); }
    void TearDown() override { setUpdateHostsForTests(std::nullopt); }

    static CatalogRelease release(std::string version) {
        return CatalogRelease{std::move(version), std::nullopt, std::nullopt, {},
                              CatalogRelease::Mac{"t-2.tar.xz", 100, std::string(64, 'z'), "https://downloads.maker.test/t-2.tar.xz"},
                              false, std::nullopt};
    }
};

TEST_F(Offers, TheOfferRule) {
    struct Case {
        const char* what;
        std::string running;
        std::function<void(CatalogRelease&)> change;
        bool offered;
    } cases[] = {
        {"a newer release", "1.0", [](auto&) {}, true},
        {"the same numbers", "1.0.0", [](auto& r) { r.version = "1.0"; }, false},
        {"a pre-release of a newer one", "1.0", [](auto& r) { r.version = "1.1-beta"; }, true},
        {"a pre-release of the running one", "1.1", [](auto& r) { r.version = "1.1-beta"; }, false},
        {"no running version known", "0", [](auto&) {}, true},
        {"a running version that does not read", "dev", [](auto&) {}, false},
        {"no download", "1.0", [](auto& r) { r.mac.reset(); }, false},
        {"size 0", "1.0", [](auto& r) { r.mac->size = 0; }, false},
        {"a 63-character digest", "1.0", [](auto& r) { r.mac->sha256.pop_back(); }, false},
        {"a file name beginning with a point", "1.0", [](auto& r) { r.mac->file = ".t.tar"; }, false},
        {"a download over http", "1.0", [](auto& r) { r.mac->url = "http://downloads.maker.test/t"; }, false},
        {"an untrusted installer page", "1.0", [](auto& r) { r.installer = true; r.installerPage = "https://else.test/"; }, false},
        {"a trusted installer page", "1.0", [](auto& r) { r.installer = true; r.installerPage = "https://www.maker.test/"; }, true},
        {"a lowest macOS version says nothing here", "1.0", [](auto& r) { r.minimumSystem = "99.0"; }, true},
    };
    for (const auto& c : cases) {
        auto r = release("2.0");
        c.change(r);
        EXPECT_EQ(UpdateOffer::shouldOffer(r, c.running, std::nullopt), c.offered) << c.what;
    }
}

TEST_F(Offers, TrustedHosts) {
    struct Case {
        const char* url;
        std::optional<std::string> feed;
        bool trusted;
    } cases[] = {
        {"https://cdn.maker.test/a", std::nullopt, true},
        {"http://cdn.maker.test/a", std::nullopt, false},
        {"https://maker.test/a", std::nullopt, true},
        {"https://DOWNLOADS.Maker.Test/a", std::nullopt, true},
        {"https://evilmaker.test/a", std::nullopt, false},
        {"https://maker.test.evil.example/a", std::nullopt, false},
        {"https:///a", std::nullopt, false},
        {"http://127.0.0.1:9001/a", "http://127.0.0.1:8000/feed", true},
        {"https://127.0.0.1:9001/a", "http://127.0.0.1:8000/feed", false},
        {"http://127.0.0.2/a", "http://127.0.0.1:8000/feed", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateOffer::isTrusted(c.url, c.feed), c.trusted) << c.url;
}

}  // namespace
}  // namespace tavrel::Update
