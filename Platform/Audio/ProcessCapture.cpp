#include "Platform/Audio/ProcessCapture.h"

#include "Platform/System/Clock.h"
#include "Platform/System/ServiceSlot.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>

namespace tavrel::platform {

// ---- Scripted ----

struct ScriptedProcessCapture::Shared {
    std::mutex mutex;
    double rate = 48000;
    bool failing = false;
    Handler handler;
    std::vector<AudioProcess> processes;
};

class ScriptedProcessCapture::ScriptedSession final : public Session {
public:
    ScriptedSession(std::shared_ptr<Shared> shared, double rate) : shared_(std::move(shared)), rate_(rate) {}
    ~ScriptedSession() override { stop(); }
    double sampleRate() const override { return rate_; }
    void stop() override {
        std::lock_guard lock(shared_->mutex);
        shared_->handler = nullptr;
    }

private:
    std::shared_ptr<Shared> shared_;
    double rate_;
};

ScriptedProcessCapture::ScriptedProcessCapture() : shared_(std::make_shared<Shared>()) {}

void ScriptedProcessCapture::setSampleRate(double rate) {
    std::lock_guard lock(shared_->mutex);
    shared_->rate = rate;
}

void ScriptedProcessCapture::setFailing(bool failing) {
    std::lock_guard lock(shared_->mutex);
    shared_->failing = failing;
}

std::vector<AudioProcess> ScriptedProcessCapture::startedWith() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->processes;
}

bool ScriptedProcessCapture::deliver(const std::vector<float>& interleaved, int channels) {
    Handler handler;
    {
        std::lock_guard lock(shared_->mutex);
        handler = shared_->handler;
    }
    if (!handler) return false;
    const int ch = std::max(channels, 1);
    handler(interleaved.data(), channels, static_cast<int64_t>(interleaved.size()) / ch);
    return true;
}

std::unique_ptr<ProcessCapture::Session> ScriptedProcessCapture::start(const std::vector<AudioProcess>& processes,
                                                                        Handler handler) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->failing || processes.empty() || !(shared_->rate > 0)) return nullptr;
    shared_->handler = std::move(handler);
    shared_->processes = processes;
    return std::make_unique<ScriptedSession>(shared_, shared_->rate);
}

// ---- The sound server ----

namespace {

struct Playback {
    uint32_t index = 0;
    uint32_t sink = 0;
    uint32_t client = 0;
    bool corked = false;
};

struct Found {
    std::map<uint32_t, int32_t> pidOfClient;
    std::vector<Playback> playbacks;
    int pending = 2;
    bool failed = false;
    // The chosen sink's monitor.
    std::optional<std::string> monitorSource;
    uint32_t rate = 0;
    bool sinkDone = false;
};

int32_t pidOf(const char* text) {
    if (!text) return 0;
    int32_t pid = 0;
    const char* end = text + std::char_traits<char>::length(text);
    const auto [stop, error] = std::from_chars(text, end, pid);
    return error == std::errc() && stop == end ? pid : 0;
}

class PulseSession final : public ProcessCapture::Session {
public:
    PulseSession() : loop_(pa_threaded_mainloop_new()) {}
    ~PulseSession() override { stop(); }

    double sampleRate() const override { return rate_; }

