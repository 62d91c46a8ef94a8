// The program `tavrel`: everything goes through the entry point, which checks
// the command line, runs a developer command when one is asked for, and
// otherwise starts the application.
#include "Sources/HarrowdeskDiagnostics/Harness/EntryPoint.h"

int main(int argc, char** argv) { return tavrel::app::EntryPoint::main(argc, argv); }
