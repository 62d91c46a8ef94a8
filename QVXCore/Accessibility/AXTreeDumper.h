#pragma once

#include "QVXCore/Accessibility/AXTreeDumpResult.h"

#include <cstdint>

namespace tavrel {

class Redactor;

// A bounded, redacted dump of an application's main window for diagnostics.
namespace AXTreeDumper {

struct Options {
    int maxDepth = 18;
    int maxChildrenPerNode = 400;
    double budgetSeconds = 15.0;
    int maxNodes = 20000;
    bool includeAttributeNames = true;
};

inline constexpr const char* noMainWindowError =
    "No main window. Logic is running but has no window the Accessibility API can see (no project open, "
    "minimised, or the permission was just granted and has not taken effect).";

// Walks the main window of the process pre-order under a deadline of
// `budgetSeconds` from now and a cap of `maxNodes`; never fails.
AXTreeDumpResult dump(int32_t pid, const Redactor& redactor, const Options& options);

}  // namespace AXTreeDumper
}  // namespace tavrel
