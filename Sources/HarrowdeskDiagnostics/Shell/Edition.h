#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/DAWScope.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::app {

// Which of the three products this run is: decides the pages, the actions
// offered, the DAWs, the first page and the names shown. Fixed at start-up.
class Edition {
public:
    enum class Case : std::uint8_t { full, stemExporter, proTools };
    static constexpr std::size_t count = 3;

    constexpr Edition(Case value) : value_(value) {}
    constexpr Case value() const { return value_; }
    constexpr bool operator==(const Edition&) const = default;

    // "full", "stem-exporter", "pro-tools"; matched exactly.
    std::string_view rawValue() const;
    static std::optional<Edition> fromRawValue(std::string_view raw);

    // The edition of this run: launchEdition over the application's
    // arguments and the built-in edition, computed once.
    static Edition current();
    // "--edition" followed by a raw value wins; else the built-in value when
    // it is a raw value; else full. Arguments exclude the program path.
    static Edition launchEdition(const std::vector<std::string>& arguments, std::string_view builtIn);
    // The QVXEdition build setting ("" when none).
    static std::string_view builtIn();
    // What the entry point does right after reading the edition: the
    // pro-tools edition presents itself as "Brisolt".
    static void applyAtLaunch();
    // Tests: a fixed edition for `current`, or none to compute it again.
    static void setCurrentForTests(std::optional<Edition> edition);

    // "Brisolt" for pro-tools, else the product's name at the time of the call.
    std::string productName() const;
    static std::string currentProductName();
    // What identifiers (keychain services, queue labels) are built from:
    // "com.oskiva.brisolt." for pro-tools, else "com.oskiva.tavrel.".
    std::string_view identifierPrefix() const;
    // "Brisolt" for pro-tools, else "ORVI".
    std::string assistantName() const;

    bool shows(AppScreen screen) const;
    // Exclusion lists: an action added later is offered unless its id is
    // listed or its group is sounds.
    bool offers(AppActionGroup group, std::string_view id) const;
    std::vector<DAWKind> dawKinds() const;
    DAWScope dawScope() const { return DAWScope{dawKinds()}; }
    AppScreen firstScreen() const;

private:
    Case value_;
};

}  // namespace tavrel::app
