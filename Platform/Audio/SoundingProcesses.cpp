#include "Platform/Audio/SoundingProcesses.h"

#include "Platform/System/Clock.h"
#include "Platform/System/ServiceSlot.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <utility>

namespace tavrel::platform {

void MemorySoundingProcesses::setProcesses(std::optional<std::vector<AudioProcess>> processes) {
    std::lock_guard lock(mutex_);
    processes_ = std::move(processes);
}

std::optional<std::vector<AudioProcess>> MemorySoundingProcesses::processList() {
    std::lock_guard lock(mutex_);
    if (!processes_ || processes_->empty()) return std::nullopt;
    return processes_;
}

namespace {

int32_t pidOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    int32_t pid = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, pid);
    if (error != std::errc() || stop != end || pid <= 0) return 0;
    return pid;
}

std::optional<std::string> property(const pa_proplist* properties, const char* key) {
    if (!properties) return std::nullopt;
    const char* value = pa_proplist_gets(properties, key);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Everything one conversation with the server gathers. Callbacks run on
// the caller's thread inside the loop's dispatch.
struct Gathered {
    std::vector<PulseSoundingProcesses::Client> clients;
    std::vector<PulseSoundingProcesses::Stream> streams;
    int pending = 3;
    bool failed = false;

    void finished(int eol) {
        if (eol < 0) failed = true;
        --pending;
    }
};

std::optional<uint32_t> clientIndex(uint32_t client) {
    if (client == PA_INVALID_INDEX) return std::nullopt;
    return client;
}

void onClient(pa_context*, const pa_client_info* info, int eol, void* userdata) {
    auto& gathered = *static_cast<Gathered*>(userdata);
    if (eol != 0) return gathered.finished(eol);
    if (!info) return;
    gathered.clients.push_back({.index = info->index,
                                .processId = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID),
                                .applicationId = property(info->proplist, PA_PROP_APPLICATION_ID),
                                .binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY)});
}

void onPlayback(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
    auto& gathered = *static_cast<Gathered*>(userdata);
    if (eol != 0) return gathered.finished(eol);
    if (!info) return;
    gathered.streams.push_back({.client = clientIndex(info->client), .recording = false, .corked = info->corked != 0});
}

void onRecording(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
    auto& gathered = *static_cast<Gathered*>(userdata);
    if (eol != 0) return gathered.finished(eol);
    if (!info) return;
    gathered.streams.push_back({.client = clientIndex(info->client), .recording = true, .corked = info->corked != 0});
}

// Owns the loop and the context; disconnects on every way out.
class Conversation {
public:
    Conversation() {
        loop_ = pa_mainloop_new();
        if (!loop_) return;
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Tavrel");
        context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "Tavrel", properties);
        pa_proplist_free(properties);
    }
    ~Conversation() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    pa_context* context() const { return context_; }

    // Runs the loop until `done` holds; false when the deadline passes, the
    // loop fails or the connection ends first.
    template <class Done>
    bool runUntil(MonoTime deadline, Done done) {
        // A guard of its own, so a stopped test clock cannot keep us here.
        for (int turn = 0; turn < 2000; ++turn) {
            if (done()) return true;
            const auto state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
            const auto left = deadline - clock().monotonicNow();
            if (left <= MonoTime::duration::zero()) return false;
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            const int timeout = static_cast<int>(std::clamp<long long>(micros, 1, 50'000));
            if (pa_mainloop_prepare(loop_, timeout) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return false;
    }

private:
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

void release(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
}

}  // namespace

std::vector<AudioProcess> PulseSoundingProcesses::processesOf(const std::vector<Client>& clients,
                                                              const std::vector<Stream>& streams) {
    std::vector<AudioProcess> processes;
    std::map<int32_t, std::size_t> byPid;            // pid → position in processes
    std::map<uint32_t, std::size_t> byClientIndex;   // client → position in processes
    for (const auto& client : clients) {
        const int32_t pid = pidOf(client.processId);
        std::size_t at = processes.size();
        if (const auto found = byPid.find(pid); pid != 0 && found != byPid.end()) {
            at = found->second;
        } else {
            processes.push_back({.pid = pid, .runningInput = false, .runningOutput = false, .bundleIdentifier = {}});
            if (pid != 0) byPid[pid] = at;
        }
        byClientIndex.emplace(client.index, at);
        auto& process = processes[at];
        if (!process.bundleIdentifier) process.bundleIdentifier = client.applicationId ? client.applicationId : client.binary;
    }
    for (const auto& stream : streams) {
        if (!stream.client || stream.corked) continue;
        const auto found = byClientIndex.find(*stream.client);
        if (found == byClientIndex.end()) continue;
        auto& process = processes[found->second];
        (stream.recording ? process.runningInput : process.runningOutput) = true;
    }
    return processes;
}

std::optional<std::vector<AudioProcess>> PulseSoundingProcesses::processList() {
    Conversation conversation;
    pa_context* context = conversation.context();
    if (!context) return std::nullopt;
    const MonoTime deadline = clock().deadlineAfter(Seconds(wait_ > 0 ? wait_ : 0.0));  // NaN too

    // Never start a server: with none running there is nothing sounding through it.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return std::nullopt;
    if (!conversation.runUntil(deadline, [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; }))
        return std::nullopt;

    Gathered gathered;
    pa_operation* operations[] = {
        pa_context_get_client_info_list(context, onClient, &gathered),
        pa_context_get_sink_input_info_list(context, onPlayback, &gathered),
        pa_context_get_source_output_info_list(context, onRecording, &gathered),
    };
    bool answered = std::all_of(std::begin(operations), std::end(operations), [](auto* op) { return op != nullptr; }) &&
                    conversation.runUntil(deadline, [&] { return gathered.pending <= 0; });
    // A cancelled operation no longer calls back into `gathered`.
    for (auto* operation : operations) {
        if (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
        release(operation);
    }
    if (!answered || gathered.failed) return std::nullopt;

    auto processes = processesOf(gathered.clients, gathered.streams);
    if (processes.empty()) return std::nullopt;
    return processes;
}

namespace {

ServiceSlot<SoundingProcesses>& slot() {
    static ServiceSlot<SoundingProcesses> instance([] { return std::make_shared<PulseSoundingProcesses>(); });
    return instance;
}

}  // namespace

SoundingProcesses& soundingProcesses() { return slot().get(); }

void setSoundingProcesses(std::shared_ptr<SoundingProcesses> replacement) { slot().set(std::move(replacement)); }

void resetSoundingProcesses() { slot().reset(); }

}  // namespace tavrel::platform
