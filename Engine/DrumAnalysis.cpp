#include "Engine/DrumAnalysis.h"

#include "Engine/Runtime.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace v2m {

using namespace drumSpectrum;

namespace {

struct Band {
    double low, high;
};

const std::map<std::string, Band>& loudnessBands() {
    static const std::map<std::string, Band> bands{
        {"kick", {30, 120}},      {"snare", {150, 1500}},  {"tom", {60, 500}},  {"hihat", {6000, 16000}},
        {"cymbal", {4000, 16000}}, {"clap", {600, 6000}}, {"rim", {300, 4000}},
    };
    return bands;
}

std::string familyOf(const std::string& name) {
    if (name.starts_with("hihat")) return "hihat";
    if (name.starts_with("tom")) return "tom";
    if (name == "crash" || name == "ride" || name.starts_with("cymbal")) return "cymbal";
    return name;
}

std::optional<std::size_t> indexOf(const std::vector<std::string>& classes, const std::string& name) {
    const auto at = std::find(classes.begin(), classes.end(), name);
    if (at == classes.end()) return std::nullopt;
    return static_cast<std::size_t>(at - classes.begin());
}

struct Pair {
    int32_t frame;
    std::size_t cls;
};

// Gathers the pairs of some classes, empties their lists, and groups pairs
// that lie within 2 frames of their group's first.
std::vector<std::vector<Pair>> groupPairs(const std::vector<std::size_t>& members,
                                          const std::vector<std::string>& classes, PeakLists& peaks) {
    std::vector<Pair> pairs;
    for (const std::size_t c : members) {
        for (const int32_t frame : peaks[c]) pairs.push_back({frame, c});
        peaks[c].clear();
    }
    std::sort(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        return classes[a.cls] < classes[b.cls];
    });
    std::vector<std::vector<Pair>> groups;
    for (std::size_t i = 0; i < pairs.size();) {
        std::vector<Pair> group{pairs[i]};
        std::size_t j = i + 1;
        for (; j < pairs.size() && pairs[j].frame <= pairs[i].frame + 2; ++j) group.push_back(pairs[j]);
        groups.push_back(std::move(group));
        i = j;
    }
    return groups;
}

class Profile {
public:
    Profile() : on_(std::getenv("V2M_PROFILE") != nullptr), last_(std::chrono::steady_clock::now()) {}
    void line(const char* stage) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        std::fprintf(stderr, "  %-12s %8.1f ms\n", stage, ms);
        last_ = now;
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

int64_t drumFrameCount(std::size_t count) { return static_cast<int64_t>(count / hop) + 1; }

std::vector<double> drumSpectrogram(const Filterbank& bank, const float* samples, std::size_t count) {
    const int64_t frames = drumFrameCount(count);
    const int64_t n = static_cast<int64_t>(count);
    std::vector<float> window(fftSize);
    for (int i = 0; i < fftSize; ++i)
        window[i] = static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * (2.0 * i - (fftSize - 1)) / (fftSize - 1)));
    std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, decltype(&kiss_fftr_free)> fft(
        kiss_fftr_alloc(fftSize, 0, nullptr, nullptr), &kiss_fftr_free);
    std::vector<float> frame(fftSize);
    std::vector<kiss_fft_cpx> spectrum(fftSize / 2 + 1);
    std::vector<double> magnitude(bins);
    // Each band's weights are zero outside its triangle, so only that span is summed.
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (int32_t b = 0; b < bank.bandCount; ++b) {
        const double* row = bank.weights.data() + static_cast<std::size_t>(b) * bins;
        int32_t first = 0, last = bins;
        while (first < bins && row[first] == 0.0) ++first;
        while (last > first && row[last - 1] == 0.0) --last;
        spans.emplace_back(first, last);
    }
    std::vector<double> out(static_cast<std::size_t>(frames * bank.bandCount));
    for (int64_t f = 0; f < frames; ++f) {
        for (int64_t i = 0; i < fftSize; ++i) {
            const int64_t at = f * hop - fftSize / 2 + i;
            frame[i] = at >= 0 && at < n ? samples[at] * window[i] : 0.0f;
        }
        kiss_fftr(fft.get(), frame.data(), spectrum.data());
        for (int k = 0; k < bins; ++k) magnitude[k] = std::hypot(double(spectrum[k].r), double(spectrum[k].i));
        for (int32_t b = 0; b < bank.bandCount; ++b) {
            const double* row = bank.weights.data() + static_cast<std::size_t>(b) * bins;
            double sum = 0.0;
            for (int32_t k = spans[b].first; k < spans[b].second; ++k) sum += magnitude[k] * row[k];
            out[static_cast<std::size_t>(f * bank.bandCount + b)] = sum;
        }
    }
    return out;
}

