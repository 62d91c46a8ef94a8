#include "QVXCore/Monitor/PlayTogether.h"

#include <cmath>

namespace tavrel::PlayTogether {

using namespace platform;

std::optional<AudioTime> waitForRenderTime(const AudioNode& node) {
    const auto noted = node.lastRenderTime();
    const MonoTime deadline = clock().deadlineAfter(Seconds(0.3));
    for (;;) {
        if (const auto t = node.lastRenderTime(); t && t->sampleRate > 0 && (!noted || t->sampleTime != noted->sampleTime))
            return t;
        if (clock().monotonicNow() >= deadline) return std::nullopt;
        clock().sleep(Seconds(0.001));
    }
}

std::optional<int64_t> startPlayers(std::span<AudioPlayerNode* const> players, double delay) {
    if (players.empty()) return std::nullopt;
    const auto t = waitForRenderTime(*players.front());
    if (!t) {
        const MonoTime host = clock().monotonicNow() + std::chrono::duration_cast<MonoTime::duration>(Seconds(delay));
        for (auto* player : players) player->play(host);
        return std::nullopt;
    }
    const double start = static_cast<double>(t->sampleTime) / t->sampleRate + delay;
    for (auto* player : players) {
        const double rate = player->outputRate() > 0 ? player->outputRate() : t->sampleRate;
        player->play(AudioTime{std::llround(start * rate), rate});
    }
    return std::llround(start * t->sampleRate);
}

}  // namespace tavrel::PlayTogether
