#include "QVXCore/Update/Catalog.h"

#include <gtest/gtest.h>

namespace tavrel::Update {
namespace {

TEST(Catalog, DocumentsThatAreNotCataloguesEitherReadEmptyOrFail) {
    struct Case {
        const char* document;
        bool reads;
    } cases[] = {
        {R"({"products": "x"})", true},
        {R"({"products": null})", true},
        {R"({})", true},
        {R"([])", false},
        {R"(not json)", false},
    };
    for (const auto& c : cases) {
        auto catalog = readCatalog(std::string_view(c.document));
        EXPECT_EQ(catalog.has_value(), c.reads) << c.document;
        if (catalog) {
            EXPECT_TRUE(catalog->products.empty()) << c.document;
        }
    }
}

TEST(Catalog, AProductWithoutItsIdentityIsDroppedAndTheRestKeepTheirOrder) {
    auto catalog = readCatalog(std::string_view(R"({"products": [
        {"slug": "a", "name": "A", "image": 42},
        {"slug": "b"},
        {"slug": "c", "name": "C", "release": {"released": "x"}}]})"));
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->products.size(), 2u);
    EXPECT_EQ(catalog->products[0].id(), "a");
    EXPECT_FALSE(catalog->products[0].image);
    EXPECT_EQ(catalog->products[1].id(), "c");
    EXPECT_FALSE(catalog->products[1].release) << "a release without version leaves the product without one";
    // The same release alone is a document that fails.
    EXPECT_FALSE(readRelease(std::string_view(R"({"released": "x"})")));
}

TEST(Catalog, FieldsFallBackOneByOne) {
    struct Case {
        const char* product;  // the members after slug and name
        std::function<void(const CatalogProduct&)> check;
    } cases[] = {
        {R"("kind": "app")", [](auto& p) { EXPECT_EQ(p.kind, CatalogProduct::Kind::app); }},
        {R"("kind": "App")", [](auto& p) { EXPECT_EQ(p.kind, CatalogProduct::Kind::plugIn); }},
        {R"("kind": "plugin")", [](auto& p) { EXPECT_EQ(p.kind, CatalogProduct::Kind::plugIn); }},
        {R"("kind": 3)", [](auto& p) { EXPECT_EQ(p.kind, CatalogProduct::Kind::plugIn); }},
        {R"("page": "http://oskiva.com/x")", [](auto& p) { EXPECT_FALSE(p.page); }},
        {R"("page": "https:///x")", [](auto& p) { EXPECT_FALSE(p.page); }},
        {R"("page": "https://oskiva.com/x")", [](auto& p) { EXPECT_EQ(p.page, "https://oskiva.com/x"); }},
        {R"("tagline": 7, "price": "$9")", [](auto& p) { EXPECT_FALSE(p.tagline); EXPECT_EQ(p.price, "$9"); }},
        {R"("release": {"version": "1", "installerPage": "https:///get"})",
         [](auto& p) { EXPECT_TRUE(p.release->installerPage) << "the host is the offer rule's business"; }},
        {R"("release": {"version": "1", "installerPage": "http://oskiva.com/get"})",
         [](auto& p) { EXPECT_FALSE(p.release->installerPage); }},
        {R"("release": {"version": "1", "notes": ["a", 1]})", [](auto& p) { EXPECT_TRUE(p.release->notes.empty()); }},
        {R"("release": {"version": "1", "notes": ["a", "b"]})",
         [](auto& p) { EXPECT_EQ(p.release->notes, (std::vector<std::string>{"a", "b"})); }},
        {R"("release": {"version": "1", "installer": 1})", [](auto& p) { EXPECT_FALSE(p.release->installer); }},
        {R"("release": {"version": "1", "installer": "true"})", [](auto& p) { EXPECT_FALSE(p.release->installer); }},
        {R"("release": {"version": "1", "installer": true})", [](auto& p) { EXPECT_TRUE(p.release->installer); }},
        {R"("release": {"version": "1", "mac": {"file": "a.tar", "size": 5, "url": "https://x.y/a"}})",
         [](auto& p) { EXPECT_FALSE(p.release->mac) << "no sha256"; }},
        {R"("release": {"version": "1", "mac": {"file": "a.tar", "size": "5", "sha256": "s", "url": "https://x.y/a"}})",
         [](auto& p) { EXPECT_FALSE(p.release->mac) << "size as text"; }},
        {R"("release": {"version": "1", "mac": {"file": "a.tar", "size": -5, "sha256": "s", "url": "https://x.y/a"}})",
         [](auto& p) { ASSERT_TRUE(p.release->mac); EXPECT_EQ(p.release->mac->size, -5); }},
    };
    for (const auto& c : cases) {
        const std::string document = std::string(R"({"products": [{"slug": "s", "name": "N", )") + c.product + "}]}";
        auto catalog = readCatalog(std::string_view(document));
        ASSERT_TRUE(catalog) << document;
        ASSERT_EQ(catalog->products.size(), 1u) << document;
        SCOPED_TRACE(document);
        c.check(catalog->products[0]);
    }
}

TEST(Catalog, WrittenAndReadAgainIsTheSame) {
    CatalogRelease release{"2.4.0", "2026-11-30", std::nullopt, {}, CatalogRelease::Mac{"dl/t.tar.xz", 12, "ab", "https://x.oskiva.com/t"}, false, std::nullopt};
    ProductCatalog catalog{{CatalogProduct{"tavrel", "Tavrel", CatalogProduct::Kind::app, "names tracks", std::nullopt,
                                           std::nullopt, std::nullopt, "https://oskiva.com/tavrel", std::nullopt,
                                           std::nullopt, release}}};
    const auto json = toJson(catalog);
    EXPECT_EQ(json["products"][0]["release"]["notes"], Json::Value::array()) << "an empty list is written";
    EXPECT_FALSE(json["products"][0].contains("buy")) << "absent optionals are left out";
    EXPECT_EQ(readCatalogValue(json), catalog);
}

TEST(Catalog, SafeFileNames) {
    struct Case {
        std::string file;
        std::optional<std::string> name;
    } cases[] = {
        {"downloads/app-1.2.tar.xz", "app-1.2.tar.xz"},
        {"../../app.tar", "app.tar"},
        {"dir/", "dir"},
        {".hidden", std::nullopt},
        {"my app.tar", std::nullopt},
        {"\xC3\xA4pp.tar", std::nullopt},
        {"", std::nullopt},
        {std::string(121, 'a'), std::string(121, 'a')},
        {std::string(122, 'a'), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ((CatalogRelease::Mac{c.file, 1, "", ""}.safeFileName()), c.name) << c.file;
}

}  // namespace
}  // namespace tavrel::Update
