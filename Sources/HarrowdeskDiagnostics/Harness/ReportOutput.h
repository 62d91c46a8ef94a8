#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// How the developer harness hands out a finished report: the lines joined
// with "\n" and ended with one more, to the file named after "--stats-out"
// or else to standard output.
namespace tavrel::app::Harness {

using Arguments = std::vector<std::string>;

// The report text of `lines` ("\n" for none).
std::string reportText(const std::vector<std::string>& lines);

// Writes the report for the command line `arguments` (the program path at
// element 0 or not). A "--stats-out" path has a leading "~" expanded and is
// written atomically; a file that cannot be written is named on `err` in one
// line, and the caller's exit status stays as it is.
void emitReportLines(const std::vector<std::string>& lines, const Arguments& arguments, std::ostream& out,
                     std::ostream& err);
// The same for this run's command line, standard output and standard error.
void emitReportLines(const std::vector<std::string>& lines);

// The argument after the position of "--stats-out", unchanged; none when the
// flag was not found or is last.
std::optional<std::string> statsOutPath(std::optional<std::size_t> position, const Arguments& arguments);

void appendReportLine(const std::string& line, std::vector<std::string>& lines);

// "~" or "~/…" at the start is the home folder.
std::string expandTilde(const std::string& path);

// This run's command line, program path first. The entry point sets it.
void setProcessArguments(Arguments arguments);
const Arguments& processArguments();

}  // namespace tavrel::app::Harness
