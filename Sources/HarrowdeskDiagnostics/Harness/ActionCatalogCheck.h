#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/AppAction.h"

#include <string>
#include <vector>

// "--action-catalog-check": that every offered action has an id the
// assistant's service accepts, that no id and no key command is used twice,
// and which actions go without a key command.
namespace tavrel::app::ActionCatalogCheck {

struct Report {
    std::vector<std::string> lines;  // five, in order
    int status = 0;                  // 1 when any list of problems is not empty
};

// "^[a-z][a-z0-9_]{0,48}$" as a whole.
bool acceptsId(const std::string& id);

// The check over `actions`, in catalogue order. The jumps to single pages
// never have a key: they are left out of the fifth line and of the status.
Report check(const std::vector<const AppAction*>& actions);

// The check over the actions this run's edition offers: prints the five
// lines and gives the exit status.
int run();

}  // namespace tavrel::app::ActionCatalogCheck
