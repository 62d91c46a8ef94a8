#include "QVXCore/Monitor/StemMixer.h"

#include "QVXCore/Monitor/BoundedWorkers.h"
#include "QVXCore/Monitor/PlayTogether.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>

namespace tavrel {

using namespace platform;

StemMixer::Made StemMixer::make(const std::vector<std::filesystem::path>& urls) {
    std::unique_ptr<StemMixer> mixer(new StemMixer());
    for (const auto& url : urls) {
        auto file = stemFiles().open(url);
        if (!file) return std::unexpected(file.error());
        mixer->files_.push_back(std::move(*file));
    }
    for (const auto& file : mixer->files_)
        if (file->sampleRate() > 0)
            mixer->duration_ = std::max(mixer->duration_, static_cast<double>(file->length()) / file->sampleRate());
    mixer->startLead_ = lead(urls);

    const double rate = mixer->files_.empty() || !(mixer->files_.front()->sampleRate() > 0)
                            ? 48000.0
                            : mixer->files_.front()->sampleRate();
    mixer->engine_ = std::make_unique<AudioEngine>(rate, 2);
    auto& engine = *mixer->engine_;
    mixer->submix_ = std::make_shared<AudioMixerNode>(rate, 2);
    engine.attach(mixer->submix_);
    for (const auto& file : mixer->files_) {
        auto player = std::make_shared<AudioPlayerNode>(file->sampleRate(), file->channels());
        engine.attach(player);
        if (!engine.connect(*player, *mixer->submix_))
            return std::unexpected("\"" + file->path().filename().string() + "\" cannot be played.");
        mixer->players_.push_back(std::move(player));
    }
    mixer->monitor_ = std::make_shared<MonitorAudioUnit>(rate, 2);
    engine.attach(mixer->monitor_);
    if (!engine.connect(*mixer->submix_, *mixer->monitor_) ||
        !engine.connect(*mixer->monitor_, engine.mainMixer(), silent.load() ? 0.0f : 1.0f)) {
        mixer->monitor_.reset();
        return std::unexpected(std::string("The stems cannot be mixed."));
    }
    return mixer;
}

StemMixer::~StemMixer() {
    if (stream_) stream_->stop();
    if (output_) output_->stop();
}

double StemMixer::lead(std::size_t count, std::optional<bool> internal) {
    const double allowance = internal.value_or(false) ? 0.0008 : 0.004;
    return std::min(baseLead + static_cast<double>(count) * allowance, 0.6);
}

double StemMixer::lead(const std::vector<std::filesystem::path>& urls) {
    if (urls.empty()) return lead(0, true);
    return lead(urls.size(), isInternal(urls.front()));
}

std::optional<bool> StemMixer::isInternal(const std::filesystem::path& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // The partition's block device, then the disk it belongs to.
    const std::filesystem::path device =
        "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    std::error_code error;
    const auto real = std::filesystem::canonical(device, error);
    if (error) return std::nullopt;
    for (const auto& folder : {real, real.parent_path()}) {
        std::ifstream removable(folder / "removable");
        int value = -1;
        if (removable >> value) return value == 0;
    }
    return std::nullopt;
}

void StemMixer::setOnConfigurationChange(std::function<void()> changed) {
    std::lock_guard lock(changed_->mutex);
    changed_->handler = std::move(changed);
}

void StemMixer::stopEngine() {
    if (output_) output_->stop();
    output_.reset();
}

std::vector<std::shared_ptr<const AudioBuffer>> StemMixer::readHeads() {
    const MonoTime began = clock().monotonicNow();
    std::vector<std::shared_ptr<const AudioBuffer>> heads(files_.size());
    std::mutex lock;
    forEachBounded(files_.size(), headReaders, [&](std::size_t i) {
        StemFile& file = *files_[i];
        const double rate = file.sampleRate();
        const auto start = static_cast<int64_t>(startSeconds_ * rate);
        const int64_t frames = std::min(file.length() - start, static_cast<int64_t>(rate * headSeconds));
        if (frames <= 0) return;
        auto buffer = AudioBuffer::make(file.channels(), frames);
        if (!buffer) return;
        const auto got = file.read(start, *buffer, frames);
        if (!got || buffer->frameLength() < 1) return;
        std::lock_guard guard(lock);
        heads[i] = std::make_shared<const AudioBuffer>(std::move(*buffer));
    });
    lastRead_ = std::chrono::duration<double>(clock().monotonicNow() - began).count();
    return heads;
}

std::expected<void, std::string> StemMixer::play(double seconds) {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    if (!offline_) stopEngine();
    for (const auto& player : players_) player->stop();
    startSeconds_ = std::min(duration_, std::max(0.0, seconds));

    std::vector<std::shared_ptr<const AudioBuffer>> heads;
    if (!offline_ && readAhead.load() && files_.size() >= readAheadMinimum) heads = readHeads();
    std::vector<StemStream::Lane> lanes;
    std::vector<std::size_t> segments;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        StemFile& file = *files_[i];
        const auto start = static_cast<int64_t>(startSeconds_ * file.sampleRate());
        if (start >= file.length()) continue;  // shorter than the position
        if (i < heads.size() && heads[i]) {
            players_[i]->scheduleBuffer(heads[i]);
            lanes.push_back({players_[i], files_[i], file.sampleRate(), start + heads[i]->frameLength(), heads[i]->frameLength()});
        } else {
            segments.push_back(i);
        }
    }
    // The other stems from the position to their ends, read a few at once;
    // each player and file is touched by one worker.
    forEachBounded(segments.size(), headReaders, [&](std::size_t k) {
        const std::size_t i = segments[k];
        StemFile& file = *files_[i];
        const auto start = static_cast<int64_t>(startSeconds_ * file.sampleRate());
        const int64_t frames = file.length() - start;
        auto buffer = AudioBuffer::make(file.channels(), frames);
        if (!buffer) return;
        if (const auto got = file.read(start, *buffer, frames); !got || buffer->frameLength() < 1) return;
        players_[i]->scheduleBuffer(std::make_shared<const AudioBuffer>(std::move(*buffer)));
    });

