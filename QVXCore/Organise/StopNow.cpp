#include "QVXCore/Organise/StopNow.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/BounceWindow.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Support/SerialQueue.h"

namespace tavrel::StopNow {

namespace {

SerialQueue& queue() {
    static SerialQueue instance("qvx.stopnow");
    return instance;
}

void answer(Done done, std::vector<std::string> sentences) {
    if (!done) return;
    MainQueue::post([done = std::move(done), sentences = std::move(sentences)]() mutable { done(std::move(sentences)); });
}

}  // namespace

std::vector<std::string> cancelOpenWork(int32_t pid) {
    std::vector<std::string> sentences;
    if (LogicDialog::stopBounce(pid)) sentences.emplace_back(bounceCancelled);
    for (const auto& dialog : LogicDialog::openDialogs(pid))
        if (LogicDialog::cancel(dialog)) sentences.emplace_back(windowCancelled);
    return sentences;
}

void stop(std::optional<int32_t> pid, Done done) {
    DriveStop::press();
    if (!pid || DriveStop::activeDrives() == 0) {
        answer(std::move(done), {});
        return;
    }
    queue().async([pid = *pid, done = std::move(done)]() mutable {
        // The drive may have ended while the queue was busy.
        answer(std::move(done), DriveStop::activeDrives() > 0 ? cancelOpenWork(pid) : std::vector<std::string>{});
    });
}

void waitForCancels() {
    queue().sync([] {});
}

}  // namespace tavrel::StopNow
