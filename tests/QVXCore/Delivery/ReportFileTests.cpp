#include "QVXCore/Delivery/ReportAdvice.h"
#include "QVXCore/Delivery/ReportFile.h"
#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/StemExport/StemFile.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using State = ReportFile::State;

StemFile stem(double peakDb, std::optional<std::string> track = "Kick") {
    StemFile file;
    file.fileName = "Kick.wav";
    file.sampleRate = 48000;
    file.channels = 2;
    file.bitDepth = 24;
    file.seconds = 12.5;
    file.peakDb = peakDb;
    file.matchedTrack = std::move(track);
    return file;
}

TEST(ReportFileTest, StemRowsTakeTheFirstRuleThatApplies) {
    StemFile silent = stem(-200);
    silent.silent = true;
    StemFile floor = stem(-62.4);
    floor.onlyFloorDb = -62.4;
    StemFile floatLoud = stem(3);
    floatLoud.isFloat = true;
    StemFile noDepth = stem(-6, std::nullopt);
    noDepth.bitDepth.reset();
    StemFile silentClipped = stem(0.5);  // silent wins even over a clip
    silentClipped.silent = true;

    struct Case {
        const char* what;
        StemFile file;
        State state;
        std::optional<std::string> note;
        std::optional<double> peak;
        const char* format;
    } cases[] = {
        {"silent, matched", silent, State::warn, "nothing on it", std::nullopt, "24-bit"},
        {"silent with a clipping peak", silentClipped, State::warn, "nothing on it", std::nullopt, "24-bit"},
        {"noise floor", floor, State::warn, "only a noise floor, about \u221262 dBFS", -62.4, "24-bit"},
        {"24-bit at -0.01", stem(-0.01), State::warn, "clips at -0.0 dBFS", -0.01, "24-bit"},
        {"24-bit at +1.26", stem(1.26), State::warn, "clips at +1.3 dBFS", 1.26, "24-bit"},
        {"24-bit at -0.02", stem(-0.02), State::ok, std::nullopt, -0.02, "24-bit"},
        {"float at +3", floatLoud, State::ok, std::nullopt, 3.0, "32-bit float"},
        {"unmatched", noDepth, State::warn, "no track of this name", -6.0, "0-bit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportFile row = c.file.describe();
        EXPECT_EQ(row.name, "Kick.wav");
        EXPECT_EQ(row.seconds, 12.5);
        EXPECT_EQ(row.sampleRate, 48000);
        EXPECT_EQ(row.format, c.format);
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.note, c.note);
        EXPECT_EQ(row.peakDb, c.peak);
        EXPECT_EQ(row.track, c.file.matchedTrack);
    }
}

TEST(ReportFileTest, MasterRowsNameTheFormatAndMarkClipsAndSilence) {
    using Format = MasterSpec::Format;
    const auto master = [](Format format, double peak, bool isFloat = false, std::optional<int> bitRate = {}) {
        MasterFile file;
        file.url = "/out/Song mix/Song.wav";
        file.format = format;
        file.seconds = 200;
        file.sampleRate = 44100;
        file.bitDepth = format == Format::pcm ? std::optional(24) : std::nullopt;
        file.isFloat = isFloat;
        file.peakDb = peak;
        file.bitRate = bitRate;
        return file.describe();
    };

    const ReportFile silent = master(Format::pcm, -120);
    EXPECT_EQ(silent.state, State::warn);
    EXPECT_EQ(silent.note, "silent");
    EXPECT_EQ(silent.peakDb, std::nullopt);
    EXPECT_EQ(silent.name, "Song.wav");
    EXPECT_EQ(silent.track, std::nullopt);

    const ReportFile mp3 = master(Format::mp3, 0.5, false, 320);
    EXPECT_EQ(mp3.state, State::ok);
    EXPECT_EQ(mp3.format, "mp3 320 kbps");
    EXPECT_EQ(mp3.peakDb, 0.5);
    EXPECT_EQ(mp3.note, std::nullopt);

    EXPECT_EQ(master(Format::aac, -1).format, "aac");
    EXPECT_EQ(master(Format::pcm, -0.01).note, "clips at -0.0 dBFS");
    EXPECT_EQ(master(Format::pcm, 2, true).state, State::ok);
    EXPECT_EQ(master(Format::pcm, 2, true).format, "32-bit float");
    EXPECT_EQ(master(Format::pcm, -119.9).peakDb, -119.9);
}