    void stop() override {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    bool begin(const std::vector<AudioProcess>& processes, ProcessCapture::Handler handler, double wait) {
        if (!loop_) return false;
        handler_ = std::move(handler);
        deadline_ = clock().deadlineAfter(Seconds(wait > 0 ? wait : 0.0));
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tavrel");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Tavrel", properties);
        pa_proplist_free(properties);
        if (!context_ || pa_threaded_mainloop_start(loop_) < 0) return false;
        lock();
        const bool connected = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        unlock();
        if (!connected || !until([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                                 [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }))
            return false;

        Found found;
        lock();
        pa_operation* clients = pa_context_get_client_info_list(context_, onClient, &found);
        pa_operation* inputs = pa_context_get_sink_input_info_list(context_, onPlayback, &found);
        unlock();
        const bool listed = clients && inputs && until([&] { return found.pending <= 0; }, [] { return false; });
        release(clients);
        release(inputs);
        if (!listed || found.failed) return false;

        // The first program's first stream, a playing one before a corked one.
        std::optional<Playback> chosen;
        for (const auto& process : processes) {
            for (bool corked : {false, true}) {
                for (const auto& playback : found.playbacks) {
                    const auto pid = found.pidOfClient.find(playback.client);
                    if (chosen || playback.corked != corked || pid == found.pidOfClient.end()) continue;
                    if (process.pid != 0 && pid->second == process.pid) chosen = playback;
                }
            }
        }
        if (!chosen) return false;

        lock();
        pa_operation* sink = pa_context_get_sink_info_by_index(context_, chosen->sink, onSink, &found);
        unlock();
        const bool described = sink && until([&] { return found.sinkDone; }, [] { return false; });
        release(sink);
        if (!described || !found.monitorSource || found.rate == 0) return false;
        rate_ = found.rate;

        lock();
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, found.rate, 2};
        stream_ = pa_stream_new(context_, "Brisolt", &spec, nullptr);
        bool started = stream_ && pa_stream_set_monitor_stream(stream_, chosen->index) == 0;
        if (started) {
            pa_stream_set_read_callback(stream_, onRead, this);
            pa_buffer_attr attributes{};
            attributes.maxlength = static_cast<uint32_t>(-1);
            attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10'000, &spec));
            started = pa_stream_connect_record(stream_, found.monitorSource->c_str(), &attributes,
                                               static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) == 0;
        }
        unlock();
        return started && until([&] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                                [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)); });
    }

private:
    void lock() { pa_threaded_mainloop_lock(loop_); }
    void unlock() { pa_threaded_mainloop_unlock(loop_); }
    static void release(pa_operation* operation) {
        if (operation) pa_operation_unref(operation);
    }

    // Polls under the loop's lock until done, failed or past the deadline.
    template <class Done, class Failed>
    bool until(Done done, Failed failed) {
        for (int turn = 0; turn < 4000; ++turn) {
            lock();
            const bool isDone = done();
            const bool hasFailed = failed();
            unlock();
            if (isDone) return true;
            if (hasFailed || clock().monotonicNow() >= deadline_) return false;
            clock().sleep(Seconds(0.002));
        }
        return false;
    }

    static void onClient(pa_context*, const pa_client_info* info, int eol, void* userdata) {
        auto& found = *static_cast<Found*>(userdata);
        if (eol != 0) {
            if (eol < 0) found.failed = true;
            --found.pending;
            return;
        }
        if (info) found.pidOfClient[info->index] = pidOf(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID));
    }
    static void onPlayback(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
        auto& found = *static_cast<Found*>(userdata);
        if (eol != 0) {
            if (eol < 0) found.failed = true;
            --found.pending;
            return;
        }
        if (info && info->client != PA_INVALID_INDEX)
            found.playbacks.push_back({info->index, info->sink, info->client, info->corked != 0});
    }
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto& found = *static_cast<Found*>(userdata);
        if (eol != 0) {
            found.sinkDone = true;
            return;
        }
        if (info && info->monitor_source_name) {
            found.monitorSource = info->monitor_source_name;
            found.rate = info->sample_spec.rate;
        }
    }
    static void onRead(pa_stream* stream, size_t, void* userdata) {
        auto& session = *static_cast<PulseSession*>(userdata);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
            // A hole has no data: nothing was played there.
            if (data) session.handler_(static_cast<const float*>(data), 2, static_cast<int64_t>(bytes / 8));
            pa_stream_drop(stream);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    ProcessCapture::Handler handler_;
    double rate_ = 0;
    MonoTime deadline_{};
};

ServiceSlot<ProcessCapture>& slot() {
    static ServiceSlot<ProcessCapture> instance([] { return std::make_shared<PulseProcessCapture>(); });
    return instance;
}

}  // namespace

std::unique_ptr<ProcessCapture::Session> PulseProcessCapture::start(const std::vector<AudioProcess>& processes,
                                                                     Handler handler) {
    if (processes.empty() || !handler) return nullptr;
    auto session = std::make_unique<PulseSession>();
    if (!session->begin(processes, std::move(handler), wait_)) return nullptr;
    return session;
}

ProcessCapture& processCapture() { return slot().get(); }
void setProcessCapture(std::shared_ptr<ProcessCapture> replacement) { slot().set(std::move(replacement)); }
void resetProcessCapture() { slot().reset(); }

}  // namespace tavrel::platform