PeakLists drumPeaks(const DrumSettings& settings, const std::vector<float>& y, int64_t frames) {
    const std::size_t classes = settings.classes.size();
    PeakLists peaks(classes);
    auto at = [&](int64_t t, std::size_t c) { return y[static_cast<std::size_t>(t) * classes + c]; };
    for (std::size_t c = 0; c < classes; ++c) {
        auto a = [&](int64_t t) -> double {
            if (t < 0 || t >= frames) return 0.0;
            const double v = at(t, c);
            return v >= settings.thresholds[c] ? v : 0.0;
        };
        for (int64_t t = 0; t < frames; ++t) {
            const double v = a(t);
            if (!(v > 0 && v >= a(t - 2) && v >= a(t - 1) && v >= a(t + 1))) continue;
            if (peaks[c].empty() || t >= peaks[c].back() + 3) peaks[c].push_back(static_cast<int32_t>(t));
        }
    }
    const std::vector<std::vector<std::string>> families{
        {"hihat_closed", "hihat_pedal", "hihat_open"}, {"tom_high", "tom_mid", "tom_low"}, {"crash", "ride"}};
    for (const auto& family : families) {
        std::vector<std::size_t> members;
        for (const auto& name : family)
            if (const auto c = indexOf(settings.classes, name)) members.push_back(*c);
        if (members.empty()) continue;
        for (const auto& group : groupPairs(members, settings.classes, peaks)) {
            const Pair* best = &group.front();
            for (const Pair& p : group)
                if (at(p.frame, p.cls) > at(best->frame, best->cls)) best = &p;
            peaks[best->cls].push_back(best->frame);
        }
        for (const std::size_t c : members) std::sort(peaks[c].begin(), peaks[c].end());
    }
    const auto snare = indexOf(settings.classes, "snare");
    const auto clap = indexOf(settings.classes, "clap");
    if (settings.snareClapBoth >= 0 && snare && clap) {
        for (const auto& group : groupPairs({*snare, *clap}, settings.classes, peaks)) {
            const Pair* strongest[2] = {nullptr, nullptr};
            for (const Pair& p : group) {
                const Pair*& best = strongest[p.cls == *snare ? 0 : 1];
                if (best == nullptr || at(p.frame, p.cls) > at(best->frame, best->cls)) best = &p;
            }
            if (strongest[0] != nullptr) peaks[*snare].push_back(strongest[0]->frame);
            if (strongest[1] != nullptr &&
                (strongest[0] == nullptr ||
                 std::min(at(strongest[0]->frame, *snare), at(strongest[1]->frame, *clap)) >= settings.snareClapBoth))
                peaks[*clap].push_back(strongest[1]->frame);
        }
        std::sort(peaks[*snare].begin(), peaks[*snare].end());
        std::sort(peaks[*clap].begin(), peaks[*clap].end());
    }
    return peaks;
}

double percentile95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = static_cast<int64_t>(v.size());
    const double q = 0.95 * static_cast<double>(n) + (1.0 - 0.95) - 1.0;
    const int64_t lo = std::clamp<int64_t>(static_cast<int64_t>(std::floor(q)), 0, n - 1);
    const int64_t hi = std::clamp<int64_t>(static_cast<int64_t>(std::floor(q)) + 1, 0, n - 1);
    const double r = q - std::floor(q);
    if (r >= 0.5) return v[hi] - (v[hi] - v[lo]) * (1.0 - r);
    return v[lo] + (v[hi] - v[lo]) * r;
}

