#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/FrameRing.h"
#include "Platform/System/Clock.h"
#include "Platform/System/ServiceSlot.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

namespace tavrel::platform {

// ---- Manual ----

struct ManualAudioOutput::Shared {
    std::mutex mutex;
    std::string failure;
    double latency = 0;
    uint64_t nextId = 1;
    struct Running {
        AudioEngine* engine;
        ConfigurationChange changed;
    };
    std::map<uint64_t, Running> running;
};

class ManualAudioOutput::Session final : public AudioOutputSession {
public:
    Session(std::shared_ptr<Shared> shared, uint64_t id) : shared_(std::move(shared)), id_(id) {}
    ~Session() override { stop(); }
    void stop() override {
        std::lock_guard lock(shared_->mutex);
        shared_->running.erase(id_);
    }
    double latency() const override {
        std::lock_guard lock(shared_->mutex);
        return shared_->latency;
    }

private:
    std::shared_ptr<Shared> shared_;
    uint64_t id_;
};

ManualAudioOutput::ManualAudioOutput() : shared_(std::make_shared<Shared>()) {}

void ManualAudioOutput::setFailure(std::string failure) {
    std::lock_guard lock(shared_->mutex);
    shared_->failure = std::move(failure);
}

void ManualAudioOutput::setLatency(double seconds) {
    std::lock_guard lock(shared_->mutex);
    shared_->latency = seconds;
}

std::size_t ManualAudioOutput::running() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->running.size();
}

void ManualAudioOutput::render(int64_t frames) {
    std::lock_guard lock(shared_->mutex);
    for (auto& [id, session] : shared_->running) {
        AudioEngine& engine = *session.engine;
        if (!engine.isPrepared()) continue;
        // Device-sized blocks, as a sound server asks for them.
        auto scratch = AudioBuffer::make(engine.channels(), blockFrames);
        if (!scratch) continue;
        for (int64_t done = 0; done < frames; done += blockFrames)
            OfflineSink(engine).render(*scratch, std::min(blockFrames, frames - done));
    }
}

void ManualAudioOutput::changeConfiguration() {
    std::vector<ConfigurationChange> told;
    {
        std::lock_guard lock(shared_->mutex);
        for (auto& [id, session] : shared_->running) told.push_back(session.changed);
        shared_->running.clear();
    }
    for (auto& changed : told)
        if (changed) changed();
}

AudioOutput::Started ManualAudioOutput::start(AudioEngine& engine, ConfigurationChange changed) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->failure.empty()) return std::unexpected(shared_->failure);
    if (!engine.isPrepared()) return std::unexpected(std::string("The audio engine is not prepared."));
    const uint64_t id = shared_->nextId++;
    shared_->running[id] = {&engine, std::move(changed)};
    return std::make_unique<Session>(shared_, id);
}

// ---- The sound server ----

namespace {

class PulseSession final : public AudioOutputSession {
public:
    PulseSession(AudioEngine& engine, AudioOutput::ConfigurationChange changed, const PulseAudioOutput::Options& options)
        : serverFrames_(std::max<int64_t>(options.serverFrames, 2 * options.blockFrames)),
          engine_(engine),
          clock_(clock()),
          changed_(std::move(changed)),
          block_(std::clamp(options.blockFrames, 16, std::min(engine.maximumFrames(), audioMaximumFrames))),
          ring_(engine.channels(), std::max<int64_t>(options.ringFrames, 2 * block_)),
          planar_(static_cast<std::size_t>(block_ * engine.channels()), 0.0f),
          wake_(eventfd(0, EFD_CLOEXEC)),
          loop_(pa_threaded_mainloop_new()) {
        for (int c = 0; c < engine.channels(); ++c) channels_[c] = planar_.data() + c * block_;
    }
    ~PulseSession() override {
        stop();
        if (wake_ >= 0) close(wake_);
    }

    double latency() const override { return latency_.load(std::memory_order_relaxed); }

