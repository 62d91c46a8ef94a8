#include "QVXCore/Delivery/AlternateMix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using Track = AlternateMix::Track;
using Plan = AlternateMix::Plan;
using Strings = std::vector<std::string>;

Track playing(std::string name, TrackRole role) { return Track{std::move(name), role, false, true, false}; }

const AlternateMix instrumental = AlternateMix::instrumental;
const AlternateMix aCappella = AlternateMix::aCappella;
const AlternateMix tvMix = AlternateMix::tvMix;
const AlternateMix noDrums = AlternateMix::noDrums;

TEST(AlternateMix, ValuesAndTexts)
{
    Strings raws, labels;
    for (const auto mix : AlternateMix::allCases()) {
        raws.emplace_back(mix.rawValue());
        labels.emplace_back(mix.label());
    }
    EXPECT_EQ(raws, (Strings{"instrumental", "a_cappella", "tv_mix", "no_drums"}));
    EXPECT_EQ(labels, (Strings{"Instrumental", "A Cappella", "TV Mix", "No Drums"}));
    EXPECT_EQ(aCappella.lowerLabel(), "a cappella");
    EXPECT_EQ(tvMix.fileSuffix(), " - TV Mix");
    EXPECT_EQ(AlternateMix::fromRawValue("aCappella"), std::nullopt);
    EXPECT_EQ(Json::Value(noDrums), Json::Value("no_drums"));
    EXPECT_THROW((void)Json::Value("No Drums").get<AlternateMix>(), nlohmann::json::exception);
}

TEST(AlternateMix, NoTracksSkipsEveryAlternate)
{
    const Strings reasons{"no vocals found", "no vocals found", "no lead vocal found", "no drums found"};
    for (std::size_t i = 0; i < AlternateMix::count; ++i) {
        const AlternateMix mix = AlternateMix::allCases()[i];
        EXPECT_EQ(mix.plan({}), (Plan{mix, {}, {}, reasons[i]}));
        EXPECT_FALSE(mix.plan({}).willMake());
        EXPECT_EQ(mix.plan({}).summary(), reasons[i]);
    }
}

TEST(AlternateMix, OnlyPlayingTracksAreCandidates)
{
    Track muted = playing("Vox", TrackRole::vocalLead);
    muted.muted = true;
    Track empty = playing("Lead", TrackRole::vocalLead);
    empty.hasContent = false;
    Track folder = playing("Vocals", TrackRole::vocalLead);
    folder.isFolder = true;
    const std::vector<Track> tracks{muted, empty, folder, playing("Kick", TrackRole::kick),
                                    playing("Vox Bus", TrackRole::bus)};
    EXPECT_EQ(instrumental.plan(tracks).skipped, "no vocals found");
    EXPECT_EQ(tvMix.plan(tracks).skipped, "no lead vocal found");
    EXPECT_EQ(noDrums.plan(tracks), (Plan{noDrums, {"Kick"}, {}, std::nullopt}));

    // A track named like the one to mute, but itself not playing, is no conflict.
    Track mutedKick = playing("Kick", TrackRole::unknown);
    mutedKick.muted = true;
    Track emptyKick = playing("Kick", TrackRole::bass);
    emptyKick.hasContent = false;
    EXPECT_EQ(noDrums.plan({playing("Kick", TrackRole::kick), mutedKick, emptyKick}).mute, Strings{"Kick"});
}

TEST(AlternateMix, NameConflicts)
{
    const std::vector<Track> mixed{playing("Vox", TrackRole::vocalLead), playing("Vox", TrackRole::unknown)};
    const Plan skipped = instrumental.plan(mixed);
    EXPECT_EQ(skipped.skipped, "Vox names a track to mute and one to keep \u2014 rename one");
    EXPECT_EQ(skipped.mute, Strings{});
    EXPECT_EQ(skipped.unsure, Strings{"Vox"});
    EXPECT_EQ(skipped.unsureNote(), std::nullopt);

    const std::vector<Track> twoLeads{playing("Vox", TrackRole::vocalLead), playing("Vox", TrackRole::vocalLead)};
    EXPECT_EQ(instrumental.plan(twoLeads), (Plan{instrumental, {"Vox"}, {}, std::nullopt}));

    // Conflicts are listed in text order, whatever the track order.
    const std::vector<Track> both{playing("Vox", TrackRole::vocalLead), playing("Bass", TrackRole::kick),
                                  playing("Vox", TrackRole::pad), playing("Bass", TrackRole::bass)};
    EXPECT_EQ(noDrums.plan(both).skipped, "Bass names a track to mute and one to keep \u2014 rename one");
    EXPECT_EQ(instrumental.plan(both).skipped, "Vox names a track to mute and one to keep \u2014 rename one");
    const std::vector<Track> aCappellaBoth{playing("Vox", TrackRole::vocalLead), playing("Vox", TrackRole::keys),
                                           playing("Bass", TrackRole::vocalBacking), playing("Bass", TrackRole::bass)};
    EXPECT_EQ(aCappella.plan(aCappellaBoth).skipped,
              "Bass, Vox names a track to mute and one to keep \u2014 rename one");
}

