#include "QVXCore/Naming/KestrixTransport.h"
#include "QVXCore/Songs/Datamuse.h"
#include "TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <map>

namespace tavrel {
namespace {

using test::LoopbackHTTPServer;

std::shared_ptr<const Rhymes> smallIndex() {
    return *Rhymes::fromBytes("love  L AH1 V\nglove  G L AH1 V\nof  AH1 V\n");
}

TEST(DatamuseTest, RequestsOnlyForOneShortWord) {
    const std::string thirty(30, 'a'), thirtyOne(31, 'a');
    const struct {
        std::string query;
        std::optional<std::string> word;
    } cases[] = {{"Love", "love"},         {"love’", "love"},      {" 'love' \n", "love"},
                 {"I love you", std::nullopt}, {thirtyOne, std::nullopt}, {thirty, thirty},
                 {"", std::nullopt},       {"2pac", std::nullopt}, {"héllo", std::nullopt},
                 {"rock'n'roll", "rock'n'roll"}};
    for (const auto& c : cases) {
        const auto asks = Datamuse::requests(c.query, "https://words.example");
        ASSERT_EQ(asks.has_value(), c.word.has_value()) << c.query;
        if (!asks) continue;
        ASSERT_EQ(asks->size(), 3u);
        EXPECT_EQ((*asks)[0].first, Datamuse::Kind::rhymes);
        EXPECT_EQ((*asks)[0].second.find("https://words.example/words?rel_rhy="), 0u) << (*asks)[0].second;
        EXPECT_NE((*asks)[2].second.find("?ml="), std::string::npos);
        EXPECT_TRUE((*asks)[1].second.ends_with("&max=60"));
    }
    EXPECT_EQ((*Datamuse::requests("love"))[1].second, "https://api.datamuse.com/words?rel_nry=love&max=60");
    EXPECT_EQ(Datamuse::kindFromRawValue("ml"), Datamuse::Kind::related);
    EXPECT_EQ(Datamuse::kindFromRawValue("ML"), std::nullopt);
}

TEST(DatamuseTest, RepliesDecodeOnlyAsArraysOfWords) {
    const struct {
        const char* reply;
        std::vector<std::string> words;
    } cases[] = {{R"([{"word":"Dove","score":3},{"word":"glove"}])", {"dove", "glove"}},
                 {R"({"word":"dove"})", {}},
                 {R"([{"word":"dove"},{"score":1}])", {}},
                 {R"([{"word":"dove"},{"word":7}])", {}},
                 {R"([{"word":"ice cream"},{"word":"x2"},{"word":""},{"word":"a-ok"},{"word":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}])",
                  {"ice cream", "a-ok"}},
                 {"not json", {}},
                 {"", {}}};
    for (const auto& c : cases) EXPECT_EQ(Datamuse::words(c.reply), c.words) << c.reply;
}

TEST(DatamuseTest, MergeAddsOnlyNewWordsInTheirPlaces) {
    Rhymes::Lookup lookup;
    lookup.query = "Love";
    lookup.word = "love";
    lookup.rhymes = {{1, {"glove"}, std::nullopt}};
    lookup.near = {"of"};
    const std::map<std::string, int> counts = {{"above", 2}, {"dove", 1}, {"turtle dove lovers", 5}};
    const auto merged = Datamuse::merge(lookup, {"glove", "above", "dove", "love", "turtle dove lovers"},
                                        {"of", "dove", "shove"}, {"shove", "heart"},
                                        [&](std::string_view w) { return counts.at(std::string(w)); });
    ASSERT_EQ(merged.rhymes.size(), 3u);
    EXPECT_EQ(merged.rhymes[0], (Rhymes::Lookup::Group{1, {"glove", "dove"}, std::nullopt}));
    EXPECT_EQ(merged.rhymes[1], (Rhymes::Lookup::Group{2, {"above"}, std::nullopt}));
    EXPECT_EQ(merged.rhymes[2], (Rhymes::Lookup::Group{3, {"turtle dove lovers"}, std::nullopt}));
    EXPECT_EQ(merged.near, (std::vector<std::string>{"of", "shove"}));
    EXPECT_EQ(merged.related, (std::vector<std::string>{"heart"}));
}

TEST(DatamuseTest, EnrichAsksTheFakeServerAndMerges) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Seen& seen) {
        if (seen.path != "/words") return LoopbackHTTPServer::Answer(404);
        if (seen.query.contains("rel_rhy"))
            return LoopbackHTTPServer::Answer(200, R"([{"word":"Dove","score":900},{"word":"glove"},{"word":"above"}])");
        if (seen.query.contains("rel_nry")) return LoopbackHTTPServer::Answer(200, R"({"word":"of"})");
        return LoopbackHTTPServer::Answer(500, "", "text/plain").cutAfterBody(100);
    });
    const auto index = smallIndex();
    const auto local = index->lookup("Love", 10);
    ASSERT_EQ(local.allRhymes(), (std::vector<std::string>{"of", "glove"}));
    const auto fetch = Datamuse::transportFetch(std::make_shared<Kestrix::CurlTransport>());
    const auto enriched = Datamuse::enrich(local, *index, fetch, server.baseURL());

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);
    std::multiset<std::string> asked;
    for (const auto& s : seen) {
        EXPECT_EQ(s.method, "GET");
        EXPECT_EQ(s.query.find("max")->second, "60");
        for (const char* key : {"rel_rhy", "rel_nry", "ml"})
            if (s.query.contains(key)) asked.insert(std::string(key) + "=" + s.query.find(key)->second);
    }
    EXPECT_EQ(asked, (std::multiset<std::string>{"rel_rhy=love", "rel_nry=love", "ml=love"}));
    // dove joins the 1-syllable group; above (2 syllables) makes a new group after it.
    ASSERT_EQ(enriched.rhymes.size(), 2u);
    EXPECT_EQ(enriched.rhymes[0].words, (std::vector<std::string>{"of", "glove", "dove"}));
    EXPECT_EQ(enriched.rhymes[1], (Rhymes::Lookup::Group{2, {"above"}, std::nullopt}));
    EXPECT_EQ(enriched.near, local.near);
    EXPECT_EQ(enriched.related, local.related);
}

TEST(DatamuseTest, FailuresAndUnsuitableQueriesLeaveTheLookupAlone) {
    const auto index = smallIndex();
    const auto local = index->lookup("love", 10);
    int calls = 0;
    std::mutex m;
    const Datamuse::Fetch failing = [&](const std::string&) -> std::expected<std::string, std::string> {
        std::lock_guard g(m);
        ++calls;
        return std::unexpected("offline");
    };
    EXPECT_EQ(Datamuse::enrich(local, *index, failing), local);
    EXPECT_EQ(calls, 3);
    const auto phrase = index->lookup("I love you", 10);
    EXPECT_EQ(Datamuse::enrich(phrase, *index, failing), phrase);
    EXPECT_EQ(calls, 3);
    // A server that has gone away counts as a failure too.
    int port = 0;
    {
        LoopbackHTTPServer gone([](const auto&) { return LoopbackHTTPServer::Answer(200, "[]"); });
        port = gone.port();
    }
    const auto fetch = Datamuse::transportFetch(std::make_shared<Kestrix::CurlTransport>());
    EXPECT_EQ(Datamuse::enrich(local, *index, fetch, "http://127.0.0.1:" + std::to_string(port)), local);
}

}  // namespace
}  // namespace tavrel
