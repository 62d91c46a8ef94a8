#include "QVXCore/Cloud/KeychainSecretStore.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tavrel;

namespace {

constexpr const char* insideSession = "TAVREL_INSIDE_KEYRING_SESSION";

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

struct PrefixReset {
    ~PrefixReset() { KeychainSecretStore::setPrefixRewrite(std::nullopt); }
};

}  // namespace

TEST(MemorySecretStore, ReadsWritesAndRemoves) {
    MemorySecretStore store;
    EXPECT_EQ(store.read("dropbox"), std::nullopt);
    store.remove("dropbox");
    store.write(std::string("a\0b", 3), "dropbox");
    store.write("second", "dropbox");
    EXPECT_EQ(store.read("dropbox"), "second");
    store.remove("dropbox");
    EXPECT_EQ(store.read("dropbox"), std::nullopt);
}

TEST(KeychainSecretStore, TheEditionsSwapAppliesToStoresMadeAfterIt) {
    PrefixReset reset;
    KeychainSecretStore before("com.oskiva.tavrel.cloud");
    KeychainSecretStore::setPrefixRewrite(KeychainSecretStore::PrefixRewrite{"com.oskiva.tavrel.", "com.oskiva.brisolt."});
    EXPECT_EQ(KeychainSecretStore("com.oskiva.tavrel.account").service(), "com.oskiva.brisolt.account");
    EXPECT_EQ(KeychainSecretStore("org.other.cloud").service(), "org.other.cloud");
    EXPECT_EQ(before.service(), "com.oskiva.tavrel.cloud");
}

TEST(KeychainSecretStore, WithoutASecretServiceReadsNoneAndWritesFail) {
    // The test main points the session bus at a socket that does not exist.
    KeychainSecretStore store("com.oskiva.tavrel.cloud");
    EXPECT_EQ(store.read("dropbox"), std::nullopt);
    try {
        store.write("{}", "dropbox");
        FAIL() << "the write claimed to succeed";
    } catch (const SecretStore::Failure& failure) {
        EXPECT_TRUE(std::string(failure.what()).starts_with("The secret couldn't be kept in the keyring: "));
    }
    store.remove("dropbox");  // never fails
}

// Runs itself again inside a private session bus with an unlocked keyring.
TEST(KeychainSecretStore, RealKeyring) {
    if (!std::getenv(insideSession)) {
        if (!std::filesystem::exists("/usr/bin/dbus-run-session") || !std::filesystem::exists("/usr/bin/gnome-keyring-daemon"))
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
        const std::string command =
            std::string("env ") + insideSession + "=1 dbus-run-session -- sh -c "
            "'printf tavrel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 && "
            "TAVREL_KEYRING_BUS=\"$DBUS_SESSION_BUS_ADDRESS\" exec \"$0\" "
            "--gtest_filter=KeychainSecretStore.RealKeyring' '" + selfPath() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "the run inside the keyring session failed";
        return;
    }
    // The test main pointed the bus away; this run has a private one.
    const char* bus = std::getenv("TAVREL_KEYRING_BUS");
    ASSERT_TRUE(bus && *bus);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
    KeychainSecretStore store("com.oskiva.tavrel.cloud");
    KeychainSecretStore other("com.oskiva.tavrel.account");
    EXPECT_EQ(store.read("dropbox"), std::nullopt);
    const std::string tokens = R"({"access":"a","refresh":"r","expires":1})";
    store.write(tokens, "dropbox");
    EXPECT_EQ(store.read("dropbox"), tokens);
    // A second write replaces the item in place.
    store.write(std::string("bytes\0with nul", 14), "dropbox");
    EXPECT_EQ(store.read("dropbox"), std::string("bytes\0with nul", 14));
    // Items are told apart by service and account.
    EXPECT_EQ(other.read("dropbox"), std::nullopt);
    EXPECT_EQ(store.read("googledrive"), std::nullopt);
    store.remove("dropbox");
    EXPECT_EQ(store.read("dropbox"), std::nullopt);
    store.remove("dropbox");
}
