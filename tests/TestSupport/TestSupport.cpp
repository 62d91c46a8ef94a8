#include "TestSupport/TestSupport.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace tavrel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = fs::temp_directory_path() / ("tavrel-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::optional<fs::path> corpus() {
    if (const char* env = std::getenv("TAVREL_CORPUS"); env && *env) {
        if (fs::is_directory(env)) return fs::path(env);
    }
    auto candidate = fs::path(TAVREL_SOURCE_DIR) / ".." / "shared" / "corpus";
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
    return std::nullopt;
}

fs::path testHome() {
    const char* home = std::getenv("HOME");
    return home ? fs::path(home) : fs::path();
}

}  // namespace tavrel::test
