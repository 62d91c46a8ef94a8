// Replies of the control-surface script inside Live, as the Live export and
// the session scan read them: the track list made into scan rows, stems and
// file pairs, the music summary into pitch figures, the song into a key and
// a render length, the devices into tuners; and the replies a channel strip
// sent to Live reads: find_plugin's browser paths, browse's items and the
// devices counted. Any reply gives values, never a crash, and the values keep
// their promises.

#include <cmath>
#include <set>

#include "FuzzCheck.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveScriptTracks.h"
#include "QVXCore/LiveExport/LiveTuners.h"
#include "QVXCore/Strips/LiveChains.h"

namespace {

using tavrel::fuzz::check;
using Bridge = tavrel::AbletonBridge;
using Replies = Bridge::Replies;

void tracks(const std::vector<Bridge::Track>& list) {
    using namespace tavrel;
    const auto rows = LiveScriptTracks::rows(list);
    check(rows.size() == list.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        check(rows[i].trackNumber == static_cast<int>(i) + 1);
        if (rows[i].parentFolder) check(*rows[i].parentFolder >= 1 && *rows[i].parentFolder < rows[i].trackNumber);
    }
    for (const int number : LiveScriptTracks::tracksWithClips(list))
        check(number >= 1 && number <= static_cast<int>(list.size()) && !rows[number - 1].isFolder);

    const auto names = LiveExport::trackNames(list);
    const auto every = LiveExport::chooseTracks(list, std::nullopt);
    check(every.exported.size() + every.leftOut.size() <= list.size());
    const auto chosen = LiveExport::chooseTracks(list, names);
    check(chosen.exported.size() == every.exported.size());
    const auto groups = LiveExport::chooseGroupStems(list);
    check(groups.exported.size() + groups.leftOut.size() <= list.size());

    const auto pairs = LiveExport::matchFileNames(names, names);
    std::set<std::string> files;
    for (const auto& [track, file] : pairs) files.insert(file);
    check(files.size() <= pairs.size());
}

void music(const std::vector<Bridge::TrackMusic>& list) {
    using namespace tavrel;
    if (const auto totals = LiveScriptTracks::pitchClassTotals(list))
        check(totals->notes > 0 && totals->tracks >= 1 && totals->tracks <= static_cast<std::int64_t>(list.size()));
    const auto files =
        LiveScriptTracks::firstFiles(list, [](const std::string& path) { return path.size() % 2 == 1; });
    for (const auto& [number, file] : files) check(number >= 1 && number <= static_cast<int>(list.size()));
}

void song(const Bridge::Song& value) {
    using namespace tavrel;
    if (const auto key = LiveScriptTracks::keyName(value))
        check(key->ends_with(" major") || key->ends_with(" minor"));
    if (const auto range = LiveExport::renderLength(value)) check(range->start == 0 && range->length > 0);
}

void devices(const std::vector<Bridge::Device>& list) {
    using namespace tavrel;
    for (const auto& device : list) {
        const auto found = LiveTuners::recognise(device, 3, "Vox");
        if (!found) continue;
        check(found->path == device.path && found->device == device.name);
        if (found->together) check(!found->scaleParameter && found->keyParameter);
        if (found->follows) check(found->problem && !found->keyParameter);
        (void)std::hash<LiveTuners::Found>()(*found);
    }
    for (const auto& device : list)
        for (const auto& parameter : device.parameters) (void)LiveTuners::shownText(parameter.text, parameter.display);
}

void chains(const tavrel::Json::Value& result) {
    using namespace tavrel;
    if (const auto places = LiveChains::pluginPlaces(result)) check(places->size() == result.size());
    if (const auto count = LiveChains::devicesListed(result))
        check(*count == static_cast<std::int64_t>(result.size()));
    if (LiveChains::browseLists(result, "Chain 1.aupreset")) check(LiveChains::devicesListed(result).has_value());
    (void)LiveChains::browseLists(result, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reply = Replies::line(tavrel::fuzz::text(data, size));
    if (!reply) return 0;
    // A whole reply line, or only its result.
    tavrel::Json::Value result = std::move(*reply);
    if (const auto id = Bridge::integerField("id", result)) {
        auto inner = Replies::result(std::move(result), *id);
        if (!inner) return 0;
        result = std::move(*inner);
    }
    if (const auto list = Replies::tracks(result)) tracks(*list);
    if (const auto list = Replies::music(result)) music(*list);
    if (const auto value = Replies::song(result)) song(*value);
    if (const auto list = Replies::devices(result)) devices(*list);
    chains(result);
    return 0;
}
