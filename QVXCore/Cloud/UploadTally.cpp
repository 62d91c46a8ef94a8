#include "QVXCore/Cloud/UploadTally.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

double secondsBetween(platform::WallTime from, platform::WallTime to) {
    return std::chrono::duration<double>(to - from).count();
}

// Decimals as the file browser shows sizes, trailing zeros dropped.
std::string decimal(double value, int decimals) {
    std::string text = fmt::format("{:.{}f}", value, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

UploadTally::UploadTally(std::int64_t total, int fileCount, platform::WallTime started)
    : total_(std::max<std::int64_t>(total, 0)), started_(started), fileCount_(fileCount), samples_{{started, 0}} {}

void UploadTally::record(std::int64_t sent, platform::WallTime now) {
    sent_ = std::min(total_, std::max(sent, sent_));
    samples_.push_back({now, sent_});
    while (samples_.size() >= 3 && secondsBetween(samples_[1].at, now) >= window) samples_.erase(samples_.begin());
}

std::optional<double> UploadTally::rate(platform::WallTime now) const {
    if (samples_.empty() || secondsBetween(started_, now) < 1) return std::nullopt;
    const double span = secondsBetween(samples_.front().at, now);
    if (!(span > 0)) return std::nullopt;
    return static_cast<double>(sent_ - samples_.front().sent) / span;
}

double UploadTally::fraction() const {
    return total_ > 0 ? static_cast<double>(sent_) / static_cast<double>(total_) : 0;
}

std::optional<double> UploadTally::secondsLeft(platform::WallTime now) const {
    auto perSecond = rate(now);
    if (!perSecond || !(*perSecond > 0)) return std::nullopt;
    return static_cast<double>(total_ - sent_) / *perSecond;
}

std::string UploadTally::bytesText(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    const double magnitude = std::abs(static_cast<double>(bytes));
    if (magnitude < 1000) return std::to_string(bytes) + (magnitude == 1 ? " byte" : " bytes");
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    while (std::abs(value) >= 999.5 && unit < 5) {
        value /= 1000;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    return decimal(value, decimals) + " " + units[unit];
}

std::string UploadTally::timeLeftText(double seconds) {
    if (seconds < 10) return "a few seconds left";
    if (seconds < 60) return fmt::format("{} s left", static_cast<long long>(std::round(seconds / 5) * 5));
    const double minutes = std::round(seconds / 60);
    if (minutes > 59) return fmt::format("about {:.1f} h left", seconds / 3600);
    return fmt::format("about {} min left", static_cast<long long>(minutes));
}

std::string UploadTally::line(platform::WallTime now) const {
    std::string text = bytesText(sent_) + " of " + bytesText(total_);
    if (auto perSecond = rate(now)) {
        text += " \u00b7 " + bytesText(static_cast<std::int64_t>(*perSecond)) + "/s";
        if (*perSecond > 0) text += " \u00b7 " + timeLeftText(static_cast<double>(total_ - sent_) / *perSecond);
    }
    return text;
}

}  // namespace tavrel
