// The wait for the stems Logic writes after Export: the files in the
// destination, Logic's progress window and its Edit menu tell when it is
// over, since Logic itself gives no signal.

#include "Platform/Audio/AudioFile.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/BounceWindow.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tavrel {

namespace {

namespace fs = std::filesystem;
using Mono = platform::MonoTime;

constexpr double dialogGoneSeconds = 10;
constexpr double pollSeconds = 0.7;
constexpr double escSliceSeconds = 0.05;
constexpr double lateChangeSeconds = 180;
constexpr double firstStemSeconds = 120;
constexpr int sheetTextDepth = 5;
constexpr std::size_t textsPerSheet = 6;
constexpr std::size_t markedCharacters = 48;

double since(Mono then) { return std::chrono::duration<double>(platform::clock().monotonicNow() - then).count(); }

std::vector<fs::path> writtenFiles(const fs::path& folder, const DeliverySpec& spec) {
    auto files = StemVerifier::deliveryFiles(folder, spec);
    return files;
}

std::string signatureOf(const std::vector<fs::path>& files) {
    std::string signature;
    for (const auto& file : files) {
        std::error_code error;
        auto size = fs::file_size(file, error);
        if (error) size = 0;
        signature += fmt::format("{}{}:{}", signature.empty() ? "" : "|", file.filename().string(), size);
    }
    return signature;
}

bool playable(const fs::path& file) {
    const auto opened = platform::AudioFile::open(file);
    return opened && opened->length() > 0;
}

void collectTexts(const platform::AXElement& element, int depth, std::vector<std::string>& texts) {
    if (depth > sheetTextDepth || texts.size() >= textsPerSheet) return;
    for (const auto& child : AXSafe::children(element)) {
        if (texts.size() >= textsPerSheet) return;
        if (AXSafe::string(child, "AXRole") == "AXStaticText")
            if (auto value = AXSafe::string(child, "AXValue"); value && !value->empty()) texts.push_back(*value);
        collectTexts(child, depth + 1, texts);
    }
}

// Cut to whole characters.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t at = 0, taken = 0;
    while (at < text.size() && taken < count) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++taken;
    }
    return text.substr(0, at);
}

}  // namespace

bool StemExporter::stemsFinished(const StillFolder& folder, const std::vector<std::string>& expectedNames) {
    if (folder.fileNames.empty() || !folder.allPlayable) return false;
    const double s = folder.stillSeconds;
    if (!StemVerifier::tracksWithoutFile(expectedNames, folder.fileNames).empty()) {
        switch (folder.answer) {
        case LogicAnswer::answers: return s > 45;
        case LogicAnswer::busy: return s > 75 && !folder.progressUp;
        case LogicAnswer::unreadable: return s > 55 && !folder.progressUp;
        }
        return false;
    }
    if (s <= (folder.progressGone ? 1.0 : 3.5)) return false;
    return ExportDone::isDone(folder.answer, folder.progressUp, s);
}

StemExporter::WaitOutcome StemExporter::waitForStems(const fs::path& destination, const platform::AXElement& dialog,
                                                     int32_t pid, const std::vector<std::string>& expectedNames,
                                                     bool undoReadBefore) const {
    const auto start = platform::clock().monotonicNow();
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(timeout));
    (void)LogicDialog::waitUntilGone(dialog, dialogGoneSeconds);
    DAWAnswerer answerer("Logic", false, [pid] { return DAWAnswerer::dialogWindows(pid); },
                         [pid] { activateApplication(pid); });
    const auto hardLimit = platform::clock().deadlineAfter(platform::Seconds(4 * timeout));

    WaitOutcome outcome;
    auto end = [&](bool finished, std::optional<std::string> sentence) {
        Stopwatch::record("export: wait for the stems to be written", start);
        outcome.finished = finished;
        outcome.sentence = std::move(sentence);
        return outcome;
    };

    std::string lastSignature;
    Mono lastChange = start;
    std::set<std::string> seenTexts;
    bool progressSeen = false;
    bool menuReadable = undoReadBefore;
    for (;;) {
        const auto now = platform::clock().monotonicNow();
        if (now >= deadline && (now >= hardLimit || since(lastChange) >= lateChangeSeconds))
            return end(false, std::nullopt);

        const auto pauseEnd = platform::clock().deadlineAfter(platform::Seconds(pollSeconds));
        for (;;) {
            if (DriveStop::isPressed()) {
                (void)LogicDialog::stopBounce(pid);
                return end(false, std::string(DriveStop::message));
            }
            const auto left = std::chrono::duration<double>(pauseEnd - platform::clock().monotonicNow()).count();
            if (left <= 0) break;
            platform::clock().sleep(platform::Seconds(std::min(left, escSliceSeconds)));
        }

        bool progressUp = false;
        for (const auto& sheet : LogicDialog::sheets(pid)) {
            if (LogicDialog::showsBounceProgress(sheet)) progressUp = true;
            std::vector<std::string> texts;
            collectTexts(sheet, 1, texts);
            for (const auto& text : texts)
                if (seenTexts.insert(text).second)
                    Stopwatch::recordSeconds(fmt::format("export: Logic shows \"{}\"", firstCharacters(text, markedCharacters)),
                                             0);
        }
        if (progressUp && !progressSeen) {
            progressSeen = true;
            Stopwatch::recordSeconds("export: Logic's progress window seen", 0);
        }

        (void)answerer.answerOnce(platform::clock().monotonicNow());
        for (auto& line : answerer.takeLines()) outcome.lines.push_back(std::move(line));
        if (auto stuck = answerer.stuckText()) return end(false, std::move(*stuck));

        const auto files = writtenFiles(destination, spec);
        auto signature = signatureOf(files);
        if (signature != lastSignature) {
            lastSignature = std::move(signature);
            lastChange = platform::clock().monotonicNow();
            continue;
        }

        const bool readable = LogicMenu::undoTitle(pid).has_value();
        const auto answer = LogicAnswers::from(readable, menuReadable);
        StillFolder still;
        for (const auto& file : files) still.fileNames.push_back(file.filename().string());
        still.allPlayable = std::ranges::all_of(files, playable);
        still.answer = answer;
        still.progressGone = progressSeen && !progressUp;
        still.progressUp = progressUp;
        still.stillSeconds = since(lastChange);
        if (stemsFinished(still, expectedNames)) {
            if (auto note = ExportDone::note(answer)) outcome.lines.push_back(std::move(*note));
            return end(true, std::nullopt);
        }
        if (files.empty() && answer != LogicAnswer::busy && !progressUp && since(lastChange) > firstStemSeconds)
            return end(false, std::string("Logic has not written a single stem in two minutes"));
        if (readable) menuReadable = true;
    }
}

}  // namespace tavrel