std::vector<DrumEvent> drumEvents(const DrumSettings& settings, const Filterbank& bank,
                                  const std::vector<double>& bands, const std::vector<float>& y, int64_t frames,
                                  const PeakLists& peaks, bool gate) {
    const std::size_t classes = settings.classes.size();
    struct Hit {
        double time, level;
    };
    std::vector<std::vector<Hit>> hits(classes);
    std::map<std::string, std::vector<double>> curves;
    for (std::size_t c = 0; c < classes; ++c) {
        for (const int32_t p : peaks[c]) {
            double t = p;
            if (p > 0 && p < frames - 1) {
                const float y0 = y[(p - 1) * classes + c], y1 = y[p * classes + c], y2 = y[(p + 1) * classes + c];
                const float d = y0 - 2.0f * y1 + y2;
                if (d < 0) t = p + 0.5f * (y0 - y2) / d;
            }
            hits[c].push_back({t / 100.0, 0.0});
        }
        if (hits[c].empty()) continue;
        const std::string family = familyOf(settings.classes[c]);
        auto curve = curves.find(family);
        if (curve == curves.end()) {
            const auto band = loudnessBands().find(family);
            if (band == loudnessBands().end())
                throw std::runtime_error("the class \"" + settings.classes[c] + "\" of " + settings.path +
                                         " has no loudness band");
            std::size_t first = 0, count = 0;
            for (std::size_t b = 0; b < bank.centres.size(); ++b)
                if (bank.centres[b] >= band->second.low && bank.centres[b] < band->second.high) {
                    if (count == 0) first = b;
                    ++count;
                }
            std::vector<double> e(static_cast<std::size_t>(frames), 0.0);
            for (int64_t f = 0; f < frames && count > 0; ++f)
                e[f] = pairwiseSum(bands.data() + f * bank.bandCount + first, count);
            curve = curves.emplace(family, std::move(e)).first;
        }
        const std::vector<double>& e = curve->second;
        for (Hit& hit : hits[c]) {
            const auto f = static_cast<int64_t>(std::nearbyint(hit.time * 100.0));
            double peak = 0.0;
            for (int64_t g = std::max<int64_t>(f, 0); g < std::min(f + 4, frames); ++g) peak = std::max(peak, e[g]);
            const double base = f > 1 ? e[f - 2] : 0.0;
            hit.level = 20.0 * std::log10(std::max(1e-6, peak - base));
        }
        if (gate && settings.hasGate && hits[c].size() >= 2) {
            std::vector<double> levels;
            for (const Hit& hit : hits[c]) levels.push_back(hit.level);
            const double reference = percentile95(levels);
            std::erase_if(hits[c], [&](const Hit& hit) { return hit.level - reference < settings.gateDb; });
        }
    }

    auto noteOf = [&](std::size_t c) {
        const auto found = settings.outputGm.find(settings.classes[c]);
        return found != settings.outputGm.end() ? found->second : 0;
    };
    std::vector<int32_t> notes;
    std::map<int32_t, std::vector<DrumEvent>> pools;
    for (std::size_t c = 0; c < classes; ++c) {
        if (hits[c].empty()) continue;
        const int32_t note = noteOf(c);
        if (!pools.contains(note)) notes.push_back(note);
        for (const Hit& hit : hits[c]) pools[note].push_back({hit.time, static_cast<int32_t>(c), 0, hit.level});
    }
    std::vector<DrumEvent> events;
    for (const int32_t note : notes) {
        std::vector<double> levels;
        for (const DrumEvent& e : pools[note]) levels.push_back(e.levelDb);
        const double reference = percentile95(levels);
        for (DrumEvent e : pools[note]) {
            const double v = std::nearbyint(127.0 * std::pow(10.0, (e.levelDb - reference) / 40.0));
            e.velocity = static_cast<int32_t>(std::clamp(v, 1.0, 127.0));
            events.push_back(e);
        }
    }
    std::stable_sort(events.begin(), events.end(), [&](const DrumEvent& a, const DrumEvent& b) {
        if (a.time != b.time) return a.time < b.time;
        return noteOf(a.classIndex) < noteOf(b.classIndex);
    });
    return events;
}

std::pair<double, int32_t> barSnap(double estimate, std::size_t count) {
    const double seconds = static_cast<double>(count) / sampleRate;
    std::pair<double, int32_t> result{estimate, 0};
    double bestError = 1e300;
    for (int32_t k = 1; k <= 256; ++k) {
        const double candidate = 240.0 * k / seconds;
        if (candidate > 210.0) break;
        const double error = std::abs(candidate / estimate - 1.0);
        if (error <= 0.02 && error < bestError) {
            bestError = error;
            result = {candidate, k};
        }
    }
    return result;
}

