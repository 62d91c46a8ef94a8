#pragma once

#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Organise/RunControl.h"

#include <optional>
#include <string>
#include <vector>

// One project of an export run, step by step. Private to the run; its steps
// are spread over ExportRunEngine.cpp (open to close), ExportRunDelivery.cpp
// (stems, master and the checks after the mixes) and ExportRunMixes.cpp.
namespace tavrel::ExportRun::detail {

class ProjectRun {
public:
    ProjectRun(const Plan& plan, Environment& environment, RunControl& control, int index,
               std::optional<URL> url, const StatusCallback& onStatus);

    // Every step, then the finishing; gives the project's outcome.
    SessionOutcome run();

private:
    // Operations every step uses.
    void setStatus(Step step, Status status);
    void stopAt(Step step, std::string sentence, const std::vector<std::string>& lines = {});
    void addWarnings(Step step, const std::vector<std::string>& lines);
    bool stopped() const { return outcome_.stoppedAt.has_value(); }
    // The pause check before a step: false stops at it.
    bool goOnBefore(Step step);

    void setUp();
    void openStep();
    void saveStep();
    void groupStep();
    void stemsStep();
    void masterStep();
    void mixesStep();
    void checksAfterMixes();
    void closeStep();
    void finish();

    // After export (files, not the DAW).
    std::string convertStems(int rate);
    std::string convertMix(int rate);
    void cutAtMusicEnd();
    std::optional<std::string> missingAudioSentence(const Report& stems) const;
    // The stems folder when there is one, else the master folder.
    std::optional<URL> deliveryFolder() const;

    const Plan& plan_;
    Environment& env_;
    RunControl& control_;
    int index_;
    std::optional<URL> url_;
    const StatusCallback& onStatus_;

    SessionOutcome outcome_;
    std::string daw_;
    std::string word_;
    Front front_;
    bool openedHere_ = false;
    bool clean_ = false;
    std::optional<std::vector<std::string>> openDetails_;
};

// "check(s) did not pass" → "note(s), in the report", then "did not pass" →
// "noted".
std::string softWords(std::string summary);
// wav, aif, aiff, caf in any case.
bool isPCM(const URL& file);

}  // namespace tavrel::ExportRun::detail
