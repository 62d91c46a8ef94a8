#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"

#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Update/AppVersion.h"
#include "QVXCore/Update/ReleaseFeed.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DispatchChain.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace tavrel::app {

namespace fs = std::filesystem;
using Update::AppUpdate::Failure;

namespace {

const char* const unreachable = "the update server couldn't be reached";

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

std::string describeRelease(const UpdateModel::CatalogRelease& release) {
    return fmt::format("version: {}", release.version);
}

Arguments processArguments() {
    Arguments arguments;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string item;
    while (std::getline(in, item, '\0')) arguments.push_back(item);
    return arguments;
}

}  // namespace

UpdateModel::UpdateModel(Environment environment) : env_(std::move(environment)) {
    if (!env_.transport) env_.transport = Kestrix::sharedTransport();
    if (!env_.background) env_.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
    arrival = arrivalAtLaunch();
}

UpdateModel::~UpdateModel() {
    if (loopJob_) MainScheduler::cancel(*loopJob_);
}

UpdateModel& UpdateModel::shared() {
    static UpdateModel model(environmentOfThisRun(processArguments()));
    return model;
}

UpdateModel::Environment UpdateModel::environmentOfThisRun(const std::vector<std::string>& arguments) {
    Environment env;
    if (auto feed = Update::builtInFeed(); !feed.empty()) env.feed = feed;
    env.defaultFeed = Update::builtInFeed();
    env.current = TAVREL_APP_VERSION;
    const Edition edition = Edition::current();
    std::string prefix(edition.identifierPrefix());
    if (!prefix.empty() && prefix.back() == '.') prefix.pop_back();
    env.bundleID = prefix;
    env.slug = edition.value() == Edition::Case::proTools ? "brisolt" : "tavrel";
    env.productName = edition.productName();
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path folder = program.parent_path();
        if (folder.filename() == "bin") folder = folder.parent_path();
        env.installFolder = folder;
        env.relaunch = program;
    }
    if (auto work = DispatchChain::valueAfter(arguments, "--update-work")) {
        std::string path = *work;
        if (path == "~" || path.starts_with("~/")) path = Places::home().string() + path.substr(1);
        env.updatesFolder = path;
    } else {
        env.updatesFolder = Places::productCaches() / "Updates";
    }
    env.publicKey = Update::AppUpdate::signingKey();
    env.pid = ::getpid();
    env.checkMode = SettingsStore::checkMode();
    env.updateFeedFlag = DispatchChain::holds(arguments, "--update-feed");
    return env;
}

const UpdateModel::CatalogRelease* UpdateModel::releaseOf(const Phase& phase) {
    return std::visit(Overloaded{
                          [](const Available& p) -> const CatalogRelease* { return &p.release; },
                          [](const Downloading& p) -> const CatalogRelease* { return &p.release; },
                          [](const Verifying& p) -> const CatalogRelease* { return &p.release; },
                          [](const Ready& p) -> const CatalogRelease* { return &p.release; },
                          [](const Failed& p) -> const CatalogRelease* { return p.release ? &*p.release : nullptr; },
                          [](const auto&) -> const CatalogRelease* { return nullptr; },
                      },
                      phase);
}

std::string UpdateModel::describe(const Phase& phase) {
    return std::visit(Overloaded{
                          [](const Idle&) -> std::string { return "idle"; },
                          [](const Checking&) -> std::string { return "checking"; },
                          [](const UpToDate&) -> std::string { return "upToDate"; },
                          [](const Available& p) { return fmt::format("available({})", describeRelease(p.release)); },
                          [](const Downloading& p) {
                              return fmt::format("downloading({}, done: {}, total: {})", describeRelease(p.release),
                                                 p.done, p.total);
                          },
                          [](const Verifying& p) { return fmt::format("verifying({})", describeRelease(p.release)); },
                          [](const Ready& p) {
                              return fmt::format("ready({}, staged: {})", describeRelease(p.release), p.staged.string());
                          },
                          [](const Failed& p) {
                              return fmt::format("failed({}, \"{}\")", p.release ? describeRelease(*p.release) : "nil",
                                                 p.sentence);
                          },
                      },
                      phase);
}