    void stop() override {
        if (loop_) {
            pa_threaded_mainloop_lock(loop_);
            if (stream_) {
                pa_stream_set_write_callback(stream_, nullptr, nullptr);
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_set_moved_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
                stream_ = nullptr;
            }
            if (context_) {
                pa_context_set_subscribe_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
                context_ = nullptr;
            }
            pa_threaded_mainloop_unlock(loop_);
            pa_threaded_mainloop_stop(loop_);
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
        stopRenderer();
    }

    std::expected<void, std::string> begin(const PulseAudioOutput::Options& options) {
        if (!loop_ || wake_ < 0) return std::unexpected(std::string("The sound server cannot be reached."));
        deadline_ = clock_.deadlineAfter(Seconds(std::max(options.wait, 0.0)));
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tavrel");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Tavrel", properties);
        pa_proplist_free(properties);
        if (!context_ || pa_threaded_mainloop_start(loop_) < 0)
            return std::unexpected(std::string("The sound server cannot be reached."));
        lock();
        const bool connecting = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        unlock();
        if (!connecting || !until([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                                  [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }))
            return std::unexpected(std::string("The sound server cannot be reached."));

        // The render thread fills the ring before the server first asks.
        running_.store(true, std::memory_order_release);
        renderer_ = std::thread([this] { renderLoop(); });

        lock();
        spec_ = {PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(engine_.sampleRate()), static_cast<uint8_t>(engine_.channels())};
        stream_ = pa_stream_new(context_, "Tavrel", &spec_, nullptr);
        bool started = stream_ != nullptr;
        if (started) {
            pa_stream_set_write_callback(stream_, onWrite, this);
            pa_stream_set_state_callback(stream_, onState, this);
            pa_stream_set_moved_callback(stream_, onMoved, this);
            pa_buffer_attr attributes{};
            attributes.maxlength = static_cast<uint32_t>(-1);
            attributes.tlength = static_cast<uint32_t>(pa_frame_size(&spec_) * static_cast<std::size_t>(serverFrames_));
            attributes.prebuf = static_cast<uint32_t>(-1);
            attributes.minreq = static_cast<uint32_t>(pa_frame_size(&spec_) * static_cast<std::size_t>(block_));
            attributes.fragsize = static_cast<uint32_t>(-1);
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                              PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
            started = pa_stream_connect_playback(stream_, options.device.empty() ? nullptr : options.device.c_str(),
                                                 &attributes, flags, nullptr, nullptr) == 0;
        }
        unlock();
        if (!started || !until([&] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                               [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)); }))
            return std::unexpected(std::string("The sound server did not accept the output stream."));

        // Watch the sink: gone or of another format is a configuration change.
        lock();
        sink_ = pa_stream_get_device_index(stream_);
        pa_context_set_subscribe_callback(context_, onEvent, this);
        if (pa_operation* o = pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
            pa_operation_unref(o);
        unlock();
        return {};
    }

private:
    void lock() { pa_threaded_mainloop_lock(loop_); }
    void unlock() { pa_threaded_mainloop_unlock(loop_); }

    template <class Done, class Failed>
    bool until(Done done, Failed failed) {
        for (int turn = 0; turn < 4000; ++turn) {
            lock();
            const bool isDone = done();
            const bool hasFailed = failed();
            unlock();
            if (isDone) return true;
            if (hasFailed || clock_.monotonicNow() >= deadline_) return false;
            clock_.sleep(Seconds(0.002));
        }
        return false;
    }

    void stopRenderer() {
        running_.store(false, std::memory_order_release);
        signal();
        if (renderer_.joinable()) renderer_.join();
    }

    void signal() {
        if (wake_ < 0) return;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    }

