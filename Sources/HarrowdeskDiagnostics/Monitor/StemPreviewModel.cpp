#include "Sources/HarrowdeskDiagnostics/Monitor/StemPreviewModel.h"

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Support/SerialQueue.h"

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace {

// Envelopes are read here, one stem after another, off the main thread.
SerialQueue& peakQueue() {
    static SerialQueue queue("brisolt.stem-peaks");
    return queue;
}

void revealInFileViewer(const std::filesystem::path& target) {
    // The folder that holds the file, or the folder itself.
    const auto folder = std::filesystem::is_directory(target) ? target : target.parent_path();
    (void)platform::workspace().openFile(folder.string(), std::nullopt);
}

}  // namespace

StemPreviewModel::StemPreviewModel()
    : peakReader_([](const std::filesystem::path& path, int buckets) { return PreviewStem::readPeaks(path, buckets); }),
      reveal_(revealInFileViewer) {}

StemPreviewModel::~StemPreviewModel() {
    if (reading_) reading_->store(true);
    if (timer_) MainScheduler::cancel(*timer_);
    if (mixer_) mixer_->stop();
}

void StemPreviewModel::addObserver(std::function<void()> changed) { observers_.push_back(std::move(changed)); }

void StemPreviewModel::changed() {
    for (const auto& observer : observers_) observer();
}

void StemPreviewModel::setPosition(double seconds) {
    position_ = seconds;
    changed();
}
void StemPreviewModel::setMuted(std::set<int> muted) {
    muted_ = std::move(muted);
    changed();
}
void StemPreviewModel::setSoloed(std::set<int> soloed) {
    soloed_ = std::move(soloed);
    changed();
}

void StemPreviewModel::load(const std::filesystem::path& folder) {
    stop();
    problem_.reset();
    contents_ = StemPreview::load(folder);
    peaks_.clear();
    measuredPeakDb_.clear();
    muted_ = StemPreview::defaultMuted(contents_->stems);
    soloed_.clear();
    position_ = 0;
    changed();
    if (contents_->stems.empty()) return;

    std::vector<std::filesystem::path> urls;
    for (const auto& stem : contents_->stems) urls.push_back(stem.url);
    auto made = StemMixer::make(urls);
    if (!made) {
        problem_ = "These files could not be opened for playback: " + made.error();
        changed();
    } else {
        mixer_ = std::move(*made);
        if (onMixer) onMixer(*mixer_);
        std::weak_ptr<bool> alive = alive_;
        // The device changed under the engine: playback pauses.
        mixer_->setOnConfigurationChange([this, alive] {
            MainQueue::post([this, alive] {
                if (!alive.expired()) pause();
            });
        });
    }
    startPeakReading();
}

void StemPreviewModel::startPeakReading() {
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    reading_ = stopped;
    std::weak_ptr<bool> alive = alive_;
    const auto folder = contents_->folder;
    peakQueue().async([this, alive, stopped, folder, stems = contents_->stems, reader = peakReader_] {
        for (const auto& stem : stems) {
            if (stopped->load() || alive.expired()) return;
            auto envelope = reader(stem.url, peakBuckets);
            MainQueue::post([this, alive, stopped, folder, stem, envelope = std::move(envelope)]() mutable {
                if (!alive.expired() && !stopped->load()) storePeaks(folder, stem, std::move(envelope));
            });
        }
    });
}

void StemPreviewModel::storePeaks(const std::filesystem::path& folder, const PreviewStem::Stem& stem,
                                  std::vector<float> envelope) {
    if (!contents_ || contents_->folder != folder) return;
    const std::string key = stem.url.string();
    if (!stem.peakDb && !envelope.empty())
        measuredPeakDb_[key] = StemPreview::decibels(*std::max_element(envelope.begin(), envelope.end()));
    peaks_[key] = std::move(envelope);
    changed();
}

std::vector<float> StemPreviewModel::levels() const {
    return StemPreview::levels(contents_ ? static_cast<int>(contents_->stems.size()) : 0, muted_, soloed_);
}

void StemPreviewModel::applyLevels() {
    if (!mixer_) return;
    const auto gains = levels();
    mixer_->setLevels(gains);
}

