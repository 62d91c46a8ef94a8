#include "QVXCore/Sharing/DeliveryLink.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

CloudShare dropboxShare() {
    CloudShare share;
    share.id = "6B1D5C0E-7C55-4F0B-9F73-0D2C4B8D2A11";
    share.service = CloudFolders::Service::dropbox;
    share.title = "Song";
    share.folder = "/Tavrel/Song";
    share.web = "https://www.dropbox.com/scl/fo/abc?dl=0";
    share.made = Json::fromReferenceSeconds(700000000);
    return share;
}

std::string fragmentJSON(const std::string& link) {
    auto hash = link.find('#');
    return base64URLDecoded(link.substr(hash + 1)).value_or("?");
}

std::string linkFor(const std::string& json, std::string page = DeliveryLink::page()) {
    return page + "#" + base64URL(json);
}

TEST(ShareRecords, OptionalKeysAndLenientCards) {
    const Json::Value minimal = dropboxShare().toJSON();
    EXPECT_EQ(minimal.size(), 8u);  // the required keys only
    auto read = CloudShare::fromJSON(minimal);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, dropboxShare());
    EXPECT_EQ(read->toJSON(), minimal);

    Json::Value badAccess = minimal;
    badAccess["access"] = "everyone";
    EXPECT_FALSE(CloudShare::fromJSON(badAccess));

    Json::Value withCard = minimal;
    withCard["card"] = {{"title", "T"}, {"design", "neon"}, {"colour", "gold"}};
    read = CloudShare::fromJSON(withCard);
    ASSERT_TRUE(read && read->card);
    EXPECT_EQ(read->card->design, ShareCard::Design::midnight);
    EXPECT_EQ(read->card->colour, ShareCard::Colour::ice);
    EXPECT_TRUE(read->card->credits.empty());

    ShareCard card({}, {{"mix", "   "}, {"master", " Ann "}}, {}, {}, ShareCard::Design::ticket, ShareCard::Colour::violet);
    ASSERT_EQ(card.credits.size(), 1u);
    EXPECT_EQ(card.credits[0].name, " Ann ");
}

TEST(CardLinks, BareShareCarriesServiceFolderAndVersionOnly) {
    const std::string link = DeliveryLink::cardLink(dropboxShare());
    EXPECT_EQ(fragmentJSON(link), R"({"s":"dropbox","u":"https:\/\/www.dropbox.com\/scl\/fo\/abc?dl=0","v":1})");
    const std::string fragment = link.substr(link.find('#') + 1);
    EXPECT_EQ(fragment.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(DeliveryLink::payloadData(dropboxShare()), fragmentJSON(link));
}

TEST(CardLinks, DoorReadsBackWhatWasWritten) {
    CloudShare share = dropboxShare();
    share.card = ShareCard("Title", {{"mix", "Ann"}}, {"120 bpm"}, 5, ShareCard::Design::ticket, ShareCard::Colour::violet);
    share.listen = "https://dropbox.com/s/m/mix.wav?dl=0";
    share.download = "https://www.dropbox.com/s/m/mix.wav?dl=1";
    auto door = DeliveryLink::door(DeliveryLink::cardLink(share));
    ASSERT_TRUE(door);
    EXPECT_EQ(door->service, CloudFolders::Service::dropbox);
    EXPECT_EQ(door->folder, share.web);
    EXPECT_EQ(door->listen, share.listen);
    EXPECT_EQ(door->download, share.download);
    EXPECT_EQ(door->stream, std::nullopt);
    EXPECT_EQ(door->card, share.card);
}

TEST(CardLinks, DefectsReadAsNone) {
    const std::string good = R"({"s":"dropbox","u":"https://www.dropbox.com/x","v":1})";
    const std::string host = DeliveryLink::page().substr(8, DeliveryLink::page().size() - 10);
    struct Case {
        const char* name;
        std::string link;
        bool reads;
    } cases[] = {
        {"good", linkFor(good), true},
        {"version 7", linkFor(R"({"s":"dropbox","u":"https://www.dropbox.com/x","v":7})"), true},
        {"capital service", linkFor(R"({"s":"Dropbox","u":"https://www.dropbox.com/x","v":1})"), false},
        {"http folder", linkFor(R"({"s":"dropbox","u":"http://www.dropbox.com/x","v":1})"), false},
        {"foreign listen", linkFor(R"({"l":"https://evil.example/m","s":"dropbox","u":"https://www.dropbox.com/x","v":1})"), false},
        {"foreign host", linkFor(good, "https://example.com/d"), false},
        {"other path", linkFor(good, "https://" + host + "/x"), false},
        {"no version", linkFor(R"({"s":"dropbox","u":"https://www.dropbox.com/x"})"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(DeliveryLink::door(c.link).has_value(), c.reads) << c.name;
}

TEST(Recipients, ParseTable) {
    struct Case {
        const char* text;
        std::vector<std::string> valid, invalid;
    } cases[] = {
        {"ann@example.com, ANN@Example.com; ann@example.com", {"ann@example.com"}, {}},
        {"Ann <ann@example.com>", {"ann@example.com"}, {"Ann"}},
        {"\"Ann Lee\" <ann@example.com>", {"ann@example.com"}, {"Ann", "Lee"}},
        {"ann@example.com\r\nbob@example.com", {}, {"ann@example.com\r\nbob@example.com"}},
        {"ann..lee@example.com bob@ex..com", {}, {"ann..lee@example.com", "bob@ex..com"}},
        {" ,;<>\"' ", {}, {}},
        {"BOB@LOCALHOST x@y.z x@y.z", {"x@y.z"}, {"BOB@LOCALHOST"}},
        {".a+b@-ex.com élodie@exämple.de", {".a+b@-ex.com", "élodie@exämple.de"}, {}},
    };
    for (const auto& c : cases) {
        const auto parsed = ShareRecipients::parse(c.text);
        EXPECT_EQ(parsed.valid, c.valid) << c.text;
        EXPECT_EQ(parsed.invalid, c.invalid) << c.text;
    }
    EXPECT_FALSE(ShareRecipients::isAddress("a'b@example.com"));
    EXPECT_FALSE(ShareRecipients::isAddress("ab@exa_mple.com"));
}

}  // namespace
}  // namespace tavrel