void UpdateModel::notify() {
    if (changed) changed();
    observers.notify();
}

void UpdateModel::setPhase(Phase phase) {
    phase_ = std::move(phase);
    notify();
}

std::string UpdateModel::base() const { return env_.feed.value_or(env_.defaultFeed); }

UpdateModel::Poster UpdateModel::poster() const {
    // Called from any thread; the job runs on the main thread only while the
    // model lives (it is destroyed on the main thread too).
    return [alive = std::weak_ptr<int>(life_)](std::function<void()> job) {
        MainQueue::post([alive, job = std::move(job)] {
            if (!alive.expired()) job();
        });
    };
}

void UpdateModel::bindApplication(std::function<void(const std::string&)> openURL, std::function<void()> requestQuit) {
    env_.openURL = std::move(openURL);
    env_.requestQuit = std::move(requestQuit);
}

void UpdateModel::start() {
    if (started_) return;
    if (!env_.feed && !sampleUpdates_) return;
    if (env_.renderingInterface) return;
    if (env_.checkMode && !env_.updateFeedFlag) return;
    started_ = true;
    // The application runs installAtQuit when it is about to quit.
    loopJob_ = MainScheduler::after(firstCheck, [this] { checkLoopStep(); });
}

void UpdateModel::checkLoopStep() {
    const std::string address = Kestrix::appendingPathComponent(base(), "daw.json").value_or("");
    const bool save = !env_.checkMode;
    env_.background([transport = env_.transport, address, save] {
        if (address.empty()) return;
        if (auto body = Update::ReleaseFeed::fetch(address, *transport)) (void)DAWNamesStore::accept(*body, save);
    });
    check(false);
    loopJob_ = MainScheduler::after(checkInterval, [this] { checkLoopStep(); });
}

void UpdateModel::check(bool userInitiated) { check(userInitiated, {}); }

void UpdateModel::check(bool userInitiated, std::function<void()> done) {
    if (!env_.feed && !sampleUpdates_) return;
    if (std::holds_alternative<Downloading>(phase_) || std::holds_alternative<Verifying>(phase_) ||
        std::holds_alternative<Ready>(phase_))
        return;
    setPhase(Checking{});
    env_.background([this, post = poster(), feed = Update::ReleaseFeed(base()), slug = env_.slug,
                     transport = env_.transport, userInitiated, done = std::move(done)] {
        auto latest = feed.latest(slug, *transport);
        post([this, latest = std::move(latest), userInitiated, done] {
            // A download begun meanwhile is not turned back into an offer.
            const bool busyWithOne = std::holds_alternative<Downloading>(phase_) ||
                                     std::holds_alternative<Verifying>(phase_) || std::holds_alternative<Ready>(phase_);
            if (!busyWithOne) {
                if (!latest) {
                    if (userInitiated)
                        setPhase(Failed{std::nullopt, unreachable});
                    else
                        setPhase(Idle{});
                } else if (!env_.publicKey.empty() && Update::UpdateOffer::shouldOffer(*latest, env_.current, env_.feed)) {
                    cardShown = true;
                    setPhase(Available{*latest});
                } else {
                    setPhase(UpToDate{});
                }
            }
            if (done) done();
        });
    });
}

void UpdateModel::loadCatalog() {
    if (env_.renderingInterface) return;
    const fs::path cache = env_.updatesFolder.parent_path() / "catalog.json";
    env_.background([this, post = poster(), feed = Update::ReleaseFeed(base()), transport = env_.transport, cache] {
        auto answer = feed.catalog(*transport);
        if (answer) (void)Files::writeAtomically(cache, Json::dump(Update::toJson(*answer)));
        post([this, answer = std::move(answer), cache] {
            if (answer) {
                catalog = *answer;
                catalogNote.reset();
            } else {
                if (!catalog)
                    if (auto text = Files::read(cache, 4 << 20))
                        if (auto stored = Update::readCatalog(std::string_view(*text))) catalog = *stored;
                catalogNote = catalog ? "offline — as last seen" : "offline — the catalog shows once oskiva can be reached";
            }
            notify();
        });
    });
}

