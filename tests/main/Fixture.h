#pragma once

#include "main/Folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tavrel::uninstaller::test {

// A fresh home under the test's temporary one, with its own XDG folders.
struct HomeFixture : ::testing::Test {
    fs::path root;
    Folders folders;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(std::getenv("HOME")) / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "home");
        folders = Folders::forHome(root / "home");
        folders.dataDirs = {root / "share"};
    }

    static void write(const fs::path& path, const std::string& text = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static void install(const fs::path& folder, const std::string& identifier = bundleID) {
        write(folder / "bin/tavrel", "#!/bin/sh\n");
        fs::create_directories(folder / "share/tavrel");
        write(folder / "install.json", "{\"identifier\":\"" + identifier + "\"}");
    }
    static void entry(const fs::path& path, const fs::path& program) {
        write(path, "[Desktop Entry]\nType=Application\nExec=" + program.string() + " %U\n");
    }
};

}  // namespace tavrel::uninstaller::test
