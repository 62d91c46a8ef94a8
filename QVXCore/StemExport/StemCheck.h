#pragma once

#include <string>

namespace tavrel {

// One named check of a written file: what was proved, whether it held, and
// a short sentence of what was measured. A warning is shown but does not
// count as a failure.
struct StemCheck {
    std::string name;
    bool passed = false;
    std::string detail;
    bool warning = false;

    bool operator==(const StemCheck&) const = default;
};

}  // namespace tavrel
