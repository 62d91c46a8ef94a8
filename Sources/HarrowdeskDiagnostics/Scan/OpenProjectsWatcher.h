#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::app {

class ScanViewModel;

// Which projects are open now in the DAWs, the DAW used last, and the one
// sentence shown under the list of open projects. Polls every 2 seconds
// while a page or check needs it, follows DAWs starting, quitting and
// coming to the front, and makes a chosen project the session the scan
// model reads. Main thread only; the DAWs are read on background tasks.
class OpenProjectsWatcher final : public QObject {
    Q_OBJECT
public:
    static OpenProjectsWatcher& shared();
    // Tests: a fresh watcher in place of the shared one.
    static void resetForTests();

    static constexpr double pollSeconds = 2.0;
    static constexpr double afterLaunchOrQuitSeconds = 3.0;
    static constexpr double busyRecheckSeconds = 2.0;

    const std::vector<OpenProject>& projects() const { return projects_; }
    const std::optional<std::string>& switching() const { return switching_; }
    const std::optional<std::string>& pressed() const { return pressed_; }
    void clearPressed() { pressed_.reset(); }
    const std::optional<std::string>& note() const { return note_; }
    const std::vector<DAWKind>& recent() const { return recent_; }
    std::int64_t tick() const { return tick_; }
    bool busy() const { return busy_; }
    bool polling() const { return pollJob_.has_value(); }

    // The model whose session is cleared when its DAW quits.
    void setSession(ScanViewModel* session);
    void addUser(const std::string& key);
    void removeUser(const std::string& key);
    // One poll; dropped while one runs.
    void refresh();
    void open(const OpenProject& project, ScanViewModel& model);
    void scanWhatIsOpen(ScanViewModel& model, std::optional<DAWKind> daw);
    void openBest(std::optional<DAWKind> daw, std::vector<DAWKind> order, ScanViewModel& model);

    // The workspace has no notifications here: this compares the DAWs
    // running and in front with the last look and acts on what changed.
    void noticeWorkspace();
    // Looks at the workspace every half second from now on.
    void watchWorkspace();

    void recordRecent(DAWKind daw);
    void dawLaunched(DAWKind daw);
    void dawQuit(DAWKind daw);
    void settleAfterQuit(DAWKind daw);

    // "Logic Pro", "Ableton Live", "Pro Tools".
    static std::string displayName(DAWKind daw);
    void setProjects(std::vector<OpenProject> projects);
    void setNote(std::optional<std::string> note);

signals:
    void changed();

private:
    OpenProjectsWatcher();
    void storeRecent();
    void refreshNowAndLater();
    std::vector<OpenProject> onlyOfEdition(std::vector<OpenProject> projects) const;

    std::vector<OpenProject> projects_;
    std::optional<std::string> switching_;
    std::optional<std::string> pressed_;
    std::optional<std::string> note_;
    std::vector<DAWKind> recent_;
    std::optional<MainScheduler::JobId> pollJob_;
    std::int64_t tick_ = 0;
    bool busy_ = false;
    QPointer<ScanViewModel> session_;
    std::set<std::string> users_;
    std::set<DAWKind> running_;
    std::optional<DAWKind> front_;
    bool watching_ = false;
    std::shared_ptr<std::function<void()>> pollFunction_;
    std::shared_ptr<std::function<void()>> lookFunction_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrel::app
