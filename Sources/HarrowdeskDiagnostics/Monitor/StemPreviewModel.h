#pragma once

#include "QVXCore/Monitor/StemFolder.h"
#include "QVXCore/Monitor/StemMixer.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::app {

// Asks the root view to preview a folder of stems; identified by its path.
struct StemsFolder {
    std::filesystem::path url;
    const std::string& id() const { return url.native(); }
    bool operator==(const StemsFolder&) const = default;
};

// The model behind every stem preview: one folder, one mixer, mute and
// solo per lane, the play position while playing and a peak envelope per
// stem read in the background. Main thread only; the position is polled
// every 1/30 s on the injected clock.
class StemPreviewModel {
public:
    static constexpr int peakBuckets = 480;
    static constexpr double tickInterval = 1.0 / 30;
    static constexpr double restartMargin = 0.05;
    static constexpr double endMargin = 0.01;

    using PeakReader = std::function<std::vector<float>(const std::filesystem::path&, int)>;
    using Reveal = std::function<void(const std::filesystem::path&)>;

    StemPreviewModel();
    ~StemPreviewModel();
    StemPreviewModel(const StemPreviewModel&) = delete;
    StemPreviewModel& operator=(const StemPreviewModel&) = delete;

    // Told after each published change.
    void addObserver(std::function<void()> changed);
    // Called with every mixer the model makes, before it plays.
    std::function<void(StemMixer&)> onMixer;
    // How envelopes are read (off the main thread) and files revealed.
    void setPeakReader(PeakReader reader) { peakReader_ = std::move(reader); }
    void setReveal(Reveal reveal) { reveal_ = std::move(reveal); }

    void load(const std::filesystem::path& folder);
    void stop();
    void pause();
    void togglePlay();
    void play(double start);
    void seek(double seconds);
    void seekFraction(double fraction);
    void toggleSolo(int lane);
    void toggleMute(int lane);
    void applyLevels();
    bool isAudible(int lane) const;
    double progress() const;
    std::optional<double> peakDb(const PreviewStem::Stem& stem) const;
    void showInFinder();
    void stage(StemFolderContents contents, std::map<std::string, std::vector<float>> peaks, std::set<int> muted,
               std::set<int> soloed, double position);
    void tick();
    // Waits until the envelope readings started so far have ended.
    static void finishPeakReadingForTests();

    const std::optional<StemFolderContents>& contents() const { return contents_; }
    const std::map<std::string, std::vector<float>>& peaks() const { return peaks_; }
    const std::map<std::string, double>& measuredPeakDb() const { return measuredPeakDb_; }
    bool isPlaying() const { return isPlaying_; }
    double position() const { return position_; }
    void setPosition(double seconds);
    const std::set<int>& muted() const { return muted_; }
    const std::set<int>& soloed() const { return soloed_; }
    void setMuted(std::set<int> muted);
    void setSoloed(std::set<int> soloed);
    const std::optional<std::string>& problem() const { return problem_; }
    bool slowDrive() const { return slowDrive_; }
    StemMixer* mixer() const { return mixer_.get(); }
    bool hasTimer() const { return timer_.has_value(); }

private:
    void changed();
    double duration() const { return contents_ ? contents_->duration() : 0; }
    std::vector<float> levels() const;
    void startPeakReading();
    void storePeaks(const std::filesystem::path& folder, const PreviewStem::Stem& stem, std::vector<float> envelope);
    void scheduleTick();

    std::optional<StemFolderContents> contents_;
    std::map<std::string, std::vector<float>> peaks_;
    std::map<std::string, double> measuredPeakDb_;
    bool isPlaying_ = false;
    double position_ = 0;
    std::set<int> muted_, soloed_;
    std::optional<std::string> problem_;
    bool slowDrive_ = false;

    std::unique_ptr<StemMixer> mixer_;
    std::optional<MainScheduler::JobId> timer_;
    std::shared_ptr<std::atomic<bool>> reading_;  // the running envelope reading's stop flag
    std::vector<std::function<void()>> observers_;
    PeakReader peakReader_;
    Reveal reveal_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrel::app