void drumTempo(DrumAnalysis& analysis, const std::vector<float>& y, int64_t frames, std::size_t count,
               const DrumOptions& options) {
    if (options.tempo > 0) {
        analysis.tempo = options.tempo;
    } else {
        const std::size_t classes = analysis.classes.size();
        const auto t = static_cast<std::size_t>(frames);
        std::vector<double> env(t), row(classes);
        for (std::size_t f = 0; f < t; ++f) {
            for (std::size_t c = 0; c < classes; ++c) row[c] = y[f * classes + c];
            env[f] = pairwiseSum(row.data(), classes);
        }
        const double mean = pairwiseSum(env.data(), t) / static_cast<double>(t);
        for (double& v : env) v -= mean;
        const std::size_t lags = std::min<std::size_t>(t, 402);
        std::vector<double> ac(lags, 0.0);
        for (std::size_t k = 0; k < lags; ++k)
            for (std::size_t i = 0; i + k < t; ++i) ac[k] += env[i] * env[i + k];
        const double divisor = ac[0] + 1e-12;
        for (double& v : ac) v /= divisor;
        const std::pair<double, double> harmonics[] = {{0.25, 0.5}, {0.5, 0.5}, {1, 1}, {2, 1}, {3, 0.5}, {4, 1}};
        double bestScore = -1e300, best = 120.0;
        for (int i = 0; i <= 280; ++i) {
            const double bpm = 60.0 + 0.5 * i;
            double score = 0.0;
            for (const auto& [multiple, weight] : harmonics) {
                const double x = multiple * 6000.0 / bpm;
                const double whole = std::floor(x);
                if (x >= static_cast<double>(t) - 1.0 || whole + 1.0 >= static_cast<double>(lags)) continue;
                const double r = x - whole;
                const auto k = static_cast<std::size_t>(whole);
                score += weight * (ac[k] * (1.0 - r) + ac[k + 1] * r);
            }
            score *= std::exp(-0.5 * std::pow(std::log2(bpm / 120.0), 2));
            if (score > bestScore) {
                bestScore = score;
                best = bpm;
            }
        }
        analysis.tempo = best;
        if (options.snapToBars) std::tie(analysis.tempo, analysis.bars) = barSnap(best, count);
    }
    if (!analysis.events.empty()) {
        const double period = 60.0 / analysis.tempo * 0.25;
        double cs = 0.0, sn = 0.0;
        for (const DrumEvent& e : analysis.events) {
            cs += std::cos(2.0 * std::numbers::pi * e.time / period);
            sn += std::sin(2.0 * std::numbers::pi * e.time / period);
        }
        const double x = std::atan2(sn, cs) / (2.0 * std::numbers::pi);
        analysis.phase = period * (x - std::floor(x));
    }
}

DrumAnalysis analyseDrums(DrumModel& model, const float* samples, std::size_t count, const DrumOptions& options,
                          const Progress& progress, const Cancel& cancel) {
    DrumAnalysis analysis;
    const DrumSettings& settings = model.settings;
    analysis.classes = settings.classes;
    for (const auto& name : settings.classes) {
        const auto found = settings.outputGm.find(name);
        analysis.gmNotes.push_back(found != settings.outputGm.end() ? found->second : 0);
    }
    if (count == 0) return analysis;
    Profile profile;

    const int64_t frames = drumFrameCount(count);
    const std::vector<double> bands = drumSpectrogram(model.filterbank, samples, count);
    profile.line("spectrum");
    if (cancel && cancel()) throw Cancelled();
    if (progress) progress(0.3);

    std::vector<float> logspec(bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i) logspec[i] = static_cast<float>(std::log10(bands[i] + 1.0));
    const std::vector<float> activations = model.run(logspec, frames);
    profile.line("model");
    if (progress) progress(0.8);

    const PeakLists peaks = drumPeaks(settings, activations, frames);
    profile.line("peaks+family");

    analysis.events = drumEvents(settings, model.filterbank, bands, activations, frames, peaks, options.gate);
    profile.line("gate+velocity");

    drumTempo(analysis, activations, frames, count, options);
    profile.line("tempo+phase");
    if (progress) progress(1.0);
    return analysis;
}

std::vector<NoteRecord> drumNotes(const DrumAnalysis& analysis, double hitLength) {
    std::vector<DrumEvent> events = analysis.events;
    std::stable_sort(events.begin(), events.end(), [](const DrumEvent& a, const DrumEvent& b) { return a.time < b.time; });
    std::vector<NoteRecord> records;
    std::map<int32_t, double> lastKept;
    for (const DrumEvent& e : events) {
        const int32_t note = analysis.gmNotes[static_cast<std::size_t>(e.classIndex)];
        if (note <= 0) continue;
        if (const auto last = lastKept.find(note); last != lastKept.end() && e.time - last->second < 0.01) continue;
        lastKept[note] = e.time;
        records.push_back({e.time, e.time + hitLength, static_cast<double>(note), e.velocity});
    }
    std::map<double, double> nextStart;
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        if (const auto next = nextStart.find(r->pitch); next != nextStart.end()) r->end = std::min(r->end, next->second);
        nextStart[r->pitch] = r->start;
    }
    return records;
}

}  // namespace v2m
