#include "Platform/Audio/AudioPlayerNode.h"

#include "Platform/Audio/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrel::platform {

AudioPlayerNode::AudioPlayerNode(double sampleRate, int channels) : rate_(sampleRate), channels_(channels) {}

AudioPlayerNode::~AudioPlayerNode() = default;

void AudioPlayerNode::recycle() {
    for (auto& item : items_) {
        if (item.state.load(std::memory_order_acquire) != Slot::done) continue;
        item.buffer.reset();
        item.state.store(Slot::free, std::memory_order_release);
    }
}

bool AudioPlayerNode::scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, std::optional<int64_t> at) {
    if (!buffer || buffer->frameLength() <= 0) return false;
    if (buffer->channels() != 1 && buffer->channels() != channels_) return false;
    recycle();
    for (auto& item : items_) {
        if (item.state.load(std::memory_order_acquire) != Slot::free) continue;
        item.buffer = std::move(buffer);
        item.at = at ? std::max<int64_t>(*at, 0) : -1;
        item.order = nextOrder_++;
        item.state.store(Slot::scheduled, std::memory_order_release);
        return true;
    }
    return false;
}

bool AudioPlayerNode::scheduleSegment(const std::filesystem::path& path, int64_t start, int64_t frames,
                                      std::optional<int64_t> at) {
    if (frames <= 0 || start < 0) return false;
    auto file = AudioFile::open(path);
    if (!file || file->sampleRate() != rate_) return false;
    auto buffer = AudioBuffer::make(file->channels(), frames);
    if (!buffer) return false;
    if (!file->seek(start)) return false;
    auto read = file->read(*buffer, frames);
    if (!read || *read <= 0) return false;
    return scheduleBuffer(std::make_shared<const AudioBuffer>(std::move(*buffer)), at);
}

void AudioPlayerNode::requestStart(StartKind kind, int64_t value) {
    startValue_.store(value, std::memory_order_relaxed);
    startKind_.store(static_cast<int>(kind), std::memory_order_relaxed);
    startSample_.store(INT64_MIN, std::memory_order_relaxed);
    playing_.store(kind != StartKind::none, std::memory_order_relaxed);
    startGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

void AudioPlayerNode::play() { requestStart(StartKind::now, 0); }

void AudioPlayerNode::play(AudioTime at) {
    int64_t sample = at.sampleTime;
    if (at.sampleRate > 0 && at.sampleRate != rate_)
        sample = std::llround(static_cast<double>(at.sampleTime) * rate_ / at.sampleRate);
    requestStart(StartKind::sample, sample);
}

void AudioPlayerNode::play(MonoTime hostTime) {
    requestStart(StartKind::host, hostTime.time_since_epoch().count());
}

void AudioPlayerNode::stop() {
    stopOrder_.store(nextOrder_, std::memory_order_relaxed);
    stops_.fetch_add(1, std::memory_order_acq_rel);
    requestStart(StartKind::none, 0);
    // What the render thread has not taken yet is dropped here.
    for (auto& item : items_) {
        Slot expected = Slot::scheduled;
        item.state.compare_exchange_strong(expected, Slot::done, std::memory_order_acq_rel);
    }
    recycle();
}

std::optional<int64_t> AudioPlayerNode::startSampleTime() const {
    const int64_t start = startSample_.load(std::memory_order_acquire);
    if (start == INT64_MIN) return std::nullopt;
    return start;
}

AudioStatus AudioPlayerNode::render(const RenderContext& when, int frames, AudioChannels output, const PullInput&) {
    if (static_cast<int>(output.size()) < channels_) return audioNoConnection;
    for (int c = 0; c < channels_; ++c) {
        if (!output[c].data) return audioNoConnection;
        std::memset(output[c].data, 0, static_cast<std::size_t>(frames) * sizeof(float));
        output[c].bytes = static_cast<int64_t>(frames) * 4;
    }

    // A new play or stop: what was playing is finished with.
    const uint64_t generation = startGeneration_.load(std::memory_order_acquire);
    if (generation != seenGeneration_) {
        seenGeneration_ = generation;
        const auto kind = static_cast<StartKind>(startKind_.load(std::memory_order_relaxed));
        const int64_t value = startValue_.load(std::memory_order_relaxed);
        int64_t start = INT64_MIN;
        if (kind == StartKind::now) start = when.sampleTime;
        else if (kind == StartKind::sample) start = value;
        else if (kind == StartKind::host) {
            const double ahead =
                std::chrono::duration<double>(MonoTime(MonoTime::duration(value)) - when.hostTime).count();
            start = when.sampleTime + std::llround(ahead * rate_);
        }
        // A stop since the last block, even one a new play followed at once,
        // ends what was playing.
        const uint64_t stops = stops_.load(std::memory_order_acquire);
        if (kind == StartKind::none || stops != seenStops_) {
            seenStops_ = stops;
            const uint64_t stopOrder = stopOrder_.load(std::memory_order_relaxed);
            int kept = 0;
            for (int i = 0; i < activeCount_; ++i) {
                Item& item = items_[static_cast<std::size_t>(active_[i])];
                if (kind == StartKind::none || item.order < stopOrder) item.state.store(Slot::done, std::memory_order_release);
                else active_[kept++] = active_[i];
            }
            activeCount_ = kept;
            queueEnd_ = 0;
        }
        startSample_.store(start, std::memory_order_release);
    }
    const int64_t start = startSample_.load(std::memory_order_relaxed);

    // Take what was scheduled since, in the order it was scheduled.
    for (int i = 0; i < maximumScheduled; ++i) {
        Slot expected = Slot::scheduled;
        if (!items_[static_cast<std::size_t>(i)].state.compare_exchange_strong(expected, Slot::active, std::memory_order_acq_rel))
            continue;
        int at = activeCount_++;
        while (at > 0 && items_[static_cast<std::size_t>(active_[at - 1])].order > items_[static_cast<std::size_t>(i)].order) {
            active_[at] = active_[at - 1];
            --at;
        }
        active_[at] = i;
        items_[static_cast<std::size_t>(i)].begin = -1;
    }
    if (start == INT64_MIN) return audioNoError;
    const int64_t from = when.sampleTime - start;  // on the player's clock
    const int64_t to = from + frames;
    if (to <= 0) return audioNoError;

    int kept = 0;
    for (int a = 0; a < activeCount_; ++a) {
        Item& item = items_[static_cast<std::size_t>(active_[a])];
        if (item.begin < 0) {
            item.begin = item.at >= 0 ? item.at : std::max(queueEnd_, std::max<int64_t>(from, 0));
            queueEnd_ = std::max(queueEnd_, item.begin + item.buffer->frameLength());
        }
        const int64_t end = item.begin + item.buffer->frameLength();
        const int64_t first = std::max(from, item.begin);
        const int64_t last = std::min(to, end);
        for (int64_t t = first; t < last; ++t) {
            const int64_t source = t - item.begin;
            const int64_t target = t - from;
            for (int c = 0; c < channels_; ++c) {
                const int sourceChannel = item.buffer->channels() == 1 ? 0 : c;
                output[c].data[target] += item.buffer->channel(sourceChannel)[source];
            }
        }
        if (end <= to) item.state.store(Slot::done, std::memory_order_release);
        else active_[kept++] = active_[a];
    }
    activeCount_ = kept;
    return audioNoError;
}

}  // namespace tavrel::platform
