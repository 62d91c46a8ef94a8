// Desktop entries in the applications and autostart folders, which any
// program may have written: the uninstaller reads the program of Exec.

#include "FuzzCheck.h"
#include "main/Plan.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto text = tavrel::fuzz::text(data, size);
    const auto program = tavrel::uninstaller::execProgram(text);
    if (!program) return 0;
    const std::string path = program->string();
    check(program->is_absolute());
    check(path.find('\0') == std::string::npos && path.find('\n') == std::string::npos);
    check(program->lexically_normal() == *program);
    return 0;
}
