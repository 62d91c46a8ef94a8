#pragma once

#include "main/Model.h"

#include <QImage>

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::uninstaller::CommandLine {

// The process's arguments, the program path first.
using Arguments = std::vector<std::string>;

// The argument after the flag's first occurrence, whatever it is; none when
// the flag is absent or last.
std::optional<std::string> argument(const Arguments& arguments, std::string_view flag);
bool contains(const Arguments& arguments, std::string_view flag);

enum class Mode { plan, render, window };
// "--plan" or "--run" with values for "--home" and "--apps"; else "--render"
// with a value; else the window.
Mode choose(const Arguments& arguments);

// Lists the plan for "--home" and "--apps" and, with "--run", moves it into
// "--into". Gives the exit status: 0, 1 when an item stayed, 2 without "--into".
int plan(const Arguments& arguments, std::ostream& out);

// "working" (with `everything` on), "done" and "open" (`stillOpen`); any
// other word leaves the model as made.
void applyState(Model& model, std::string_view word);

// The view of `model` drawn at twice its size.
QImage picture(Model& model);

// Draws the "--state" stage to the "--render" path; an application object
// must exist. Gives the exit status.
int render(const Arguments& arguments, std::ostream& out);

// The whole program.
int main(int argc, char** argv);

}  // namespace tavrel::uninstaller::CommandLine
