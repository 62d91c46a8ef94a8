#pragma once

#include <optional>
#include <string>
#include <vector>

// What the command line of this run says, worked out once: the arguments
// after the program path, and the conditions several parts of the shell ask.
namespace tavrel::app::RunConditions {

// Set once by the program before anything asks; tests set their own.
void setArguments(std::vector<std::string> arguments);
const std::vector<std::string>& arguments();

// "--render-ui" or "--render-account".
bool isRenderRun();
// A render run, "--selection-selftest" or "--tour-check": no tour, banners,
// lessons, inbox polling or automatic backups.
bool isScriptedRun();
// The argument after `flag`, when the flag is there and not last.
std::optional<std::string> valueAfter(const std::string& flag);

}  // namespace tavrel::app::RunConditions