    if (!engine_->isPrepared())
        if (engine_->prepare() != audioNoError) return std::unexpected(std::string("The audio engine cannot be prepared."));
    if (!offline_ && !output_) {
        std::weak_ptr<ChangeHandler> changed = changed_;
        auto started = audioOutput().start(*engine_, [changed] {
            const auto tell = changed.lock();
            if (!tell) return;
            std::function<void()> handler;
            {
                std::lock_guard lock(tell->mutex);
                handler = tell->handler;
            }
            if (handler) handler();
        });
        if (!started) return std::unexpected(started.error());
        output_ = std::move(*started);
    }

    std::vector<AudioPlayerNode*> started;
    for (const auto& player : players_) started.push_back(player.get());
    if (offline_) {
        for (auto* player : started) player->play();
    } else {
        startSample_ = PlayTogether::startPlayers(started, startLead_);
        if (!lanes.empty()) {
            stream_ = StemStream::make(std::move(lanes));
            stream_->start();
        }
    }
    isPlaying_ = true;
    return {};
}

void StemMixer::stop() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    if (!offline_) stopEngine();
    for (const auto& player : players_) player->stop();
    isPlaying_ = false;
}

double StemMixer::position() const {
    if (!isPlaying_ || players_.empty()) return startSeconds_;
    const auto rendered = players_.front()->lastRenderTime();
    if (!rendered || !(rendered->sampleRate > 0)) return startSeconds_;
    double elapsed = 0;
    if (startSample_) elapsed = static_cast<double>(rendered->sampleTime - *startSample_) / rendered->sampleRate;
    else if (const auto start = players_.front()->startSampleTime())
        elapsed = static_cast<double>(rendered->sampleTime - *start) / rendered->sampleRate;
    const double heard = std::max(0.0, elapsed - outputLatency());
    return std::min(startSeconds_ + heard, duration_);
}

void StemMixer::setLevels(std::span<const float> levels) {
    for (std::size_t i = 0; i < std::min(levels.size(), players_.size()); ++i) submix_->setVolume(*players_[i], levels[i]);
}

int64_t StemMixer::skippedChunks() const { return stream_ ? stream_->skipped() : 0; }

bool StemMixer::isSlow() const { return lastRead_ > headSeconds || skippedChunks() > 0; }

double StemMixer::outputLatency() const {
    if (offline_ || !output_) return 0;
    return output_->latency();
}

AudioNode& StemMixer::outputNode() { return monitor_ ? static_cast<AudioNode&>(*monitor_) : *submix_; }

std::expected<void, std::string> StemMixer::enableOfflineRendering(int maximumFrameCount) {
    stopEngine();
    if (engine_->prepare(maximumFrameCount) != audioNoError)
        return std::unexpected(std::string("The audio engine cannot render offline."));
    offline_ = true;
    return {};
}

std::expected<std::optional<AudioBuffer>, std::string> StemMixer::renderOffline(int64_t frameCount) {
    if (!offline_ || !engine_->isPrepared()) return std::unexpected(std::string("The audio engine is not rendering offline."));
    auto result = AudioBuffer::make(engine_->channels(), std::max<int64_t>(frameCount, 1));
    if (!result) return std::optional<AudioBuffer>();
    if (frameCount <= 0) {
        result->setFrameLength(0);
        return std::optional<AudioBuffer>(std::move(*result));
    }
    if (OfflineSink(*engine_).render(*result, frameCount) != audioNoError)
        return std::unexpected(std::string("Offline rendering failed."));
    return std::optional<AudioBuffer>(std::move(*result));
}

}  // namespace tavrel
