#include "Sources/HarrowdeskDiagnostics/Products/HubModel.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json5.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/SerialQueue.h"

namespace tavrel::app {

namespace fs = std::filesystem;

namespace {

const char* const makerPlugins[] = {"Dovetone", "Snipwell", "Thrumwell"};

bool isMakers(std::string_view name) {
    if (name.starts_with("Oskiva ")) return true;
    for (const char* plugin : makerPlugins)
        if (name.starts_with(plugin)) return true;
    return false;
}

std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The bundle's version from its module information, when it says one.
std::optional<std::string> bundleVersion(const fs::path& bundle) {
    const auto bytes = Files::read(bundle / "Contents" / "Resources" / "moduleinfo.json", 1 << 20);
    if (!bytes) return std::nullopt;
    const auto info = Json5::parse(*bytes);
    if (!info || !info->is_object()) return std::nullopt;
    const auto version = info->find("Version");
    if (version == info->end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

}  // namespace

bool HubModel::Once::take() {
    std::lock_guard guard(lock);
    if (done) return false;
    done = true;
    return true;
}

std::vector<HubModel::PluginFolder> HubModel::standardPluginFolders() {
    const fs::path home = Places::home();
    return {{home / ".vst3", "VST3"}, {"/usr/lib/vst3", "VST3"}, {home / ".clap", "CLAP"}, {"/usr/lib/clap", "CLAP"}};
}

HubModel::Environment HubModel::environmentOfThisRun() {
    Environment environment;
    environment.directory = OskivaHub::directory();
    environment.pluginFolders = standardPluginFolders();
    environment.background = [](std::function<void()> job) {
        static auto* queue = new SerialQueue("qvx.hubmodel");
        queue->async(std::move(job));
    };
    return environment;
}

HubModel& HubModel::instance() {
    // Never destroyed: the hub runs until the application quits.
    static auto* model = new HubModel(environmentOfThisRun());
    return *model;
}

HubModel::HubModel(Environment environment)
    : env_(std::move(environment)), server_(std::make_unique<HubServer>(env_.directory)) {
    if (!env_.background) env_.background = [](std::function<void()> job) { job(); };
}

HubModel::~HubModel() {
    if (coachTimer_) MainScheduler::cancel(*coachTimer_);
}

void HubModel::notify() {
    if (changed) changed();
    observers.notify();
}

// MARK: Starting

void HubModel::start() {
    if (isRunning) return;
    auto box = sessionBox_;
    server_->setSession([box] {
        std::lock_guard guard(box->lock);
        return box->value;
    });
    std::weak_ptr<int> life = life_;
    server_->setOnChange([this, life](std::vector<HubServer::Client> list) {
        MainQueue::post([this, life, list = std::move(list)]() mutable {
            if (life.expired()) return;
            clients = std::move(list);
            notify();
        });
    });
    try {
        server_->start();
        isRunning = true;
        failure.reset();
        usuals = ClipUsuals::load(env_.directory);
        scheduleTick();
    } catch (const std::exception& error) {
        failure = std::string("The hub could not start: ") + error.what();
    }
    notify();
    refreshInstalled();
}

void HubModel::scheduleTick() {
    std::weak_ptr<int> life = life_;
    coachTimer_ = MainScheduler::after(tick, [this, life] {
        if (life.expired()) return;
        coachTick();
        scheduleTick();
    });
}

// MARK: Catalogue and session

void HubModel::share(const std::vector<SoundItem>& items) {
    if (!isRunning) return;
    auto entries = OskivaHub::entries(items);
    shared = static_cast<int>(entries.size());
    server_->setCatalog(entries);
    env_.background([entries = std::move(entries), folder = env_.directory] {
        (void)OskivaHub::writeCatalog(entries, folder);
    });
    notify();
}

void HubModel::setSession(std::optional<std::string> key, std::optional<double> tempo) {
    Json::Value value = Json::Value::object();
    if (key) value["key"] = *key;
    if (tempo) value["tempo"] = *tempo;
    std::lock_guard guard(sessionBox_->lock);
    sessionBox_->value = std::move(value);
}

Json::Value HubModel::session() const {
    std::lock_guard guard(sessionBox_->lock);
    return sessionBox_->value;
}

// MARK: Sending a sound

std::string HubModel::loadedSentence(const std::string& product, const std::string& name,
                                     const HubServer::Loaded& loaded) {
    if (loaded.ok) {
        std::string length;
        if (loaded.frames && loaded.sampleRate)
            length = fmt::format(" — {:.2f} s", static_cast<double>(*loaded.frames) / *loaded.sampleRate);
        return product + " loaded " + name + length + ", read back.";
    }
    return product + " could not load " + name + ": " + loaded.error.value_or("no reason given") + ".";
}

std::string HubModel::timedOutSentence(const std::string& product, const std::string& name) {
    return product + " did not report loading " + name + " — check it in the plug-in.";
}

std::string HubModel::goneSentence(const std::string& product) { return product + " is not connected any more."; }

void HubModel::finishSend(std::string text, bool ok) {
    sending.reset();
    lastSend = Send{std::move(text), ok};
    notify();
}

void HubModel::send(const SoundItem& item, const HubServer::Client& client) {
    if (sending) return;
    sending = item.name;
    lastSend.reset();
    notify();
    auto once = std::make_shared<Once>();
    std::weak_ptr<int> life = life_;
    const std::string product = client.product;
    const std::string name = item.name;
    const bool written = server_->load(item.path, client.id, [this, life, once, product, name](const HubServer::Loaded& loaded) {
        // On the hub queue: decide here, change the model on the main thread.
        if (!once->take()) return;
        MainQueue::post([this, life, text = loadedSentence(product, name, loaded), ok = loaded.ok] {
            if (!life.expired()) finishSend(text, ok);
        });
    });
    if (!written) {
        // The handler stays registered but can no longer win.
        once->take();
        finishSend(goneSentence(product), false);
        return;
    }
    MainScheduler::after(loadTimeout, [this, life, once, product, name] {
        if (life.expired() || !once->take()) return;
        finishSend(timedOutSentence(product, name), false);
    });
}

// MARK: Coach

void HubModel::coachTick() {
    const auto actions = coach_.step(clients, usuals, platform::clock().now());
    bool remembered = false;
    for (const auto& action : actions) {
        if (const auto* offer = std::get_if<ClipCoach::Offer>(&action)) {
            std::string label = offer->role;
            std::replace(label.begin(), label.end(), '_', ' ');
            (void)server_->offer(offer->role, label, offer->params, offer->client);
        } else if (const auto* remember = std::get_if<ClipCoach::Remember>(&action)) {
            usuals.byRole[remember->role] = remember->usual;
            remembered = true;
            env_.background([copy = usuals, folder = env_.directory] { (void)copy.save(folder); });
        }
    }
    if (remembered) notify();
}

// MARK: Installed plug-ins

void HubModel::refreshInstalled() {
    std::weak_ptr<int> life = life_;
    env_.background([this, life, folders = env_.pluginFolders] {
        auto list = scanInstalled(folders);
        MainQueue::post([this, life, list = std::move(list)]() mutable {
            if (life.expired()) return;
            installed = std::move(list);
            notify();
        });
    });
}

std::vector<HubModel::Installed> HubModel::scanInstalled(const std::vector<PluginFolder>& folders) {
    std::map<std::string, Installed> found;
    for (const auto& [folder, format] : folders) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string entryName = it->path().filename().string();
            if (!isMakers(entryName)) continue;
            const std::string name = withoutExtension(entryName);
            auto entry = found.find(name);
            if (entry == found.end())
                entry = found.emplace(name, Installed{name, {}, bundleVersion(folder / entryName)}).first;
            auto& formats = entry->second.formats;
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
        }
    }
    std::vector<Installed> list;
    for (auto& [name, entry] : found) list.push_back(std::move(entry));
    return list;  // std::map keeps names in plain byte order
}

void HubModel::showDemo(std::vector<Installed> installedList, int sharedCount, std::vector<HubServer::Client> list,
                        ClipUsuals demoUsuals) {
    installed = std::move(installedList);
    shared = sharedCount;
    clients = std::move(list);
    usuals = std::move(demoUsuals);
    isRunning = true;
    notify();
}

}  // namespace tavrel::app
