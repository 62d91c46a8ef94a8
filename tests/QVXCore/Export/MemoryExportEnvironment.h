#pragma once

// A DAW of our own for the export run: it keeps which project is in front,
// writes real audio files for stems, masters and other mixes, and can be told
// to refuse, fail, leave a folder empty, write silent or missing files, or
// answer the way a DAW does after Esc.

#include "TestSupport/AudioFixtures.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/StemExport/StemRequest.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavrel::test {

namespace fs = std::filesystem;

class MemoryExportEnvironment final : public ExportRun::Environment {
public:
    enum class Stems { write, failWithAudio, failEmpty, okButEmpty };

    struct Audio {
        std::string name;
        double seconds = 1;
        float amplitude = 0.5f;  // 0 writes digital silence
        double rate = 48000;
        int bitDepth = 24;
        double soundSeconds = -1;  // sound only this long, then silence; −1 all of it
        bool square = false;       // a square wave, which overshoots when resampled
        bool write = true;         // false: reported but never written
    };

    std::string daw = "Logic";
    std::string word = "project";

    // The front document.
    std::optional<fs::path> frontURL;
    std::optional<std::string> frontName;
    std::optional<bool> edited = false;
    bool otherUnsaved = false;

    std::set<fs::path> refuseOpen;     // open reports a failure, nothing opens
    std::set<fs::path> failButOpen;    // open reports a failure, the project is in front anyway
    std::vector<std::string> openDetails;
    bool saves = true;
    std::optional<std::string> note;
    bool closes = true;

    Stems stems = Stems::write;
    // Two stems that add up to the mix.
    std::vector<Audio> stemFiles{{"Kick.wav", 1, 0.25f}, {"Bass.wav", 1, 0.25f}};
    std::string stemsSummary = "2 stem(s) exported.";
    std::vector<std::string> stemsDetails;

    std::vector<Audio> masterFiles{{"Mix.wav"}};
    std::string masterSummary = "Bounced the master.";

    bool otherMixes = false;
    std::optional<std::vector<AlternateMix::Track>> tracks;

    // Called with each operation's name and the front project's name before
    // it runs (press Esc from here).
    std::function<void(const std::string& call, const std::string& project)> before;

    std::vector<std::string> calls;  // "open A", "close A unsaved", …

    std::string dawName() const override { return daw; }
    std::string documentWord() const override { return word; }

    ExportRun::Front front() override { return {frontURL, frontName, edited, otherUnsaved}; }

    ExportRun::Report open(const fs::path& project) override {
        note_("open");
        calls.push_back("open " + project.stem().string());
        if (refuseOpen.contains(project)) return {false, "Logic could not open " + project.stem().string() + ".", {}};
        frontURL = project;
        frontName = project.stem().string();
        edited = false;
        if (failButOpen.contains(project)) return {false, "Logic did not say the project was ready.", {}};
        ExportRun::Report report{true, "Opened.", {}};
        report.details = openDetails;
        return report;
    }

    bool save() override {
        note_("save");
        calls.push_back("save " + current());
        if (saves) edited = false;
        return saves;
    }
    std::optional<std::string> runNote() const override { return note; }

    std::optional<std::vector<std::string>> instrumentTrackNames() override { return std::vector<std::string>{}; }
    std::optional<std::vector<std::string>> audioTrackNames() override { return std::vector<std::string>{}; }
    ExportRun::Report printTracksInPlace(const std::vector<std::string>&, const BounceSpec&) override {
        return {true, "Printed.", {}};
    }
    ExportRun::Report printRegionsInPlace(const BounceSpec&, bool) override { return {true, "Printed.", {}}; }

    ExportRun::Report groupLooseTracks() override {
        note_("group");
        calls.push_back("group " + current());
        edited = true;
        return {true, "Grouped 2 loose tracks.", {}};
    }

    ExportRun::Report exportStems(const StemRequest& request) override {
        note_("stems");
        calls.push_back("stems " + current());
        if (DriveStop::isPressed()) return {false, std::string(DriveStop::message), {}};
        ExportRun::Report report;
        const fs::path folder = request.parent / (current() + " stems");
        fs::create_directories(folder);
        report.folder = folder;
        if (stems != Stems::failEmpty && stems != Stems::okButEmpty)
            for (const auto& file : stemFiles) {
                writeAudio_(folder / file.name, file);
                report.filesWritten.push_back((folder / file.name).string());
            }
        report.ok = stems == Stems::write || stems == Stems::okButEmpty;
        report.summary = report.ok ? stemsSummary : "Logic stopped exporting part-way.";
        report.details = stemsDetails;
        return report;
    }

    ExportRun::Report exportMaster(const MasterSpec&, const fs::path& parent, const std::string& projectName,
                                   const std::optional<fs::path>& stemsFolder) override {
        note_("master");
        calls.push_back("master " + projectName);
        const fs::path folder = stemsFolder ? *stemsFolder / "Master" : parent / (projectName + " master");
        fs::create_directories(folder);
        ExportRun::Report report{true, masterSummary, {}};
        report.folder = folder;
        for (const auto& file : masterFiles) {
            if (file.write) writeAudio_(folder / file.name, file);
            report.files.push_back(folder / file.name);
        }
        return report;
    }

    ExportRun::Report close(bool saveFirst) override {
        note_("close");
        calls.push_back("close " + current() + (saveFirst ? " saved" : " unsaved"));
        if (!closes) return {false, "Logic kept the window open.", {}};
        frontURL.reset();
        frontName.reset();
        edited.reset();
        return {true, daw == "Live" ? "Live closed the set." : "Closed.", {}};
    }

    bool makesOtherMixes() const override { return otherMixes; }
    std::optional<std::vector<AlternateMix::Track>> rereadTracks() override { return tracks; }
    ExportRun::Report makeOtherMixes(const std::vector<std::string>& mute, const MasterSpec& spec,
                                     const fs::path& folder, const std::string& fileName) override {
        if (!otherMixes) return Environment::makeOtherMixes(mute, spec, folder, fileName);
        note_("mix");
        calls.push_back("mix " + fileName);
        ExportRun::Report report{true, "Bounced.", {}};
        writeAudio_(folder / (fileName + ".wav"), Audio{fileName + ".wav"});
        report.files.push_back(folder / (fileName + ".wav"));
        return report;
    }

    static void writeFile(const fs::path& path, const Audio& file) { writeAudio_(path, file); }

private:
    std::string current() const { return frontName.value_or("?"); }
    void note_(const std::string& call) {
        if (before) before(call, current());
    }

    static void writeAudio_(const fs::path& path, const Audio& file) {
        const auto type = path.extension() == ".mp3" ? platform::AudioFileType::mp3 : platform::AudioFileType::wav;
        auto format = audioFormat(file.rate, 2, file.bitDepth, type);
        const auto frames = static_cast<int64_t>(file.seconds * file.rate);
        const auto soundFrames =
            file.soundSeconds < 0 ? frames : static_cast<int64_t>(file.soundSeconds * file.rate);
        const auto tone = sine(file.amplitude, 220, file.rate);
        writeAudio(path, format, frames, [&](int64_t frame, int channel) -> float {
            if (frame >= soundFrames) return 0;
            if (file.square) return (frame / 40) % 2 == 0 ? file.amplitude : -file.amplitude;
            return tone(frame, channel);
        });
    }
};

}  // namespace tavrel::test
