#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorModel.h"

#include "QVXCore/Monitor/MonitorSpectrum.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace {

float decibels(float peak) { return static_cast<float>(20 * std::log10(std::max(0.000001, static_cast<double>(peak)))); }

constexpr int64_t everyBand = (int64_t{1} << MonitorChain::bands.size()) - 1;

}  // namespace

MonitorModel& MonitorModel::shared() {
    static MonitorModel* instance = new MonitorModel();
    return *instance;
}

MonitorModel::~MonitorModel() { stop(); }

void MonitorModel::addObserver(std::function<void()> willChange) { observers_.push_back(std::move(willChange)); }

void MonitorModel::setChannel(MonitorChain::Channel channel) {
    publish(channel_, channel);
    apply();
}

void MonitorModel::setSoloMask(int64_t mask) { publish(soloMask_, mask); }

void MonitorModel::start() {
    if (timer_ || RunConditions::isRenderRun()) return;
    scheduleTick();
}

void MonitorModel::scheduleTick() {
    std::weak_ptr<bool> alive = alive_;
    timer_ = MainScheduler::after(platform::Seconds(refreshInterval), [this, alive] {
        if (alive.expired()) return;
        scheduleTick();
        MainQueue::post([this, alive] {
            if (!alive.expired()) tick();
        });
    });
}

void MonitorModel::stop() {
    if (timer_) MainScheduler::cancel(*timer_);
    timer_.reset();
}

void MonitorModel::registerUnit(const std::shared_ptr<MonitorAudioUnit>& unit) {
    if (!unit) return;
    std::erase_if(units_, [&](const auto& box) {
        const auto held = box.lock();
        return !held || held == unit;
    });
    units_.push_back(unit);
    unit->setChannel(channel_);
    unit->setSoloMask(soloMask_);
}

void MonitorModel::apply() {
    std::erase_if(units_, [](const auto& box) { return box.expired(); });
    for (const auto& box : units_) {
        if (const auto unit = box.lock()) {
            unit->setChannel(channel_);
            unit->setSoloMask(soloMask_);
        }
    }
}

void MonitorModel::toggleBand(int64_t index, bool alone) {
    const int64_t bit = index >= 0 && index <= 62 ? int64_t{1} << index
                        : index == 63            ? INT64_MIN
                                                 : 0;
    int64_t mask = alone ? (soloMask_ == bit ? 0 : bit) : soloMask_ ^ bit;
    if (mask == everyBand) mask = 0;
    publish(soloMask_, mask);
    apply();
}

void MonitorModel::resetToStereo() {
    publish(soloMask_, int64_t{0});
    publish(channel_, MonitorChain::Channel::stereo);
    apply();
}

std::vector<int> MonitorModel::soloedBands() const {
    std::vector<int> bands;
    for (int i = 0; i < static_cast<int>(MonitorChain::bands.size()); ++i)
        if ((soloMask_ >> i) & 1) bands.push_back(i);
    return bands;
}

std::string_view MonitorModel::shortLabel(MonitorChain::Channel channel) {
    using C = MonitorChain::Channel;
    switch (channel) {
    case C::stereo: return "stereo";
    case C::left: return "L";
    case C::right: return "R";
    case C::mid: return "mid";
    case C::side: return "side";
    case C::swap: return "L ⇄ R";
    }
    return "stereo";
}

std::string MonitorModel::statusText() const {
    std::vector<std::string> parts;
    if (channel_ != MonitorChain::Channel::stereo) parts.emplace_back(shortLabel(channel_));
    if (const auto bands = soloedBands(); !bands.empty()) {
        std::string names;
        for (std::size_t i = 0; i < bands.size(); ++i) {
            if (i > 0) names += " + ";
            names += MonitorChain::bands[static_cast<std::size_t>(bands[i])].name;
        }
        parts.push_back(std::move(names));
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += "  ·  ";
        text += parts[i];
    }
    return text;
}

void MonitorModel::noteMaxima(float left, float right) {
    if (left > maxLeft_) publish(maxLeft_, left);
    if (right > maxRight_) publish(maxRight_, right);
}

void MonitorModel::resetMaxima() {
    publish(maxLeft_, -90.0f);
    publish(maxRight_, -90.0f);
}

void MonitorModel::setMeters(float left, float right) {
    publish(meterLeft_, left);
    publish(meterRight_, right);
}

void MonitorModel::showFixture(const std::vector<float>& spectrum, MonitorChain::Channel channel, int64_t mask,
                               float left, float right) {
    publish(spectrum_, spectrum);
    publish(meterLeft_, left);
    publish(meterRight_, right);
    noteMaxima(left, right);
    std::vector<float> hold(spectrum.size());
    for (std::size_t i = 0; i < spectrum.size(); ++i)
        hold[i] = static_cast<float>(spectrum[i] + 2.5 + 2 * std::fabs(std::sin(0.7 * static_cast<double>(i))));
    publish(hold_, std::move(hold));
    setChannel(channel);
    publish(soloMask_, mask);
}

void MonitorModel::tick() {
    std::shared_ptr<MonitorChain> chosen;
    std::erase_if(lastWrite_, [](const auto& entry) { return entry.first.expired(); });
    for (const auto& box : units_) {
        const auto unit = box.lock();
        if (!unit) continue;
        const auto chain = unit->chain();
        if (!chain) continue;
        const int64_t write = chain->scopeWrite();
        const auto seen = lastWrite_.find(chain);
        if (seen == lastWrite_.end() || seen->second != write) chosen = chain;
        lastWrite_[chain] = write;
    }

    if (chosen) {
        const std::vector<float> samples = chosen->scopeInOrder();
        auto raw = MonitorSpectrum::levels(samples, spectrumColumns, chosen->sampleRate());
        const float peakLeft = chosen->peakLeft();
        const float peakRight = chosen->peakRight();
        rawSpectrum_ = raw;
        rawPeak_ = decibels(std::max(peakLeft, peakRight));

        auto fall = [&](const std::vector<float>& previous, float by) {
            if (previous.size() != raw.size()) return raw;
            std::vector<float> next(raw.size());
            for (std::size_t i = 0; i < raw.size(); ++i) next[i] = std::max(raw[i], previous[i] - by);
            return next;
        };
        publish(spectrum_, fall(spectrum_, 1.5f));
        publish(hold_, fall(hold_, 0.25f));
        const float dbL = decibels(peakLeft);
        const float dbR = decibels(peakRight);
        publish(meterLeft_, std::max(dbL, meterLeft_ - 1.5f));
        publish(meterRight_, std::max(dbR, meterRight_ - 1.5f));
        noteMaxima(dbL, dbR);
        return;
    }

    rawSpectrum_.clear();
    rawPeak_ = -120;
    auto sink = [](std::vector<float> values, float by) {
        for (float& v : values) v = std::max(-120.0f, v - by);
        return values;
    };
    if (!spectrum_.empty()) publish(spectrum_, sink(spectrum_, 2.5f));
    if (!hold_.empty()) publish(hold_, sink(hold_, 0.25f));
    publish(meterLeft_, std::max(-90.0f, meterLeft_ - 2.5f));
    publish(meterRight_, std::max(-90.0f, meterRight_ - 2.5f));
}

}  // namespace tavrel::app
