#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsSessionInfo.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Spans = ProTools::ClipSpans;

// The layout Pro Tools writes with track EDLs and sample positions.
constexpr std::string_view sessionText =
    "SESSION NAME:\tSong\n"
    "SAMPLE RATE:\t48000.000000\n"
    "TIMECODE FORMAT:\t30 Frame\n"
    "\n"
    "T R A C K  L I S T I N G\n"
    "TRACK NAME:\t\tBass (Stereo)\n"
    "COMMENTS:\t\n"
    "USER DELAY:\t0 Samples\n"
    "STATE: \n"
    "CHANNEL \tEVENT   \tCLIP NAME                     \tSTART TIME    \tEND TIME      \tDURATION      \tSTATE\n"
    "1       \t1       \tBass_01                       \t1000          \t5000          \t4000          \tUnmuted\n"
    "1       \t2       \tBass_02                       \t6000          \t20000         \t14000         \tMuted\n"
    "1       \t3       \tBass_03                       \t9000          \t12000         \t3000          \tUnmuted\n"
    "\n"
    "TRACK NAME:\tVox (Mono)\n"
    "CHANNEL \tEVENT   \tCLIP NAME                     \tSTART TIME    \tEND TIME      \tDURATION      \tSTATE\n"
    "1       \t1       \tVox_01                        \t48000         \t96001         \t48000         \tUnmuted\n"
    "\n"
    "TRACK NAME:\tMuted Pad\n"
    "1\t1\tPad\t0\t100\t100\tMuted\n"
    "TRACK NAME:\tTimecode\n"
    "1\t1\tTC\t00:00:01:00\t00:00:02:00\t00:00:01:00\tUnmuted\n"
    "TRACK NAME:\tEmpty\n";

TEST(ProToolsSessionInfoTest, SpansJoinUnmutedClipsPerTrack) {
    EXPECT_EQ(ProTools::clipSpans(sessionText),
              (Spans{{"Bass", {1000, 12000}}, {"Vox", {48000, 96001}}}));
}

TEST(ProToolsSessionInfoTest, TrackNamesDropOneChannelEnding) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"TRACK NAME:\t\tBass (Stereo)", "Bass"},
        {"TRACK NAME: Vox (Mono)  ", "Vox"},
        {"TRACK NAME:\tPad (Mono) (Stereo)", "Pad"},
        {"TRACK NAME:\tPad (Stereo) (Mono)", "Pad (Stereo)"},
        {"TRACK NAME:\tPad (Stereo) (Stereo)", "Pad (Stereo)"},
        {"TRACK NAME:\t(Stereo)", "(Stereo)"},
        {"TRACK NAME:", ""},
        {" TRACK NAME:\tKick", std::nullopt},
        {"track name:\tKick", std::nullopt},
    };
    for (const auto& [line, name] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ProToolsSessionInfo::trackName(line), name);
    }
}

TEST(ProToolsSessionInfoTest, ClipLinesNeedAStartEndAndDurationThatAgree) {
    const std::pair<std::string_view, std::optional<ProToolsSpan>> cases[] = {
        {"1\t1\tKick\t100\t300\t200\tUnmuted", ProToolsSpan{100, 300}},
        {"1\t1\tKick\t100\t300\t199\tUnmuted", ProToolsSpan{100, 300}},  // within one sample
        {"1\t1\tKick\t100\t300\t201\tUnmuted", ProToolsSpan{100, 300}},
        {"1\t1\tKick\t100\t300\t202\tUnmuted", std::nullopt},
        {"1\t1\tKick\t100\t300\t200", ProToolsSpan{100, 300}},  // no state field
        {"1\t1\tKick\t100\t300\t200\tMuted", std::nullopt},
        {"1\t1\tKick\t100\t300\t200\tmuted", ProToolsSpan{100, 300}},
        {"1\t1\tKick\t100\t300\t200\t Muted ", std::nullopt},  // fields are trimmed
        {"1\t1\t42\t100\t300\t200\tUnmuted", ProToolsSpan{100, 300}},  // third field never read
        {"1\t1\tKick\t7\t100\t300\t200\tUnmuted", ProToolsSpan{100, 300}},  // first agreeing triple
        {"1\t1\tKick\tx\t100\ty\t300\t200\tUnmuted", ProToolsSpan{100, 300}},  // non-numbers skipped
        {"1\t1\tKick\t-50\t50\t100\tUnmuted", ProToolsSpan{-50, 50}},
        {"1\t1\tKick\t+10\t20\t10\tUnmuted", ProToolsSpan{10, 20}},
        {"A\t1\tKick\t100\t300\t200\tUnmuted", std::nullopt},
        {"1\t1.5\tKick\t100\t300\t200\tUnmuted", std::nullopt},
        {"1\t1\tKick\t100\t300", std::nullopt},  // five fields
        {"1\t1\tKick\t00:00:01:00\t00:00:03:00\t00:00:02:00\tUnmuted", std::nullopt},
        {"1\t1\tKick\t9223372036854775807\t-9223372036854775808\t1\tUnmuted", std::nullopt},  // no overflow
        // A span ends after it starts, whatever the duration says.
        {"1\t1\tKick\t48000\t48000\t0\tUnmuted", std::nullopt},
        {"1\t1\tKick\t48000\t48000\t1\tUnmuted", std::nullopt},
        {"1\t1\tKick\t300\t100\t-200\tUnmuted", std::nullopt},
        {"1\t1\tKick\t100\t99\t0\tUnmuted", std::nullopt},
        {"1\t1\tKick\t48000\t48000\t0\t100\t300\t200\tUnmuted", ProToolsSpan{100, 300}},
        {"1\t1\tKick\t100\t101\t0\tUnmuted", ProToolsSpan{100, 101}},
        {"", std::nullopt},
    };
    for (const auto& [line, span] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ProToolsSessionInfo::clipSpan(line), span);
    }
}

TEST(ProToolsSessionInfoTest, DecimalIntegersTakeOneSignAndDigitsOnly) {
    const std::pair<std::string_view, std::optional<std::int64_t>> cases[] = {
        {"0", 0},
        {"48000", 48000},
        {"+48000", 48000},
        {"-12", -12},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12.5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ProToolsSessionInfo::decimalInteger(text), value);
    }
}

TEST(ProToolsSessionInfoTest, LinesOutsideATrackAndWindowsLineEndsAreHandled) {
    // A clip-shaped line before any track belongs to nothing; CRLF text keeps
    // muted clips muted.
    const std::string text =
        "1\t1\tStray\t0\t10\t10\tUnmuted\r\n"
        "TRACK NAME:\tKeys (Stereo)\r\n"
        "1\t1\tK1\t500\t900\t400\tUnmuted\r\n"
        "1\t2\tK2\t0\t100000\t100000\tMuted\r\n";
    EXPECT_EQ(ProTools::clipSpans(text), (Spans{{"Keys", {500, 900}}}));
    EXPECT_TRUE(ProTools::clipSpans("").empty());
}

TEST(ProToolsSessionInfoTest, TracksOfTheSameNameShareOneSpan) {
    const std::string text =
        "TRACK NAME:\tGtr (Mono)\n1\t1\tA\t100\t200\t100\tUnmuted\n"
        "TRACK NAME:\tGtr (Stereo)\n1\t1\tB\t50\t150\t100\tUnmuted\n";
    EXPECT_EQ(ProTools::clipSpans(text), (Spans{{"Gtr", {50, 200}}}));
}

}  // namespace
}  // namespace tavrel
