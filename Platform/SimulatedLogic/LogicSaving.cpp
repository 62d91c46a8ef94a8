// Saving, asking before closing and the Undo item's title, each taking the
// time a real Logic takes on a large session: File › Save writes the file a
// moment after the press, a save panel and the question about unsaved
// changes show a moment later, and the Undo item names the newest step only
// after the menu caught up with the history.

#include "Platform/SimulatedLogic/LogicHost.h"

#include <fmt/format.h>

namespace tavrel::platform::simlogic {

void Host::later(const std::optional<Seconds>& delay, std::function<void()> change) {
    if (!delay) return;  // stuck: it never happens
    // Without a manual clock nothing can be scheduled; it happens at once.
    if (delay->count() <= 0 || !schedulingClock()) {
        change();
        return;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    after(*delay, [weak, change = std::move(change)] {
        auto host = weak.lock();
        if (!host) return;
        Lock lock(host->mutex);
        change();
    });
}

void Host::writeProject() {
    if (!findWindow(1)) return;
    edited = false;
    keepSaved();
    ++saves;
    refresh();
}

void Host::requestWrite() {
    if (writePending) return;  // the earlier press writes
    writePending = true;
    later(saveTiming.saveDelay, [this] {
        writePending = false;
        writeProject();
    });
}

void Host::requestSavePanel() {
    if (panelPending) return;
    panelPending = true;
    later(saveTiming.panelDelay, [this] {
        panelPending = false;
        if (!findWindow(1)) return;
        for (const auto& [id, dialog] : dialogs)
            if (dialog.savePanel) return;
        openSavePanel({});
    });
}

void Host::requestCloseQuestion() {
    if (closeQuestionPending) return;
    closeQuestionPending = true;
    later(saveTiming.closeAskDelay, [this] {
        closeQuestionPending = false;
        if (!findWindow(1)) return;
        if (!edited) {
            closeProject();
            return;
        }
        askAboutUnsavedChanges();
    });
}

void Host::askAboutUnsavedChanges() {
    if (closeAlert && findDialog(closeAlert)) return;  // asking already
    SimulatedLogic::DialogSpec ask;
    ask.texts = {fmt::format("Do you want to save the changes made to the project \u201C{}\u201D?", projectName),
                 "Your changes will be lost if you don\u2019t save them."};
    const int alert = openDialog(std::move(ask));
    closeAlert = alert;
    auto& record = dialogs.at(alert);
    std::weak_ptr<Host> weak = weak_from_this();
    addButton(record, "Don\u2019t Save", [weak] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        const auto delay = host->projectTiming.closeDelay;
        if (delay.count() <= 0) {
            host->closeProject();
            return;
        }
        host->after(delay, [weak] {
            if (auto h = weak.lock()) h->closeProject();
        });
    }, true);
    addButton(record, "Cancel", {}, true);
    addButton(record, "Save", [weak] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        if (!host->projectFile()) {
            // Untitled: Logic asks where, and the project stays open.
            host->save(true);
            return;
        }
        // Logic closes once the file is written.
        host->writeProject();
        host->closeProject();
    }, true);
    refresh();
}

std::string Host::undoItemTitle() {
    const std::string actual = shownUndoTitle(model.undoTitle());
    const uint64_t stamp = model.historyStamp();
    const auto delay = undoTiming.titleDelay;
    const bool lags = undoTiming.afterEveryStep || undoStampPressed == stamp;
    // The first look, a menu that has caught up, or one that does not lag.
    if (!undoStampShown || *undoStampShown == stamp || !lags || (delay && delay->count() <= 0)) {
        undoStampShown = stamp;
        undoShown = actual;
        return undoShown;
    }
    if (undoStampPending != stamp) {
        undoStampPending = stamp;
        if (!undoTiming.keepsOldTitle) undoShown = shownUndoTitle("Undo");
        later(delay, [this, stamp] {
            // A later change of the history has a wait of its own.
            if (model.historyStamp() != stamp) return;
            undoStampShown = stamp;
            refresh();
        });
    }
    return undoShown;
}

}  // namespace tavrel::platform::simlogic
