#pragma once

#include "Platform/Input/EventPoster.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::app {

// The click-through glow on every screen while Tavrel drives a DAW, and the
// Esc watch that stops the drive. Several drivers (owners) may hold it; it
// shows while any does. Main thread only.
class DriveOverlay final : public QObject {
public:
    static constexpr const char* stoppingText = "Stopping\u2026";
    static constexpr const char* escSuffix = " \u00B7 esc to stop";
    static constexpr std::uint16_t escapeKeyCode = 53;
    static constexpr double pollSeconds = 0.02;

    static DriveOverlay& shared();

    void setDriving(bool on, const std::string& label, const std::string& owner, bool pointer = true);
    // "Stopping…" on the pill while it shows.
    void markStopping();

    bool isShowing() const { return showing_; }
    const std::string& label() const { return label_; }
    const std::vector<QPointer<QWidget>>& windows() const { return windows_; }
    // Whether Esc is watched now, and how many watches were started so far.
    bool escWatched() const;
    int watchesStarted() const { return watchesStarted_; }
    // An Esc key event seen by the watch: counts when it is a fresh press
    // DriveStop takes for the user's; then the drive stops.
    bool noteEscape(const platform::InputEvent& event, bool autoRepeat);

    // Forgets every owner and window; tests only.
    void resetForTests();

private:
    DriveOverlay() = default;
    void present();
    void dismiss();
    QWidget* makeWindow(int index, class QScreen* screen);
    void startEscWatch();
    void stopEscWatch();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<QPointer<QWidget>> windows_;
    std::string label_;
    bool showing_ = false;
    std::map<std::string, std::string> owners_;
    std::set<std::string> noPointer_;
    bool filterInstalled_ = false;
    // The polling thread's run flag, shared so that it can be told to stop.
    std::shared_ptr<std::atomic<bool>> escPoll_;
    int watchesStarted_ = 0;
};

// Whether the Escape key is down on the X server now; none without one.
// Reads the Escape key's bit alone and keeps nothing of other keys.
std::optional<bool> escapeDownOnX11();

// The check started with "--drive-overlay-test".
namespace DriveOverlayCheck {
// Appends "ok  " or "FAIL", a space and the message; counts failures. A
// check this system cannot make (`ok` none) prints "n/a" and does not count.
void record(const std::string& message, std::optional<bool> ok, std::vector<std::string>& lines, int& failures);
// The summary line: "all passed" or "N failed".
std::string summary(int failures);
// Runs the check; `wait` turns the event loop for the given seconds.
std::vector<std::string> run(double seconds, const std::function<void(double)>& wait);
// Whether the flag is among the arguments; then the lines are printed.
bool driveOverlayTest(const std::vector<std::string>& arguments);
}  // namespace DriveOverlayCheck

}  // namespace tavrel::app