    // The render thread: renders a block whenever the ring has room for one,
    // otherwise sleeps until the server has taken some. No lock, no allocation.
    void renderLoop() {
        sched_param parameter{};
        parameter.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO));
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);  // refused without the right; then plain
        while (running_.load(std::memory_order_acquire)) {
            if (ring_.space() >= block_) {
                const double ahead = static_cast<double>(ring_.available()) / engine_.sampleRate() +
                                     latency_.load(std::memory_order_relaxed);
                const MonoTime host = clock_.monotonicNow() +
                                      std::chrono::duration_cast<MonoTime::duration>(Seconds(ahead));
                if (engine_.render(block_, channels_, host) != audioNoError)
                    std::fill(planar_.begin(), planar_.end(), 0.0f);
                ring_.write(channels_, block_);
                continue;
            }
            uint64_t count = 0;
            [[maybe_unused]] const auto got = read(wake_, &count, sizeof count);
        }
    }

    static void onWrite(pa_stream* stream, size_t bytes, void* userdata) {
        auto& self = *static_cast<PulseSession*>(userdata);
        const std::size_t frameBytes = pa_frame_size(&self.spec_);
        while (bytes >= frameBytes) {
            void* data = nullptr;
            std::size_t room = bytes;
            if (pa_stream_begin_write(stream, &data, &room) < 0 || !data || room < frameBytes) return;
            const auto frames = static_cast<int64_t>(std::min(room, bytes) / frameBytes);
            auto* samples = static_cast<float*>(data);
            const int64_t got = self.ring_.read(samples, frames);
            if (got < frames) {
                // The renderer fell behind: silence rather than waiting.
                std::memset(samples + got * self.ring_.channels(), 0,
                            static_cast<std::size_t>(frames - got) * frameBytes);
                if (self.primed_) self.underruns_.fetch_add(1, std::memory_order_relaxed);
            }
            if (got > 0) self.primed_ = true;
            pa_stream_write(stream, data, static_cast<std::size_t>(frames) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            bytes -= static_cast<std::size_t>(frames) * frameBytes;
            self.signal();
        }
        pa_usec_t usec = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream, &usec, &negative) == 0)
            self.latency_.store(negative ? 0.0 : static_cast<double>(usec) / 1e6, std::memory_order_relaxed);
    }

    void tellChanged() {
        if (told_.exchange(true)) return;
        if (changed_) changed_();
    }

    static void onState(pa_stream* stream, void* userdata) {
        auto& self = *static_cast<PulseSession*>(userdata);
        const auto state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) self.tellChanged();
    }
    static void onMoved(pa_stream*, void* userdata) { static_cast<PulseSession*>(userdata)->tellChanged(); }
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* userdata) {
        auto& self = *static_cast<PulseSession*>(userdata);
        if (index != self.sink_) return;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) self.tellChanged();
        else if (kind == PA_SUBSCRIPTION_EVENT_CHANGE) {
            if (pa_operation* o = pa_context_get_sink_info_by_index(context, index, onSink, userdata)) pa_operation_unref(o);
        }
    }
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto& self = *static_cast<PulseSession*>(userdata);
        if (eol != 0 || !info) return;
        if (!self.sinkSpec_) self.sinkSpec_ = info->sample_spec;
        else if (!pa_sample_spec_equal(&*self.sinkSpec_, &info->sample_spec)) self.tellChanged();
    }

    int64_t serverFrames_;
    AudioEngine& engine_;
    Clock& clock_;
    AudioOutput::ConfigurationChange changed_;
    int block_;
    FrameRing ring_;
    std::vector<float> planar_;
    float* channels_[AudioEngine::maximumChannels]{};
    int wake_ = -1;
    std::atomic<bool> running_{false};
    std::atomic<bool> told_{false};
    std::atomic<double> latency_{0};
    std::atomic<int64_t> underruns_{0};
    bool primed_ = false;  // the server thread's
    std::thread renderer_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_sample_spec spec_{};
    std::optional<pa_sample_spec> sinkSpec_;
    uint32_t sink_ = PA_INVALID_INDEX;
    MonoTime deadline_{};
};

ServiceSlot<AudioOutput>& slot() {
    static ServiceSlot<AudioOutput> instance([] { return std::make_shared<PulseAudioOutput>(); });
    return instance;
}

}  // namespace

AudioOutput::Started PulseAudioOutput::start(AudioEngine& engine, ConfigurationChange changed) {
    if (!engine.isPrepared()) return std::unexpected(std::string("The audio engine is not prepared."));
    auto session = std::make_unique<PulseSession>(engine, std::move(changed), options_);
    if (auto begun = session->begin(options_); !begun) return std::unexpected(begun.error());
    return session;
}

AudioOutput& audioOutput() { return slot().get(); }
void setAudioOutput(std::shared_ptr<AudioOutput> replacement) { slot().set(std::move(replacement)); }
void resetAudioOutput() { slot().reset(); }

}  // namespace tavrel::platform
