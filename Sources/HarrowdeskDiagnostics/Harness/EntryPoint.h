#pragma once

#include "Sources/HarrowdeskDiagnostics/Harness/DispatchChain.h"

#include <optional>
#include <ostream>

// The program's front door, in a fixed order: the release gate, the
// edition's identity, the check run, the two switches, the dispatch chain,
// and otherwise the application.
namespace tavrel::app::EntryPoint {

// Whether this is a release build (the TAVREL_RELEASE option): its gate
// admits "--render-icon" alone; otherwise every flag passes.
bool releaseBuild();

// Step 1. The exit status 64 when the gate refuses an argument (named on
// `err` in one write); none when the line passes.
std::optional<int> gate(const Arguments& arguments, bool release, std::ostream& err);

// Steps 2 to 4: the pro-tools edition's product name and secret-store
// prefix; a check run's delivery notes in the temporary folder; the
// "--each-colour" and "--verify" switches. Needs the edition to be readable.
void prepare(const Arguments& arguments);

// Steps 1 to 5: the exit status when the run ends here; none when the
// application should start.
std::optional<int> run(const Arguments& arguments, const DispatchChain& chain, bool release, std::ostream& err);

// The whole program.
int main(int argc, char** argv);

}  // namespace tavrel::app::EntryPoint
