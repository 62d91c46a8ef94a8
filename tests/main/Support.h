#pragma once

#include "main/Clock.h"
#include "main/Remover.h"

#include <map>
#include <set>
#include <string>

namespace tavrel::uninstaller::test {

// Installs a manual clock for the life of the object.
struct ScopedManualClock {
    ManualClock clock;
    Clock* previous;
    ScopedManualClock() : previous(setClock(&clock)) {}
    ~ScopedManualClock() { setClock(previous); }
};

// Items by service; clearing a service takes every account of it.
struct MemoryKeyring final : Keyring {
    std::multimap<std::string, std::string> items;
    void clear(std::string_view service) override { items.erase(std::string(service)); }
};

}  // namespace tavrel::uninstaller::test
