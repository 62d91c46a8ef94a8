#pragma once

#include "QVXCore/Naming/KestrixTransport.h"
#include "QVXCore/Update/AppUpdate.h"
#include "QVXCore/Update/Catalog.h"
#include "QVXCore/Update/UpdateArrival.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Update/ModelObservers.h"
#include "Sources/HarrowdeskDiagnostics/Update/Downloader.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrel::app {

// The application's one model of its own update: when to ask the feed, the
// phase every update view draws from, the download, the check and staging,
// and the swap (now with a relaunch, or at quit). It lives on the main
// thread; feed requests and the preparation run on `background` and come
// back through the main queue. Plain C++: the card binds to it.
class UpdateModel {
public:
    using CatalogRelease = Update::CatalogRelease;

    struct Idle { bool operator==(const Idle&) const = default; };
    struct Checking { bool operator==(const Checking&) const = default; };
    struct UpToDate { bool operator==(const UpToDate&) const = default; };
    struct Available { CatalogRelease release; bool operator==(const Available&) const = default; };
    struct Downloading {
        CatalogRelease release;
        int64_t done = 0;
        int64_t total = 0;
        bool operator==(const Downloading&) const = default;
    };
    struct Verifying { CatalogRelease release; bool operator==(const Verifying&) const = default; };
    struct Ready {
        CatalogRelease release;
        std::filesystem::path staged;
        bool operator==(const Ready&) const = default;
    };
    struct Failed {
        std::optional<CatalogRelease> release;
        std::string sentence;
        bool operator==(const Failed&) const = default;
    };
    using Phase = std::variant<Idle, Checking, UpToDate, Available, Downloading, Verifying, Ready, Failed>;

    // What the model needs of the running program and the platform; the
    // application fills it at start-up, tests fill it by hand.
    struct Environment {
        std::optional<std::string> feed;  // the build's feed; none: no scheduled checks
        std::string defaultFeed;          // asked when `feed` is none (the catalogue)
        std::string current = "0";        // the running version
        std::string bundleID = "com.oskiva.tavrel";
        std::filesystem::path installFolder;             // holds the running program
        std::optional<std::filesystem::path> relaunch;   // the program, inside the install folder
        std::filesystem::path updatesFolder;
        std::string publicKey;                           // Ed25519, hex; empty: nothing is offered
        std::string slug = "tavrel";
        std::string productName = "Tavrel";
        pid_t pid = 0;
        bool checkMode = false;        // developer flags: no stored keys
        bool updateFeedFlag = false;   // "--update-feed": scheduled checks even in check mode
        bool renderingInterface = false;
        std::shared_ptr<Kestrix::Transport> transport;
        // Where feed requests, downloads and the preparation run.
        std::function<void(std::function<void()>)> background;
        std::function<void(const std::string& url)> openURL;
        std::function<void()> requestQuit;
    };

    static constexpr platform::Seconds firstCheck{3};
    static constexpr platform::Seconds checkInterval{6 * 3600};
    static constexpr platform::Seconds quitDelay{0.4};

    explicit UpdateModel(Environment environment);
    ~UpdateModel();
    UpdateModel(const UpdateModel&) = delete;
    UpdateModel& operator=(const UpdateModel&) = delete;

    // The one model of the running application, made from `environmentOfThisRun`.
    static UpdateModel& shared();
    static Environment environmentOfThisRun(const std::vector<std::string>& arguments);

    const Phase& phase() const { return phase_; }
    static const CatalogRelease* releaseOf(const Phase& phase);
    // The phase as its case name and values, for developer output.
    static std::string describe(const Phase& phase);

    bool cardShown = false;
    bool leaving = false;
    bool installOnQuit = false;
    bool busy = false;  // a DAW is being driven: installing now waits
    std::optional<Update::UpdateArrival> arrival;
    std::optional<Update::ProductCatalog> catalog;
    std::optional<std::string> catalogNote;
    const Environment& environment() const { return env_; }
    // Fixture mode of the picture renderer: acts as if a feed were set.
    bool sampleUpdates() const { return sampleUpdates_; }

    // Called after every change of what the views draw.
    std::function<void()> changed;
    // The views drawing the model, told after `changed`.
    ModelObservers observers;

    // What the application lends the model: opening a web page, and quitting.
    void bindApplication(std::function<void(const std::string& url)> openURL, std::function<void()> requestQuit);
    void start();
    void check(bool userInitiated);
    // The same, with `done` run on the main thread once the answer is in.
    void check(bool userInitiated, std::function<void()> done);
    void loadCatalog();
    void download();
    void cancelDownload();
    void showCard();
    // The card's "later", its dismiss button and "when I quit": hides the
    // card; a staged update then goes in when the application quits.
    void later();
    // The card's "try again": the failed release is offered again and downloaded.
    void tryAgain();
    // The product's download page in the browser.
    void openWebsitePage();
    void installNow();
    void installAtQuit();
    void fillArrivalNotes();
    void useSample(Phase phase, bool card, std::optional<Update::UpdateArrival> sample);
    std::string websitePage() const;
    // The sentence the card shows for an installer failure.
    std::string failureMessage(const Update::AppUpdate::Failure& failure) const;

    // The age in seconds of a successful swap, when the last line of
    // "update.log" in `updatesFolder` reports one.
    static std::optional<double> secondsSinceUpdate(const std::filesystem::path& updatesFolder);
    // The what's-new record of this launch (reads and clears the stored keys).
    std::optional<Update::UpdateArrival> arrivalAtLaunch();

    static constexpr const char* pendingKey = "updateArrivalPending";
    static constexpr const char* shownKey = "updateArrivalShown";

private:
    void setPhase(Phase phase);
    void notify();
    std::string base() const;
    void checkLoopStep();
    void downloadProgressed(uint64_t generation, int64_t written, int64_t expected);
    void downloadFinished(uint64_t generation, std::expected<std::filesystem::path, Downloader::Error> result);
    void prepared(uint64_t generation, std::expected<std::filesystem::path, Update::AppUpdate::Failure> result);
    void writePendingArrival();
    using Poster = std::function<void(std::function<void()>)>;
    Poster poster() const;

    Environment env_;
    Phase phase_ = Idle{};
    bool started_ = false;
    bool sampleUpdates_ = false;
    std::unique_ptr<Downloader> downloader_;
    uint64_t generation_ = 0;  // moves on with every download, so a late result of an old one is dropped
    std::optional<MainScheduler::JobId> loopJob_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tavrel::app
