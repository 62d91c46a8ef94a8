// uninstall-tavrel: lists or moves what Tavrel left ("--plan", "--run"),
// draws its window into a picture ("--render", "--state"), or opens it.
#include "main/CommandLine.h"

int main(int argc, char** argv) { return tavrel::uninstaller::CommandLine::main(argc, argv); }
