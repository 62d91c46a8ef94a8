#pragma once

#include "QVXCore/Monitor/MonitorAudioUnit.h"
#include "QVXCore/Monitor/MonitorChain.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::app {

// The output monitor of the listen page: meters, loudest peaks, the band
// spectrum with its hold line, and the listening channel and band solo it
// pushes into every registered monitor unit. Main thread only; thirty times
// a second (on the injected clock) it reads the chain that played last.
class MonitorModel {
public:
    static constexpr double refreshInterval = 1.0 / 30;
    static constexpr int spectrumColumns = 150;

    static MonitorModel& shared();
    MonitorModel() = default;
    ~MonitorModel();
    MonitorModel(const MonitorModel&) = delete;
    MonitorModel& operator=(const MonitorModel&) = delete;

    // Told before any published property changes.
    void addObserver(std::function<void()> willChange);

    MonitorChain::Channel channel() const { return channel_; }
    // Pushes to every unit, also when unchanged.
    void setChannel(MonitorChain::Channel channel);
    int64_t soloMask() const { return soloMask_; }
    // Stores only; the next push hands it on.
    void setSoloMask(int64_t mask);
    const std::vector<float>& spectrum() const { return spectrum_; }
    const std::vector<float>& hold() const { return hold_; }
    float meterLeft() const { return meterLeft_; }
    float meterRight() const { return meterRight_; }
    float maxLeft() const { return maxLeft_; }
    float maxRight() const { return maxRight_; }
    const std::vector<float>& rawSpectrum() const { return rawSpectrum_; }
    float rawPeak() const { return rawPeak_; }

    void start();
    void stop();
    bool isRunning() const { return timer_.has_value(); }

    // Held weakly; a unit registered again moves to the end.
    void registerUnit(const std::shared_ptr<MonitorAudioUnit>& unit);
    void apply();
    std::size_t unitCount() const { return units_.size(); }

    void toggleBand(int64_t index, bool alone);
    void resetToStereo();
    bool isAltered() const { return channel_ != MonitorChain::Channel::stereo || soloMask_ != 0; }
    std::string statusText() const;
    std::vector<int> soloedBands() const;
    void noteMaxima(float left, float right);
    // Sets both meters, as a check that moves them by hand does.
    void setMeters(float left, float right);
    void resetMaxima();
    void showFixture(const std::vector<float>& spectrum, MonitorChain::Channel channel, int64_t mask, float left,
                     float right);

    void tick();

    static std::string_view shortLabel(MonitorChain::Channel channel);

private:
    template <class T>
    void publish(T& field, T value) {
        for (const auto& observer : observers_) observer();
        field = std::move(value);
    }
    void scheduleTick();

    MonitorChain::Channel channel_ = MonitorChain::Channel::stereo;
    int64_t soloMask_ = 0;
    std::vector<float> spectrum_;
    std::vector<float> hold_;
    float meterLeft_ = -90;
    float meterRight_ = -90;
    float maxLeft_ = -90;
    float maxRight_ = -90;
    std::vector<float> rawSpectrum_;
    float rawPeak_ = -120;
    std::vector<std::weak_ptr<MonitorAudioUnit>> units_;
    std::optional<MainScheduler::JobId> timer_;
    std::map<std::weak_ptr<MonitorChain>, int64_t, std::owner_less<>> lastWrite_;
    std::vector<std::function<void()>> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrel::app
