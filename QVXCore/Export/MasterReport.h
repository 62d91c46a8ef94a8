#pragma once

#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Master/MasterSpec.h"

#include <filesystem>
#include <string>

// The master's section of a delivery's Markdown report, added after the
// master bounce of every DAW.
namespace tavrel::MasterReport {

// "## Master" with the spec, then either why it was not bounced or the
// checks and files tables.
std::string section(const MasterBounceResult& result, const MasterSpec& spec);

// Adds the section to the end of the delivery folder's existing report by
// rewriting it whole, so that a crash leaves the old report or the new one.
// Nothing happens when there is no report yet or it cannot be written.
void appendSection(const MasterBounceResult& result, const MasterSpec& spec, const std::filesystem::path& folder);

}  // namespace tavrel::MasterReport