TEST(ReportFileTest, JsonRowsReadBackAndRefuseWhatIsNotARow) {
    ReportFile full = stem(-3).describe();
    full.note = "a note";
    EXPECT_EQ(ReportFile::fromJson(full.toJson()), full);

    const auto sparse = Json::parse(R"({"name":"Bass.wav","seconds":3.5,"sampleRate":44100,)"
                                    R"("format":"16-bit","state":"fail","extra":1})");
    ASSERT_TRUE(sparse);
    const auto row = ReportFile::fromJson(*sparse);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Bass.wav");
    EXPECT_EQ(row->state, State::fail);
    EXPECT_EQ(row->peakDb, std::nullopt);
    EXPECT_EQ(row->track, std::nullopt);
    EXPECT_EQ(row->note, std::nullopt);
    EXPECT_FALSE(row->toJson().contains("peakDb"));

    for (const char* bad : {
             R"({"name":"a","seconds":1,"sampleRate":1,"format":"x","state":"good"})",
             R"({"name":"a","seconds":1,"sampleRate":1,"format":"x","state":"OK"})",
             R"({"name":"a","seconds":1,"sampleRate":1,"format":"x"})",
             R"({"seconds":1,"sampleRate":1,"format":"x","state":"ok"})",
             R"({"name":"a","seconds":"1","sampleRate":1,"format":"x","state":"ok"})",
             R"({"name":"a","seconds":1,"sampleRate":1,"format":"x","state":"ok","peakDb":"loud"})",
             R"({"name":"a","seconds":1,"sampleRate":1,"format":"x","state":"ok","note":3})",
             R"([1,2])",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ReportFile::fromJson(*Json::parse(bad)), std::nullopt);
    }
}

TEST(ReportAdviceTest, EachFailedCheckGetsTheSentenceOfItsRule) {
    Product::resetName();
    const std::string rate =
        "These files came out at another rate. Set the rate in the stems' format, or let Tavrel convert them.";
    const std::string depth = "These files are at another bit depth than asked. Check the format, then export again.";
    const std::string clipping =
        "These go over the limit. Turn the track or the mix down a little, or normalise to “overload only”.";
    const std::string length =
        "Not every file runs to the same end, so they won't line up from bar 1. Turn on “to the project end”.";
    const struct {
        const char* name;
        std::optional<std::string> advice;
    } cases[] = {
        {"No clipping once encoded to AAC (Apple's check)", clipping},
        {"Sample rate matches the project (48000 Hz)", rate},
        {"Every file is the same length", length},
        {"the mix is 32-bit float", depth},
        {"The mix is 24-bit", depth},
        {"Stems are 24-bit", depth},
        {"The mix peaks at -3 dBFS or lower", clipping},
        {"Files exported", "Some files could not be read back — the disk may be full, or the export was stopped "
                           "midway. Export again."},
        {"True peak at -1 dBTP or lower",
         "Louder than the delivery allows. Turn the mix down until it fits."},
        {"Stems are stereo",
         "These are mono where stereo is asked for. Export them as stereo, or check the track's output."},
        {"The mix delivered", "Nothing came out. The project may have nothing playing between its start and end."},
        {"Something nobody checks", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportAdvice::advice(c.name, false), c.advice);
        EXPECT_EQ(ReportAdvice::advice(c.name, true), std::nullopt);
    }

    Product::setName("Brisolt");
    EXPECT_EQ(ReportAdvice::advice("Sample rate matches the project (44100 Hz)", false),
              "These files came out at another rate. Set the rate in the stems' format, or let Brisolt convert them.");
    Product::resetName();
}

// The rate rows of a delivery's checks are named after the rate they ask
// for; they must not be told about bit depth.
TEST(ReportAdviceTest, RowsNamedAfterARateGetTheRateAdvice) {
    Product::resetName();
    const std::string rate =
        "These files came out at another rate. Set the rate in the stems' format, or let Tavrel convert them.";
    for (const char* name : {"The mix is 48 kHz", "The mix is at 44.1 kHz to 192 kHz", "Stems are 48 kHz",
                             "Stems are at 44.1 kHz to 48 kHz"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReportAdvice::advice(name, false), rate);
    }
    // Names that only mention a rate keep their own rule.
    EXPECT_EQ(ReportAdvice::advice("The mix is 24-bit at 48 kHz here", false),
              "These files are at another bit depth than asked. Check the format, then export again.");
}

}  // namespace
}  // namespace tavrel
