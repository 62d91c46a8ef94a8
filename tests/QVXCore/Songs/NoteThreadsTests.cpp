#include "QVXCore/Songs/NoteThreads.h"

#include <gtest/gtest.h>

using namespace tavrel;
using NoteThreads::Note;

TEST(NoteThreads, ReadsStampsAtTheStartOfALine) {
    struct Case {
        const char* text;
        std::optional<NoteThreads::Stamp> stamp;
    };
    const std::vector<Case> cases = {
        {"1:23 snare too loud", NoteThreads::Stamp{83, "snare too loud"}},
        {"- 1:23 - snare", NoteThreads::Stamp{83, "snare"}},
        {"2) 0:45 kick", NoteThreads::Stamp{45, "kick"}},
        {"[1:02:03] chorus", NoteThreads::Stamp{3723, "chorus"}},
        {"(0:30), vocals up", NoteThreads::Stamp{30, "vocals up"}},
        {"@1:05: hats", NoteThreads::Stamp{65, "hats"}},
        {"10. 1:23 x", NoteThreads::Stamp{83, "x"}},
        {"\u2022 1:23 x", NoteThreads::Stamp{83, "x"}},
        {"1:23", NoteThreads::Stamp{83, ""}},
        {"1:23:7 x", NoteThreads::Stamp{83, "7 x"}},
        {"\n\n1:23 x\nmore", NoteThreads::Stamp{83, "x\nmore"}},
        {"1:23\nnext", NoteThreads::Stamp{83, "next"}},
        {"at 1:23 the snare", std::nullopt},
        {"1:60 x", std::nullopt},
        {"100:00 x", std::nullopt},
        {"1:234 x", std::nullopt},
        {"1:23pm x", std::nullopt},
        {"1:23_x", std::nullopt},
        {"1.1:23 x", std::nullopt},
        {"\u0661:\u0662\u0663 x", std::nullopt},  // Arabic-Indic digits
    };
    for (const auto& c : cases) EXPECT_EQ(NoteThreads::readStamp(c.text), c.stamp) << c.text;
    EXPECT_EQ(NoteThreads::stampedLineCount("1:23 a\n\nb\r\n2:00 c"), 2);
    EXPECT_EQ(NoteThreads::stampedLineCount("1:23 a\u20282:00 b\u0085x"), 2);
    EXPECT_EQ(NoteThreads::stampedLineCount(""), 0);
}

TEST(NoteThreads, WritesTimesBack) {
    const std::pair<double, const char*> cases[] = {{83.9, "1:23"},    {-5, "0:00"},       {3599, "59:59"},
                                                    {3600, "1:00:00"}, {4500, "1:15:00"},  {0.0 / 0.0, "0:00"},
                                                    {1e300, "0:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(NoteThreads::timeText(seconds), text) << seconds;
}

TEST(NoteThreads, PlainNamesAndMasterFiles) {
    EXPECT_EQ(NoteThreads::plainName("01 - Lead Vox (Final)", true), "lead vox final");
    EXPECT_EQ(NoteThreads::plainName("01 - Lead Vox (Final)", false), "01 lead vox final");
    EXPECT_EQ(NoteThreads::plainName("808", true), "808");
    EXPECT_TRUE(NoteThreads::isMasterOrMix("Mix/Song.wav"));
    EXPECT_TRUE(NoteThreads::isMasterOrMix("premaster.wav"));
    EXPECT_FALSE(NoteThreads::isMasterOrMix("Song Mix.wav"));
}

TEST(NoteThreads, PicksTheFileANoteSpeaksOf) {
    struct Case {
        const char* what;
        std::optional<std::string> name;
        std::vector<std::string> files;
        std::optional<std::string> picked;
    };
    const std::vector<Case> cases = {
        {"closest name", "Kick", {"Stems/01 Kick.wav", "Stems/Kick Room.wav"}, "Stems/01 Kick.wav"},
        {"lossless wins a tie", "Vox", {"a/Vox.mp3", "b/Vox.wav"}, "b/Vox.wav"},
        {"earlier wins a lossless tie", "Vox", {"a/Vox.wav", "b/Vox.aiff"}, "a/Vox.wav"},
        {"a usable name never falls back to the mix", "Kick", {"Mix/Song.wav"}, std::nullopt},
        {"no name: first lossless master", std::nullopt, {"Stems/Kick.wav", "Mix/Song.mp3", "Song Master.wav"}, "Song Master.wav"},
        {"no name and no master", std::nullopt, {"Stems/Kick.wav", "Song Mix.wav"}, std::nullopt},
        {"not audio", "Kick", {"Kick.ogg", "notes.txt"}, std::nullopt},
        {"upper-case extension", "Kick", {"KICK.WAV"}, "KICK.WAV"},
    };
    for (const auto& c : cases) EXPECT_EQ(NoteThreads::fileForName(c.name, c.files), c.picked) << c.what;

    EXPECT_EQ(NoteThreads::nameScore("01 Kick.wav", NoteThreads::plainName("01 Kick", false))->score, 103);
    EXPECT_EQ(NoteThreads::fileForText("the lead vocal is too quiet", {"Vocal.wav", "02 Lead Vocal.wav"}),
              "02 Lead Vocal.wav");
    EXPECT_EQ(NoteThreads::fileForText("a 01", {"A.wav", "01.wav"}), std::nullopt);
}

namespace {

struct Element {
    std::string id;
    std::optional<std::string> parent;
    double created;
    bool operator==(const Element&) const = default;
};

// Each thread as "first: answer answer".
std::vector<std::string> shape(const std::vector<Element>& elements) {
    std::vector<std::string> out;
    for (const auto& thread : NoteThreads::threads(elements, [](const Element& e) { return Note{e.id, e.parent, e.created}; })) {
        std::string line = thread.first.id + ":";
        for (const auto& answer : thread.answers) line += " " + answer.id;
        out.push_back(line);
    }
    return out;
}

}  // namespace

TEST(NoteThreads, GroupsNotesIntoThreadsAndLosesNone) {
    struct Case {
        const char* what;
        std::vector<Element> elements;
        std::vector<std::string> threads;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"answers oldest first", {{"b", "a", 3}, {"a", {}, 1}, {"c", "a", 2}}, {"a: c b"}},
        {"openers by time", {{"late", {}, 5}, {"early", {}, 1}}, {"early:", "late:"}},
        {"unknown parent opens", {{"x", "gone", 1}}, {"x:"}},
        {"shared id lists the group twice", {{"a", {}, 1}, {"a", {}, 2}, {"r", "a", 3}}, {"a: r", "a: r"}},
        // An answer to an answer joins the thread of its chain's first note.
        {"answer to an answer", {{"a", {}, 1}, {"b", "a", 2}, {"c", "b", 3}, {"d", "c", 4}}, {"a: b c d"}},
        // A note naming itself, or caught in a cycle, stands alone.
        {"names itself", {{"s", "s", 1}}, {"s:"}},
        {"cycle", {{"p", "q", 1}, {"q", "p", 2}, {"r", "q", 3}}, {"p:", "q: r"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(c.elements), c.threads) << c.what;
}
