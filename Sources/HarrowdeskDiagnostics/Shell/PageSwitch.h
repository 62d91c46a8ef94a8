#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::app {

// The page groups of the main window, one sidebar entry each, in this order.
// Stored and compared as the raw value (the case name).
enum class PageGroup { prep, session, export_, listen, backup, projects, deliveries, library, settings };

inline constexpr std::array<PageGroup, 9> allPageGroups{
    PageGroup::prep,     PageGroup::session,    PageGroup::export_, PageGroup::listen,  PageGroup::backup,
    PageGroup::projects, PageGroup::deliveries, PageGroup::library, PageGroup::settings};

std::string_view rawValue(PageGroup group);
std::optional<PageGroup> pageGroupFromRawValue(std::string_view raw);

// Where the last page of each group is kept, handed in by the caller.
struct PageMemory {
    std::function<std::optional<std::string>(const std::string& key)> read;
    std::function<void(const std::string& page, const std::string& key)> write;
};

// The group model: page names and the per-group memory, without edition rules.
namespace PageGroups {
// The group's page names in their fixed order.
const std::vector<std::string_view>& pages(PageGroup group);
// The first group, in order, listing the page.
std::optional<PageGroup> containing(std::string_view page);
// "lastPage." and the group's raw value.
std::string memoryKey(PageGroup group);
// The group's pages that pass the test, in order.
std::vector<std::string_view> availablePages(PageGroup group, const std::function<bool(std::string_view)>& test);
// The remembered page when it is one of the group's and passes the test,
// else the first page that does, else none. Writes nothing.
std::optional<std::string> openPage(PageGroup group, const std::function<bool(std::string_view)>& test,
                                    const PageMemory& memory);
// Keeps the page as its group's last one, for groups of more than one page;
// an equal stored name is not written again.
void remember(std::string_view page, const PageMemory& memory);
}  // namespace PageGroups

// The edition's rules over the groups: what a group offers, where it opens
// and which group a page belongs to.
namespace PageSwitch {
std::vector<AppScreen> partsFor(PageGroup group);
std::optional<AppScreen> screenForGroup(PageGroup group);
PageGroup groupForScreen(AppScreen screen);
bool pageAvailable(std::string_view name);
bool screenAvailable(AppScreen screen);
// Only text counts; anything else stored reads as none.
std::optional<std::string> readPageMemory(const std::string& key);
void writePageMemory(const std::string& page, const std::string& key);
PageMemory settingsMemory();

// Whether an account with a token is signed in: the backup page needs one.
// Until the account model exists nobody is signed in; tests set their own.
void setSignedInSource(std::function<bool()> source);
bool signedIn();

// The segment title of a page: "export", "clean up" ("name files" in the
// pro-tools edition), "folders" for library, ...
std::string title(AppScreen screen);
}  // namespace PageSwitch

}  // namespace tavrel::app
