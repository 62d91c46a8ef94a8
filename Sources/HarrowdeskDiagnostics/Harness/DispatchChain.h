#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The developer harness's dispatch chain: a fixed order of steps, each with
// its flags and what answers them. The first step that answers runs and the
// process ends; when none does, the application starts.
namespace tavrel::app {

using Arguments = std::vector<std::string>;  // the program path first

struct DispatchStep {
    enum class Kind {
        switch_,    // "--each-colour", "--verify": set by the entry point, never answer
        presence,   // the flag is an element of the line
        value,      // the flag with an element after it, handed over unchanged
        remember,   // "--write-report": kept for a later step, never answers
        delegated,  // asked when one of its flags is present; true: it ran
        verdict,    // runs when its flag is present; passed gives 0, failed 1
    };
    using Command = std::function<int(const Arguments& arguments, const std::string& value)>;
    using Check = std::function<bool(const Arguments& arguments)>;

    std::vector<std::string> flags;
    Kind kind = Kind::delegated;
    // Touches views or models: called through the main-thread wrapper.
    bool mainThread = false;
    // presence and value steps: the exit status.
    Command command;
    // delegated: whether it recognised its flag and ran; verdict: passed.
    Check check;

    // A step whose command is not in this build declines.
    bool hasHandler() const { return static_cast<bool>(command) || static_cast<bool>(check); }
};

class DispatchChain {
public:
    explicit DispatchChain(std::vector<DispatchStep> steps) : steps_(std::move(steps)) {}

    // Every step of the harness in its order, without handlers.
    static std::vector<DispatchStep> table();
    // The table with the handlers of this build.
    static DispatchChain standard();

    const std::vector<DispatchStep>& steps() const { return steps_; }
    std::vector<DispatchStep>& steps() { return steps_; }
    // The step that lists `flag`; none when no step does.
    DispatchStep* step(std::string_view flag);

    // Walks the chain, reading `arguments` afresh for each step: the exit
    // status of the step that answered, none when none did.
    std::optional<int> dispatch(const Arguments& arguments) const;
    // Whether some step with a handler sees its flag on the line (the entry
    // point then draws without a display when there is none).
    bool mayAnswer(const Arguments& arguments) const;

    // Exact, case-sensitive, anywhere after the program path.
    static bool holds(const Arguments& arguments, std::string_view flag);
    // The element after the first `flag`; none when absent or last.
    static std::optional<std::string> valueAfter(const Arguments& arguments, std::string_view flag);

private:
    std::vector<DispatchStep> steps_;
};

}  // namespace tavrel::app