void UpdateModel::download() {
    const auto* available = std::get_if<Available>(&phase_);
    if (!available) return;
    const CatalogRelease release = available->release;
    if (release.installer) {
        if (env_.openURL) env_.openURL(release.installerPage.value_or(websitePage()));
        return;
    }
    if (!release.mac) return;
    const auto name = release.mac->safeFileName();
    if (!name) return;
    setPhase(Downloading{release, 0, release.mac->size});
    std::error_code ec;
    fs::create_directories(env_.updatesFolder, ec);
    ::chmod(env_.updatesFolder.c_str(), 0700);
    const fs::path target = env_.updatesFolder / *name;
    const uint64_t generation = ++generation_;
    downloader_ = std::make_unique<Downloader>(
        [this, post = poster(), generation](int64_t written, int64_t expected) {
            post([this, generation, written, expected] { downloadProgressed(generation, written, expected); });
        },
        [this, post = poster(), generation](std::expected<fs::path, Downloader::Error> result) {
            post([this, generation, result = std::move(result)] { downloadFinished(generation, result); });
        },
        env_.transport, env_.background);
    downloader_->start(release.mac->url, target);
}

void UpdateModel::downloadProgressed(uint64_t generation, int64_t written, int64_t expected) {
    auto* downloading = std::get_if<Downloading>(&phase_);
    if (generation != generation_ || !downloading) return;
    const int64_t size = downloading->release.mac ? downloading->release.mac->size : 0;
    setPhase(Downloading{downloading->release, written, std::max(expected, size)});
}

void UpdateModel::downloadFinished(uint64_t generation, std::expected<fs::path, Downloader::Error> result) {
    if (generation != generation_) return;
    downloader_.reset();
    auto* downloading = std::get_if<Downloading>(&phase_);
    if (!downloading) return;
    const CatalogRelease release = downloading->release;
    if (!result) {
        setPhase(Failed{release, result.error().cancelled ? "cancelled"
                                                          : "the download stopped — " + result.error().description});
        return;
    }
    setPhase(Verifying{release});
    env_.background([this, post = poster(), generation, release, file = *result, env = env_] {
        // The signature lies beside the download at the same address.
        fs::path signature = file;
        signature += ".sig";
        Kestrix::Request request;
        request.url = release.mac->url + ".sig";
        request.method = "GET";
        request.timeout = platform::Seconds(60);
        if (auto answer = env.transport->send(request); answer && answer->status == 200)
            (void)Files::writeAtomically(signature, answer->body);
        auto staged = Update::AppUpdate::prepare(release, file, env.installFolder, env.bundleID, env.publicKey);
        std::error_code ignored;
        fs::remove(file, ignored);
        fs::remove(signature, ignored);
        post([this, generation, staged = std::move(staged)] { prepared(generation, staged); });
    });
}

void UpdateModel::prepared(uint64_t generation, std::expected<fs::path, Failure> result) {
    auto* verifying = std::get_if<Verifying>(&phase_);
    if (generation != generation_ || !verifying) return;
    cardShown = true;
    if (result)
        setPhase(Ready{verifying->release, *result});
    else
        setPhase(Failed{verifying->release, failureMessage(result.error())});
}

void UpdateModel::cancelDownload() {
    if (downloader_) {
        downloader_->cancel();
        downloader_.reset();
    }
    ++generation_;  // whatever the old download still reports is dropped
    if (const auto* release = releaseOf(phase_)) setPhase(Available{*release});
}

void UpdateModel::showCard() {
    if (!releaseOf(phase_)) return;
    cardShown = true;
    notify();
}

void UpdateModel::installNow() {
    const auto* ready = std::get_if<Ready>(&phase_);
    if (!ready || busy) return;
    auto launched = Update::AppUpdate::launchSwap(env_.pid, ready->staged, env_.installFolder, env_.relaunch,
                                                  env_.updatesFolder);
    if (!launched) {
        setPhase(Failed{ready->release, failureMessage(launched.error())});
        return;
    }
    installOnQuit = false;  // the quit that follows must not swap again
    writePendingArrival();
    cardShown = false;
    leaving = true;
    notify();
    MainScheduler::after(quitDelay, [this] {
        if (env_.requestQuit) env_.requestQuit();
    });
}

