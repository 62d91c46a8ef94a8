#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/Sharing/DeliveryLink.h"

#include <gtest/gtest.h>

#include <mutex>

namespace tavrel {
namespace {

CloudShare share() {
    CloudShare s;
    s.id = "6B1D5C0E-7C55-4F0B-9F73-0D2C4B8D2A11";
    s.service = CloudFolders::Service::googleDrive;
    s.title = "Song";
    s.folder = "1abc";
    s.web = "https://drive.google.com/drive/folders/1abc";
    s.card = ShareCard("Song", {{"mix", "Ann"}}, {"120 bpm"}, 4, ShareCard::Design::poster, ShareCard::Colour::mint);
    s.listen = "https://drive.google.com/file/d/m/view";
    return s;
}

// The link service: records each request and answers as told.
struct LinkService final : CloudHTTP {
    CloudResponse reply{200, R"({"id":"Ab3De5Gh7J"})", {}};
    std::vector<CloudRequest> seen;
    CloudResponse send(const CloudRequest& request) override {
        seen.push_back(request);
        return reply;
    }
    CloudResponse download(const CloudRequest& request, const std::filesystem::path&) override { return send(request); }
};

const std::optional<ShortLink::AccountSession> signedIn = ShortLink::AccountSession{"a@b.c", "email", "tok"};

TEST(ShortLinks, SealOpenAndDigest) {
    const auto key = ShortLink::freshKey().value();
    CloudShare empty = share();
    empty.web = "\xff";  // not UTF-8: the payload cannot be written, so it is empty
    empty.card.reset();
    empty.listen.reset();
    const auto sealedEmpty = ShortLink::seal(empty, key);
    EXPECT_EQ(sealedEmpty.box.size(), 38u);
    EXPECT_EQ(sealedEmpty.digest, "e3b0c44298fc1c149afbf4c8");

    const auto a = ShortLink::seal(share(), key);
    const auto b = ShortLink::seal(share(), key);
    EXPECT_EQ(a.key.size(), 22u);
    EXPECT_EQ(a.key.find_first_of("+/="), std::string::npos);
    EXPECT_NE(a.box, b.box);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_EQ(ShortLink::open(a.box, a.key), DeliveryLink::payloadData(share()));

    const auto other = ShortLink::seal(share(), ShortLink::freshKey().value());
    EXPECT_EQ(ShortLink::open(a.box, other.key), std::nullopt);
    const std::string box27 = base64URL(std::string(27, 'x'));
    EXPECT_EQ(ShortLink::open(box27, a.key), std::nullopt);
}

TEST(ShortLinks, MakeSendsOnlyTheBoxAndTakesOnlyAGoodAnswer) {
    LinkService service;
    auto kept = ShortLink::make(share(), signedIn, service, "http://127.0.0.1:9/");
    ASSERT_TRUE(kept);
    ASSERT_EQ(service.seen.size(), 1u);
    EXPECT_EQ(service.seen[0].url, "http://127.0.0.1:9/v1/links");
    const std::string keyText = kept->url.substr(kept->url.find('#') + 1);
    EXPECT_EQ(keyText.size(), 22u);
    EXPECT_EQ(service.seen[0].body.find(keyText), std::string::npos);
    EXPECT_TRUE(kept->url.starts_with(ShortLink::base() + "Ab3De5Gh7J#"));

    CloudShare withLink = share();
    withLink.shortLink = kept;
    EXPECT_EQ(shortLinkCode(withLink), "Ab3De5Gh7J");
    EXPECT_EQ(ShortLink::link(withLink), kept->url);
    withLink.recipients.push_back("x@y.z");
    EXPECT_EQ(ShortLink::link(withLink), kept->url);
    withLink.card->title = "Song (v2)";
    EXPECT_EQ(ShortLink::link(withLink), DeliveryLink::cardLink(withLink));
    const std::string qr = ShortLink::qrLink(withLink);
    auto json = Json::parse(base64URLDecoded(qr.substr(qr.find('#') + 1)).value());
    ASSERT_TRUE(json);
    EXPECT_EQ(json->size(), 3u);
    EXPECT_TRUE(json->contains("s") && json->contains("u") && json->contains("v"));

    for (const auto& reply : {CloudResponse{201, R"({"id":"Ab3De5Gh7J"})", {}}, CloudResponse{200, R"({"id":12})", {}},
                              CloudResponse{200, "<html>", {}}, CloudResponse{200, R"({"id":"short"})", {}}}) {
        service.reply = reply;
        EXPECT_EQ(ShortLink::make(share(), signedIn, service, "http://127.0.0.1:9/"), std::nullopt) << reply.body;
    }
    EXPECT_EQ(ShortLink::make(share(), ShortLink::AccountSession{"a@b.c", "email", std::nullopt}, service, "x"),
              std::nullopt);
}

TEST(ShortLinks, AFailedRandomSourceMakesNoLink) {
    LinkService service;
    ShortLink::setRandomSourceForTests([](unsigned char*, std::size_t) { return false; });
    const auto kept = ShortLink::make(share(), signedIn, service, "http://127.0.0.1:9/");
    ShortLink::setRandomSourceForTests(nullptr);
    EXPECT_EQ(kept, std::nullopt);
    EXPECT_TRUE(service.seen.empty());
}

TEST(ShortLinks, UrlChecksCodeAndKey) {
    const std::string key(22, 'k');
    EXPECT_TRUE(ShortLink::url("Ab3De5Gh7J", key));
    for (auto [code, keyText] : std::vector<std::pair<std::string, std::string>>{
             {"Ab3De5Gh7", key}, {"Ab3De5Gh7JK", key}, {"Ab3De5Gh-J", key}, {"Ab3De5Gh7é", key},
             {"Ab3De5Gh7J", ""}, {"Ab3De5Gh7J", "ab+c"}, {"Ab3De5Gh7J", "ab c"}, {"Ab3De5Gh7J", "ab="}})
        EXPECT_EQ(ShortLink::url(code, keyText), std::nullopt) << code << " " << keyText;
}

}  // namespace
}  // namespace tavrel
