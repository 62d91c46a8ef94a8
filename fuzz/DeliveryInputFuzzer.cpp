// What the delivery pages read from outside. The first byte picks the reader:
//   e  a stored list of export sets      c  a stored client memory
//   r  a receiving spec from the service l  a share link
//   n  a track name and a file's base name, one a line
// (any other byte picks by its value). Reading gives a value or none, never a
// crash, and what reads writes back as something that reads the same.

#include "FuzzCheck.h"
#include "QVXCore/Delivery/ClientMemory.h"
#include "QVXCore/Delivery/ExportSet.h"
#include "QVXCore/StemExport/ReceivingSpec.h"
#include "QVXCore/StemExport/StemRequest.h"

#include <cmath>

namespace {

using tavrel::fuzz::check;

tavrel::ExportSet::Settings exportPage() {
    return {tavrel::ExportRun::Output::both, tavrel::StemMethod::groups, tavrel::DeliverySpec::mixEngineer(),
            tavrel::MasterSpec::standard(), {}, {}};
}

void exportSets(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json) return;
    const auto sets = tavrel::ExportSet::listFromJson(*json);
    if (!sets) return;
    for (const auto& set : *sets) {
        (void)set.settings.summary();
        (void)tavrel::ExportSet::uniqueName(set.name, *sets);
    }
    if (const auto written = tavrel::ExportSet::listToJson(*sets))
        check(tavrel::ExportSet::listFromJson(*tavrel::Json::parse(tavrel::Json::dump(*written))) == sets);
}

void clientMemory(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json) return;
    const auto memory = tavrel::ClientMemory::fromJson(*json);
    if (!memory) return;
    for (const auto& [path, entry] : memory->last) {
        (void)memory->recall(path);
        (void)tavrel::ClientMemory::clientFolder(path, "/home/me");
    }
    const auto written = memory->toJson();
    if (!written) return;
    const auto again = tavrel::ClientMemory::fromJson(*tavrel::Json::parse(tavrel::Json::dump(*written)));
    check(again.has_value() && again->last.size() == memory->last.size());
}

void receivingSpec(std::string_view text) {
    const auto spec = tavrel::ReceivingSpec::decode(text);
    if (!spec) return;
    check(spec->tail >= 0 && spec->tail <= 10);
    check(spec->bits == 16 || spec->bits == 24 || spec->bits == 32);
    (void)spec->summaryRows();
    (void)spec->handSteps();
    const auto set = spec->exportSet(exportPage(), tavrel::DeliveryTarget::mixEngineer);
    check(set.toJson().has_value());
    const auto encoded = spec->encoded();
    check(encoded.has_value());
    check(tavrel::ReceivingSpec::decode(*encoded) == spec);
}

void shareLink(std::string_view text) {
    constexpr std::string_view host = "specs.example.org";
    const auto code = tavrel::ReceivingSpec::linkCode(text, host);
    if (!code) return;
    check(code->size() == 8);
    check(tavrel::ReceivingSpec::linkCode(tavrel::ReceivingSpec::webLink(*code, host), host) == code);
}

void names(std::string_view text) {
    const auto line = text.find('\n');
    const std::string_view track = text.substr(0, line);
    const std::string_view base = line == std::string_view::npos ? std::string_view() : text.substr(line + 1);
    const auto wanted = tavrel::StemRequest::wantedForms({std::string(track)});
    const bool belongs = tavrel::StemRequest::belongs(base, wanted);
    // A file named exactly like the track always belongs to it.
    check(tavrel::StemRequest::belongs(track, wanted));
    (void)belongs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0]) {
    case 'e': exportSets(rest); break;
    case 'c': clientMemory(rest); break;
    case 'r': receivingSpec(rest); break;
    case 'l': shareLink(rest); break;
    case 'n': names(rest); break;
    default:
        switch (data[0] % 5) {
        case 0: exportSets(rest); break;
        case 1: clientMemory(rest); break;
        case 2: receivingSpec(rest); break;
        case 3: shareLink(rest); break;
        default: names(rest); break;
        }
    }
    return 0;
}
