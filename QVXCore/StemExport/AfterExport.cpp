// After the DAW has written its stems: blank stems and folder mixes set
// aside, every stem converted to the delivery's rate, and the dated folders
// the exports write into.

#include "Platform/Audio/AudioFile.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Master/RateConversion.h"
#include "QVXCore/Projects/ProjectBundleReader.h"
#include "QVXCore/Projects/ProjectLibrary.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <stdexcept>

namespace tavrel {

namespace {

namespace fs = std::filesystem;

// Into the side folder under its own name. A file already there under that
// name belongs to an earlier export: the stem stays where it is instead.
bool moveAside(const fs::path& file, const fs::path& folder, std::string_view aside) {
    std::error_code error;
    fs::create_directories(folder / aside, error);
    return Files::moveNoReplace(file, folder / aside / file.filename()).has_value();
}

std::string rateLabel(double hz) {
    const auto whole = static_cast<int>(std::lround(hz));
    return DeliveryTarget::rateText(whole);
}

}  // namespace

std::vector<std::string> StemExporter::moveBlankStems(const fs::path& folder, const DeliverySpec& spec) {
    std::vector<std::string> moved;
    for (const auto& file : StemVerifier::deliveryFiles(folder, spec)) {
        const auto measured = StemVerifier::measureFile(file, StemVerifier::measuringFloorDb);
        if (!measured || !measured->isBlank()) continue;
        if (moveAside(file, folder, blankStemsFolder)) moved.push_back(file.filename().string());
    }
    return moved;
}

std::vector<std::string> StemExporter::blankStemNotes(const std::vector<std::string>& names) {
    std::vector<std::string> notes;
    for (const auto& name : names)
        notes.push_back(fmt::format("left out \u2014 {}: silent, kept in \"{}\"", name, blankStemsFolder));
    return notes;
}

std::vector<std::string> StemExporter::moveFolderMixes(const fs::path& folder, const DeliverySpec& spec,
                                                       const std::vector<std::string>& folderTrackNames) {
    const auto keys = StemRequest::wantedForms(folderTrackNames);
    std::vector<std::string> moved;
    for (const auto& file : StemVerifier::deliveryFiles(folder, spec)) {
        if (!StemRequest::belongs(file.stem().string(), keys)) continue;
        if (moveAside(file, folder, folderMixesFolder)) moved.push_back(file.filename().string());
    }
    return moved;
}

StemExporter::RateOutcome StemExporter::convertRates(const fs::path& folder, const DeliverySpec& spec) {
    RateOutcome outcome;
    if (!spec.convertToRate) return outcome;
    const double target = *spec.convertToRate;
    int converted = 0;
    std::set<int> fromRates;
    std::vector<std::string> clips;
    for (const auto& file : StemVerifier::deliveryFiles(folder, spec)) {
        const std::string name = file.filename().string();
        if (DriveStop::isPressed()) {
            outcome.problems.push_back("stopped before " + name);
            break;
        }
        std::optional<double> rate;
        if (auto opened = platform::AudioFile::open(file)) rate = opened->sampleRate();
        std::optional<RateConversion::Peaks> peaks;
        try {
            peaks = RateConversion::convert(file, target);
        } catch (const RateConversion::Failure& failure) {
            outcome.problems.push_back(name + ": " + failure.what());
            continue;
        }
        if (!peaks) continue;
        ++converted;
        if (rate) fromRates.insert(static_cast<int>(std::lround(*rate)));
        if (peaks->after > 1.0f && !peaks->floatFile)
            clips.push_back(fmt::format("{} went {:.2f} dB over full scale in the conversion ({:.2f} dBFS as "
                                        "exported), and was clipped",
                                        name, 20 * std::log10(peaks->after),
                                        20 * std::log10(std::max(peaks->before, 0.000000001f))));
    }
    if (converted == 0) return outcome;
    std::string labels;
    for (const int hz : fromRates) labels += (labels.empty() ? "" : " and ") + rateLabel(hz);
    outcome.note = fmt::format("converted {} stem(s) from {} to {} after exporting, with Apple's mastering "
                               "sample-rate converter at its highest quality",
                               converted, labels, rateLabel(target));
    std::string detail;
    for (const auto& clip : clips) detail += (detail.empty() ? "" : "; ") + clip;
    outcome.check = StemCheck("The rate conversion clipped nothing", clips.empty(),
                              clips.empty() ? "every converted stem stays within full scale" : detail, true);
    return outcome;
}

std::string StemExporter::counted(int number, std::string_view noun) {
    return fmt::format("{} {}{}", number, noun, number == 1 ? "" : "s");
}

fs::path StemExporter::makeDestination(const fs::path& parent, std::string_view projectName, std::string_view suffix) {
    std::string name(projectName);
    std::ranges::replace(name, '/', '-');
    std::ranges::replace(name, ':', '-');
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::clock().now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path folder = parent / fmt::format("{} {} {}", name, suffix, stamp);
    std::error_code error;
    if (fs::symlink_status(folder, error).type() != fs::file_type::not_found)
        throw std::runtime_error(std::string(destinationExists));
    fs::create_directories(folder);
    return folder;
}

std::optional<double> StemExporter::projectSampleRate(const fs::path& bundle) {
    if (!ProjectLibrary::logicSummary(bundle)) return std::nullopt;
    const auto meta = ProjectBundleReader::readMetaData(bundle / "Alternatives" / "000");
    if (!meta || !meta->sampleRate) return std::nullopt;
    return static_cast<double>(*meta->sampleRate);
}

}  // namespace tavrel
