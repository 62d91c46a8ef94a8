#pragma once

// The simulated Logic's File › Export › "All Tracks as Audio Files…" and the
// selected tracks' item, for tests of the stem export. A handle made by
// SimulatedLogic::stemExport() adds the items.
//
// The selected tracks' item reads "1 Track as Audio File…" or "N Tracks as
// Audio Files…" while tracks are selected, and "Track as Audio File…",
// greyed, while none is; it exports the tracks selected as it was pressed.
// Either item opens the export dialog, a save panel as a sheet on the project
// window: "Save As:" with the name field, a "Where:" pop-up (Go to Folder
// works on it), the five check boxes ("Bypass Effect Plug-ins", "Include
// Audio Tail", "Include Volume/Pan Automation", "Add resulting files to
// Project Browser", "Include Tempo Information"; bare ones have a static
// text after them), the range, type, depth and normalise pop-ups, Cancel and
// Export. Export closes it; after a moment the progress window ("Bouncing
// “<track>”", Cancel, Command-Period) shows, the Edit menu cannot be read,
// and one real file per track grows part by part on the process clock in
// the panel's folder: each track's sound as the test set it, stacks writing
// the sum of their members, "/" and ":" written as "_".

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

class SimulatedStemExport {
public:
    // What a track plays into its file.
    struct Sound {
        double peak = 0.5;       // of the tone; 0 is silence
        double frequency = 220;
        double noiseDb = 0;      // below 0: a noise floor at this level instead of the tone
        double seconds = 2;
    };
    struct Spec {
        std::vector<std::string> ticked{"Include Audio Tail"};  // as it opens
        std::vector<std::string> leftOut{};                       // boxes this Logic lacks
        std::vector<std::string> bare{};                          // boxes without a title
        std::vector<std::string> stuck{};                         // presses change nothing
        std::vector<std::string> missingPopUps{};                 // "range", "type", "depth", "normalize"
        double sampleRate = 48000;
        Seconds progressDelay{0.2};
        int parts = 4;
        Seconds partEvery{0.5};
        bool growsForever = false;
        bool writes = true;
        bool editMenuUnreadableWhileBusy = true;
        bool editMenuUnreadable = false;   // a Logic whose Edit menu never reads
        bool editMenuStaysUnreadable = false;  // once an export started, it never reads again
        std::optional<int> itemCount{};    // the selected tracks' item names this many, whatever is selected
    };

    SimulatedStemExport() = default;
    void setSpec(Spec spec);
    void setSound(const std::string& track, Sound sound);
    // The dialog's controls as Export found them.
    std::map<std::string, std::string> pressedSettings() const;
    // Files written, in order.
    std::vector<std::string> written() const;
    int dialogsCancelled() const;

private:
    friend class SimulatedLogic;
    explicit SimulatedStemExport(std::weak_ptr<simlogic::Host> host) : host_(std::move(host)) {}
    std::weak_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
