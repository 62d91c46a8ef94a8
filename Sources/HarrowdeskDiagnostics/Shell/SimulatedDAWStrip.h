#pragma once

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

namespace tavrel::platform {
class SimulatedStudio;
struct StudioLive;
}

namespace tavrel::app {

class KitLabel;
class ScanViewModel;
class StyledButton;

// The DAWs of this build: the simulated studio, started once for the
// program with the process's scheduling clock.
namespace SimulatedDAWs {
// Installs a running clock and the studio (Logic holding "daduvoru",
// saved under "<data>/Tavrel/Simulated DAWs", with Pro Tools and Live to
// start from the strip); the DAWs' home-relative folders go to
// "<data>/Tavrel/DAW Home".
void start();
// Live as the studio runs it: "daduvoru" with our script from the
// application's resources (else the source tree) installed in the User
// Library under `home`, where Live also keeps its log.
platform::StudioLive live(const std::filesystem::path& home);
// The studio; null when none was started.
platform::SimulatedStudio* studio();
// Tests: the studio to show (not owned); nullptr forgets it.
void setStudio(platform::SimulatedStudio* studio);
}  // namespace SimulatedDAWs

// The strip across the top of the window on this build: it says that the
// DAWs are simulated, lets the user quit and start each one, and shows the
// session line and the open-projects note.
class SimulatedDAWStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* notice = "Simulated DAWs — no real DAW is touched.";
    static constexpr int height = 40;

    SimulatedDAWStrip(platform::SimulatedStudio& studio, ScanViewModel& scanner, QWidget* parent = nullptr);

    // "Logic Pro runs daduvoru." or "Logic Pro is not running."
    static std::string logicLine(const platform::SimulatedStudio& studio);
    StyledButton& logicButton() const { return *logicButton_; }
    // "Pro Tools runs midnight drive." or "Pro Tools is not running."; empty
    // when the studio has no Pro Tools.
    static std::string proToolsLine(const platform::SimulatedStudio& studio);
    StyledButton& proToolsButton() const { return *proToolsButton_; }
    // "Ableton Live runs daduvoru." or "Ableton Live is not running."; why
    // it did not start, after a start that failed; empty when the studio
    // has no Live.
    std::string liveLine() const;
    StyledButton& liveButton() const { return *liveButton_; }
    QString sessionText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    platform::SimulatedStudio& studio_;
    ScanViewModel& scanner_;
    KitLabel* logic_;
    KitLabel* session_;
    StyledButton* logicButton_;
    KitLabel* proTools_;
    StyledButton* proToolsButton_;
    KitLabel* live_;
    StyledButton* liveButton_;
    std::string liveProblem_;
};

}  // namespace tavrel::app