void UpdateModel::installAtQuit() {
    const auto* ready = std::get_if<Ready>(&phase_);
    if (!installOnQuit || !ready) return;
    if (Update::AppUpdate::launchSwap(env_.pid, ready->staged, env_.installFolder, std::nullopt, env_.updatesFolder))
        writePendingArrival();
}

void UpdateModel::writePendingArrival() {
    const auto* release = releaseOf(phase_);
    if (env_.checkMode || !release) return;
    (void)setSettingValue(pendingKey, Update::UpdateArrival{env_.current, release->version, release->notes}.toJson());
}

std::optional<Update::UpdateArrival> UpdateModel::arrivalAtLaunch() {
    if (env_.renderingInterface || env_.checkMode || !env_.feed) return std::nullopt;
    std::optional<Update::UpdateArrival> pending;
    if (auto stored = settingValue(pendingKey)) pending = Update::UpdateArrival::fromJson(*stored);
    std::optional<std::string> shown;
    if (auto stored = settingValue(shownKey); stored && stored->is_string()) shown = stored->get<std::string>();
    auto result = Update::UpdateArrival::atLaunch(pending, env_.current, shown, secondsSinceUpdate(env_.updatesFolder));
    (void)SettingsStore::shared().remove(pendingKey);
    if (result) (void)setSettingValue(shownKey, env_.current);
    return result;
}

std::optional<double> UpdateModel::secondsSinceUpdate(const fs::path& updatesFolder) {
    const fs::path log = updatesFolder / "update.log";
    auto text = Files::readTail(log, 4096);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    const auto newline = rest.rfind('\n');
    const std::string_view last = newline == std::string_view::npos ? rest : rest.substr(newline + 1);
    if (last.find(" updated ") == std::string_view::npos) return std::nullopt;
    struct stat st {};
    if (::stat(log.c_str(), &st) != 0) return std::nullopt;
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                          std::chrono::duration_cast<std::chrono::system_clock::duration>(
                              std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    return std::chrono::duration<double>(platform::clock().now() - modified).count();
}

void UpdateModel::fillArrivalNotes() {
    if (!arrival || !arrival->notes.empty() || (!env_.feed && !sampleUpdates_)) return;
    env_.background([this, post = poster(), feed = Update::ReleaseFeed(base()), slug = env_.slug,
                     transport = env_.transport] {
        auto latest = feed.latest(slug, *transport);
        if (!latest) return;
        post([this, latest = std::move(*latest)] {
            if (arrival && latest.version == arrival->to) {
                arrival->notes = latest.notes;
                notify();
            }
        });
    });
}

void UpdateModel::useSample(Phase phase, bool card, std::optional<Update::UpdateArrival> sample) {
    sampleUpdates_ = true;
    env_.current = "0.1.0";
    phase_ = std::move(phase);
    cardShown = card;
    arrival = std::move(sample);
    catalogNote.reset();
    notify();
}

void UpdateModel::later() {
    cardShown = false;
    if (std::holds_alternative<Ready>(phase_)) installOnQuit = true;
    notify();
}

void UpdateModel::tryAgain() {
    const auto* release = releaseOf(phase_);
    if (!release) return;
    setPhase(Available{*release});
    download();
}

void UpdateModel::openWebsitePage() {
    if (env_.openURL) env_.openURL(websitePage());
}

std::string UpdateModel::websitePage() const {
    auto page = Kestrix::appendingPathComponent(base(), env_.slug);
    if (page) page = Kestrix::appendingPathComponent(*page, "mac");
    return page.value_or(base());
}

std::string UpdateModel::failureMessage(const Failure& failure) const {
    if (failure.kind == Failure::Kind::notWritable)
        return env_.productName + " can't replace itself where it is — download it from the website instead";
    return failure.errorDescription();
}

}  // namespace tavrel::app