TEST(AlternateMix, WhatEachAlternateMutes)
{
    const std::vector<Track> song{
        playing("Kick", TrackRole::kick),          playing("Hats", TrackRole::hat),
        playing("Bass", TrackRole::bass),          playing("Lead Vox", TrackRole::vocalLead),
        playing("BGV", TrackRole::vocalBacking),   playing("Chop", TrackRole::vocalChop),
        playing("Audio 3", TrackRole::unknown),    playing("Drum Bus", TrackRole::bus),
    };
    const Plan inst = instrumental.plan(song);
    EXPECT_EQ(inst.mute, (Strings{"Lead Vox", "BGV"}));
    EXPECT_EQ(inst.summary(), "mutes Lead Vox, BGV");
    EXPECT_EQ(inst.unsureNote(), "Instrumental: not sure what Audio 3 is \u2014 left playing");

    const Plan tv = tvMix.plan(song);
    EXPECT_EQ(tv.mute, Strings{"Lead Vox"});
    EXPECT_EQ(tv.unsureNote(), "TV Mix: not sure what Audio 3 is \u2014 left playing");

    // The a cappella mutes vocal chops and tracks of unknown role too.
    const Plan vocals = aCappella.plan(song);
    EXPECT_EQ(vocals.mute, (Strings{"Kick", "Hats", "Bass", "Chop", "Audio 3"}));
    EXPECT_EQ(vocals.unsure, Strings{"Audio 3"});
    EXPECT_EQ(vocals.summary(), "mutes 5 tracks");
    EXPECT_EQ(vocals.unsureNote(), "A Cappella: not sure what Audio 3 is \u2014 muted");

    EXPECT_EQ(noDrums.plan(song).mute, (Strings{"Kick", "Hats"}));

    // Only vocals: nothing to mute, and the line says so plainly.
    EXPECT_EQ(aCappella.plan({playing("Vox", TrackRole::vocalLead)}).summary(), "mutes ");

    // Two unknowns: "are", repeats kept.
    const Plan two = instrumental.plan({playing("Vox", TrackRole::vocalLead), playing("Audio", TrackRole::unknown),
                                        playing("Audio", TrackRole::unknown)});
    EXPECT_EQ(two.unsureNote(), "Instrumental: not sure what Audio, Audio are \u2014 left playing");
}

TEST(AlternateMix, SummarySwitchesToACountAtFourNames)
{
    std::vector<Track> drums{playing("Kick", TrackRole::kick), playing("Snare", TrackRole::snare),
                             playing("Clap", TrackRole::clap)};
    EXPECT_EQ(noDrums.plan(drums).summary(), "mutes Kick, Snare, Clap");
    drums.push_back(playing("Perc", TrackRole::percussion));
    EXPECT_EQ(noDrums.plan(drums).summary(), "mutes 4 tracks");
}

TEST(AlternateMix, RolesFromNamesAlone)
{
    const std::vector<TrackInput> inputs{
        {1, "Kick", false, {}, false},
        {2, "Lead Vocal", false, {}, false},
        {3, "Audio 7", false, {}, false},
        {4, "Audio 8", false, {"Snare"}, false},
    };
    const auto roles = AlternateMix::roles(inputs);
    ASSERT_EQ(roles.size(), 4u);
    EXPECT_EQ(roles.at(1), TrackRole::kick);
    EXPECT_EQ(roles.at(2), TrackRole::vocalLead);
    EXPECT_EQ(roles.at(3), TrackRole::unknown);
    EXPECT_EQ(roles.at(4), TrackRole::snare);  // from the region's name
}

}  // namespace
}  // namespace tavrel
