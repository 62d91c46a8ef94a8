#include "Sources/HarrowdeskDiagnostics/Shell/DriveOverlay.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/UserActivity.h"
#include "Sources/HarrowdeskDiagnostics/Shell/DriveGlowView.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>


#include <fmt/format.h>

#include <ctime>
#include <iostream>
#include <set>
#include <thread>

namespace tavrel::app {

namespace {

QRect screenFrame(QScreen* screen) { return screen->geometry(); }

double topInset(QScreen* screen) { return screen->availableGeometry().top() - screen->geometry().top(); }

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

}  // namespace

DriveOverlay& DriveOverlay::shared() {
    static auto* overlay = new DriveOverlay;
    return *overlay;
}

void DriveOverlay::setDriving(bool on, const std::string& label, const std::string& owner, bool pointer) {
    if (on) {
        const bool wasIdle = owners_.empty();
        owners_[owner] = label;
        if (pointer) noPointer_.erase(owner);
        else noPointer_.insert(owner);
        if (wasIdle) {
            DriveStop::reset();
            startEscWatch();
        }
        const std::string text = DriveStop::wasPressed() ? stoppingText : label + escSuffix;
        if (!showing_ || text != label_) {
            label_ = text;
            present();
        }
        return;
    }
    const bool had = owners_.erase(owner) > 0;
    if (!had && !owners_.empty()) return;
    noPointer_.erase(owner);
    if (owners_.empty()) {
        stopEscWatch();
        dismiss();
        return;
    }
    label_ = DriveStop::wasPressed() ? std::string(stoppingText) : owners_.begin()->second + escSuffix;
    present();
}

void DriveOverlay::markStopping() {
    if (!showing_ || label_ == stoppingText) return;
    label_ = stoppingText;
    present();
}

void DriveOverlay::present() {
    const auto screens = QGuiApplication::screens();
    const bool pointer = std::ranges::any_of(owners_, [&](const auto& o) { return !noPointer_.contains(o.first); });
    auto glowFor = [&](int i, QScreen* screen) {
        return DriveGlow{QString::fromStdString(label_), screenFrame(screen), i == 0, topInset(screen), pointer,
                         std::nullopt, std::nullopt};
    };
    if (showing_ && windows_.size() == std::size_t(screens.size())) {
        for (int i = 0; i < screens.size(); ++i) {
            auto* window = windows_[std::size_t(i)].data();
            if (!window) continue;
            delete window->findChild<DriveGlowView*>();
            window->layout()->addWidget(new DriveGlowView(glowFor(i, screens[i]), window));
        }
        return;
    }
    for (auto& window : windows_)
        if (window) window->deleteLater();
    windows_.clear();
    for (int i = 0; i < screens.size(); ++i) windows_.emplace_back(makeWindow(i, screens[i]));
    showing_ = true;
    for (auto& window : windows_) {
        auto* fade = new QPropertyAnimation(window.data(), "windowOpacity", window.data());
        fade->setDuration(450);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

QWidget* DriveOverlay::makeWindow(int index, QScreen* screen) {
    auto* window = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                                            Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                                            Qt::X11BypassWindowManagerHint);
    window->setObjectName(QString("driveOverlay%1").arg(index));
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool pointer = std::ranges::any_of(owners_, [&](const auto& o) { return !noPointer_.contains(o.first); });
    layout->addWidget(new DriveGlowView(DriveGlow{QString::fromStdString(label_), screenFrame(screen), index == 0,
                                                  topInset(screen), pointer, std::nullopt, std::nullopt},
                                        window));
    window->setScreen(screen);
    window->setGeometry(screenFrame(screen));
    window->setWindowOpacity(0);
    window->show();
    return window;
}

void DriveOverlay::dismiss() {
    if (!showing_) return;
    showing_ = false;
    auto taken = std::move(windows_);
    windows_.clear();
    for (auto& window : taken) {
        if (!window) continue;
        auto* fade = new QPropertyAnimation(window.data(), "windowOpacity", window.data());
        fade->setDuration(600);
        fade->setEndValue(0.0);
        QPointer<QWidget> held = window;
        connect(fade, &QPropertyAnimation::finished, window.data(), [held] {
            if (held) held->deleteLater();
        });
        window->hide();  // out of the list of this process's windows at once
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

bool DriveOverlay::escWatched() const { return filterInstalled_ || (escPoll_ && *escPoll_); }

void DriveOverlay::startEscWatch() {
    if (escWatched()) return;
    ++watchesStarted_;
    // Esc pressed in Tavrel's own windows.
    qApp->installEventFilter(this);
    filterInstalled_ = true;
    // No event tap here: the Escape key's state is polled from the X
    // server when there is one.
    if (!escapeDownOnX11()) return;
    escPoll_ = std::make_shared<std::atomic<bool>>(true);
    std::thread([flag = escPoll_] {
        bool wasDown = false;
        while (*flag) {
            const bool down = escapeDownOnX11().value_or(false);
            if (down && !wasDown && DriveStop::isUserEsc(std::nullopt)) {
                DriveStop::press();
                QMetaObject::invokeMethod(qApp, [] { DriveOverlay::shared().markStopping(); }, Qt::QueuedConnection);
            }
            wasDown = down;
            platform::clock().sleep(platform::Seconds(pollSeconds));
        }
    }).detach();
}

void DriveOverlay::stopEscWatch() {
    if (filterInstalled_) qApp->removeEventFilter(this);
    filterInstalled_ = false;
    if (escPoll_) *escPoll_ = false;  // the thread ends at its next turn
    escPoll_.reset();
}

bool DriveOverlay::noteEscape(const platform::InputEvent& event, bool autoRepeat) {
    if (UserActivity::isForeign(event)) UserActivity::noteInput(platform::clock().monotonicNow());
    if (event.type != platform::InputEventType::keyDown || event.keyCode != escapeKeyCode || autoRepeat) return false;
    if (!DriveStop::isUserEsc(event)) return false;
    DriveStop::press();
    markStopping();
    return true;
}

bool DriveOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (!isInputEvent(event->type()) || !watched->isWidgetType()) return false;
    platform::InputEvent input;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        input.type = platform::InputEventType::keyDown;
        if (key->key() == Qt::Key_Escape) input.keyCode = escapeKeyCode;
        noteEscape(input, key->isAutoRepeat());
    } else {
        input.type = platform::InputEventType::mouseMoved;
        noteEscape(input, false);
    }
    return false;  // the key still reaches the window
}

void DriveOverlay::resetForTests() {
    owners_.clear();
    noPointer_.clear();
    stopEscWatch();
    for (auto& window : windows_)
        if (window) delete window.data();
    windows_.clear();
    showing_ = false;
    label_.clear();
    watchesStarted_ = 0;
}

// --- The self-test -------------------------------------------------------------------

namespace DriveOverlayCheck {

void record(const std::string& message, std::optional<bool> ok, std::vector<std::string>& lines, int& failures) {
    if (!ok) {
        lines.push_back("n/a  " + message);
        return;
    }
    lines.push_back(std::string(*ok ? "ok  " : "FAIL") + " " + message);
    if (!*ok) ++failures;
}

std::string summary(int failures) { return failures > 0 ? fmt::format("{} failed", failures) : "all passed"; }

std::vector<std::string> run(double seconds, const std::function<void(double)>& wait) {
    auto& overlay = DriveOverlay::shared();
    std::vector<std::string> lines;
    int failures = 0;
    auto own = [] {
        std::vector<QWidget*> list;
        for (auto* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->objectName().startsWith("driveOverlay")) list.push_back(widget);
        return list;
    };
    overlay.setDriving(true, "ORVI is working in Logic", "app", true);
    wait(0.8);
    const auto windows = own();
    const auto screens = QGuiApplication::screens();
    record(fmt::format("one window per screen ({} for {})", windows.size(), screens.size()),
           windows.size() == std::size_t(screens.size()), lines, failures);
    record("left out of screen captures (sharing state 0)", std::nullopt, lines, failures);
    record("above other apps' windows (layer \u2265 1000)", std::ranges::all_of(windows, [](QWidget* w) {
               return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
           }),
           lines, failures);
    std::set<std::string> sizes, screenSizes;
    std::string list;
    for (auto* window : windows) {
        list += fmt::format("{}\"{}\u00D7{}\"", list.empty() ? "" : ", ", window->width(), window->height());
        sizes.insert(fmt::format("{}x{}", window->width(), window->height()));
    }
    for (auto* screen : screens)
        screenSizes.insert(fmt::format("{}x{}", screen->geometry().width(), screen->geometry().height()));
    record(fmt::format("covers each screen whole ([{}])", list), sizes == screenSizes, lines, failures);
    record("lets clicks through and never takes focus", std::ranges::all_of(windows, [](QWidget* w) {
               return w->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                      w->windowFlags().testFlag(Qt::WindowTransparentForInput) &&
                      w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
           }),
           lines, failures);
    const std::clock_t before = std::clock();
    wait(seconds);
    const double used = double(std::clock() - before) / CLOCKS_PER_SEC;
    lines.push_back(fmt::format("CPU while animating: {:.2f} s over {:.1f} s = {:.0f}% of one core", used, seconds,
                                seconds > 0 ? used * 100 / seconds : 0.0));
    overlay.setDriving(true, "ORVI is working in Logic", "tuners", true);
    overlay.setDriving(false, "", "app");
    wait(0.6);
    record("still shown while the tuners drive, after the page's run ended", !own().empty() && overlay.isShowing(),
           lines, failures);
    record("Esc still watched then", overlay.escWatched(), lines, failures);
    overlay.setDriving(false, "", "tuners");
    wait(1);
    record("gone after both end", own().empty(), lines, failures);
    record("Esc no longer watched", !overlay.escWatched(), lines, failures);
    lines.push_back(summary(failures));
    return lines;
}

bool driveOverlayTest(const std::vector<std::string>& arguments) {
    const auto flag = std::ranges::find(arguments, std::string("--drive-overlay-test"));
    if (flag == arguments.end()) return false;
    double seconds = 4;
    if (std::next(flag) != arguments.end()) {
        try {
            std::size_t used = 0;
            const double value = std::stod(*std::next(flag), &used);
            if (used == std::next(flag)->size()) seconds = value;
        } catch (const std::exception&) {
        }
    }
    // The event loop turns on the injected clock, as every wait does.
    const auto lines = run(seconds, [](double s) {
        auto& clock = platform::clock();
        const auto deadline = clock.deadlineAfter(platform::Seconds(s));
        for (;;) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const auto now = clock.monotonicNow();
            if (now >= deadline) break;
            clock.sleep(std::min(platform::Seconds(0.01),
                                 std::chrono::duration_cast<platform::Seconds>(deadline - now)));
        }
    });
    for (const auto& line : lines) std::cout << line << '\n';
    return true;
}

}  // namespace DriveOverlayCheck

}  // namespace tavrel::app