void StemPreviewModel::toggleSolo(int lane) {
    if (!soloed_.erase(lane)) soloed_.insert(lane);
    changed();
    applyLevels();
}

void StemPreviewModel::toggleMute(int lane) {
    if (!muted_.erase(lane)) muted_.insert(lane);
    changed();
    applyLevels();
}

bool StemPreviewModel::isAudible(int lane) const {
    const auto gains = levels();
    if (lane < 0 || lane >= static_cast<int>(gains.size())) return false;
    return gains[static_cast<std::size_t>(lane)] == 1.0f;
}

void StemPreviewModel::play(double start) {
    if (!mixer_) return;
    applyLevels();
    if (auto played = mixer_->play(start); !played) {
        problem_ = "Playback could not start: " + played.error();
        isPlaying_ = false;
        changed();
        return;
    }
    slowDrive_ = mixer_->isSlow();
    position_ = start;
    isPlaying_ = true;
    if (timer_) MainScheduler::cancel(*timer_);
    timer_.reset();
    scheduleTick();
    changed();
}

void StemPreviewModel::scheduleTick() {
    std::weak_ptr<bool> alive = alive_;
    timer_ = MainScheduler::after(platform::Seconds(tickInterval), [this, alive] {
        if (alive.expired()) return;
        timer_.reset();
        scheduleTick();  // repeating
        MainQueue::post([this, alive] {
            if (!alive.expired()) tick();
        });
    });
}

void StemPreviewModel::tick() {
    if (!mixer_ || !isPlaying_) return;
    position_ = mixer_->position();
    if (mixer_->isSlow() && !slowDrive_) slowDrive_ = true;
    const double d = duration();
    if (position_ >= d - endMargin) {
        pause();
        position_ = d;
    }
    changed();
}

void StemPreviewModel::pause() {
    if (mixer_) {
        if (isPlaying_) position_ = mixer_->position();
        mixer_->stop();
    }
    isPlaying_ = false;
    if (timer_) MainScheduler::cancel(*timer_);
    timer_.reset();
    changed();
}

void StemPreviewModel::stop() {
    pause();
    if (mixer_) {
        mixer_->stopEngine();
        mixer_->setOnConfigurationChange(nullptr);
    }
    mixer_.reset();
    // The envelope reading ends before its next stem.
    if (reading_) reading_->store(true);
    reading_.reset();
}

void StemPreviewModel::finishPeakReadingForTests() { peakQueue().sync([] {}); }

void StemPreviewModel::togglePlay() {
    if (isPlaying_) return pause();
    const double d = duration();
    play(position_ >= d - restartMargin ? 0 : position_);
}

void StemPreviewModel::seek(double seconds) {
    double t = seconds <= 0 ? 0 : seconds;
    t = std::min(t, duration());
    if (isPlaying_) play(t);
    else {
        position_ = t;
        changed();
    }
}

void StemPreviewModel::seekFraction(double fraction) { seek(duration() * fraction); }

double StemPreviewModel::progress() const {
    const double d = duration();
    if (!contents_ || d <= 0) return 0;
    const double p = position_ / d;
    return p <= 0 ? 0 : std::min(p, 1.0);
}

std::optional<double> StemPreviewModel::peakDb(const PreviewStem::Stem& stem) const {
    if (stem.peakDb) return stem.peakDb;
    if (auto it = measuredPeakDb_.find(stem.url.string()); it != measuredPeakDb_.end()) return it->second;
    return std::nullopt;
}

void StemPreviewModel::showInFinder() {
    if (!contents_ || !reveal_) return;
    reveal_(contents_->reportURL.value_or(contents_->folder));
}

void StemPreviewModel::stage(StemFolderContents contents, std::map<std::string, std::vector<float>> peaks,
                             std::set<int> muted, std::set<int> soloed, double position) {
    contents_ = std::move(contents);
    peaks_ = std::move(peaks);
    muted_ = std::move(muted);
    soloed_ = std::move(soloed);
    position_ = position;
    changed();
}

}  // namespace tavrel::app
