#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QVXCore/Audio/SoundItem.h"
#include "QVXCore/Hub/ClipCoach.h"
#include "QVXCore/Hub/ClipUsuals.h"
#include "QVXCore/Hub/HubServer.h"
#include "QVXCore/Support/Json.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Update/ModelObservers.h"

namespace tavrel::app {

// What the application keeps of the plug-in hub: the one server, the
// catalogue of the user's sounds and the open session's values handed to
// it, the clip coach once a second, a sound sent to a plug-in and how that
// went, and which of the maker's plug-ins are installed. Lives on the main
// thread (main queue, MainScheduler on the injected clock); the hub queue's
// handlers only hand their data over. Plain C++: the products page binds
// to it. The model never stops the server.
class HubModel {
public:
    struct Installed {
        std::string name;                  // "Dovetone"
        std::vector<std::string> formats;  // "VST3", "CLAP", in the order found
        std::optional<std::string> version;
        bool operator==(const Installed&) const = default;
    };

    struct Send {
        std::string text;
        bool ok = false;
        bool operator==(const Send&) const = default;
    };

    // A plug-in folder and the format word of what it holds.
    using PluginFolder = std::pair<std::filesystem::path, std::string>;

    struct Environment {
        std::filesystem::path directory;           // the hub folder
        std::vector<PluginFolder> pluginFolders;   // searched in order
        // Where disk work runs (catalogue, usuals, plug-in folders).
        std::function<void(std::function<void()>)> background;
    };

    static constexpr platform::Seconds tick{1};
    static constexpr platform::Seconds loadTimeout{6};
    static constexpr double settle = 20;

    // The hub folder, ~/.vst3, /usr/lib/vst3, ~/.clap, /usr/lib/clap and a
    // queue of its own for disk work.
    static Environment environmentOfThisRun();
    static std::vector<PluginFolder> standardPluginFolders();
    // The one model, made on first use.
    static HubModel& instance();

    explicit HubModel(Environment environment);
    ~HubModel();
    HubModel(const HubModel&) = delete;
    HubModel& operator=(const HubModel&) = delete;

    bool isRunning = false;
    std::optional<std::string> failure;
    std::vector<HubServer::Client> clients;
    std::vector<Installed> installed;
    int shared = 0;
    std::optional<std::string> sending;
    std::optional<Send> lastSend;
    ClipUsuals usuals;
    // Called after every published change.
    std::function<void()> changed;
    // The views drawing the model, told after `changed`.
    ModelObservers observers;

    void start();
    void share(const std::vector<SoundItem>& items);
    void setSession(std::optional<std::string> key, std::optional<double> tempo);
    // What the server hands to plug-ins as the open session ("key", "tempo").
    Json::Value session() const;
    void send(const SoundItem& item, const HubServer::Client& client);
    void showDemo(std::vector<Installed> installed, int shared, std::vector<HubServer::Client> clients,
                  ClipUsuals usuals);
    void refreshInstalled();
    // The products page's "ok" under the last send.
    void clearLastSend() {
        lastSend.reset();
        notify();
    }
    void coachTick();
    static std::vector<Installed> scanInstalled(const std::vector<PluginFolder>& folders);

    HubServer& server() { return *server_; }
    const ClipCoach& coach() const { return coach_; }

    // The sentences of a send.
    static std::string loadedSentence(const std::string& product, const std::string& name,
                                      const HubServer::Loaded& loaded);
    static std::string timedOutSentence(const std::string& product, const std::string& name);
    static std::string goneSentence(const std::string& product);

private:
    struct SessionBox {
        mutable std::mutex lock;
        Json::Value value = Json::Value::object();
    };
    struct Once {
        std::mutex lock;
        bool done = false;
        bool take();  // whether this caller wins
    };

    void notify();
    void scheduleTick();
    void finishSend(std::string text, bool ok);

    Environment env_;
    ClipCoach coach_{settle};
    std::optional<MainScheduler::JobId> coachTimer_;
    std::shared_ptr<SessionBox> sessionBox_ = std::make_shared<SessionBox>();
    std::unique_ptr<HubServer> server_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tavrel::app
