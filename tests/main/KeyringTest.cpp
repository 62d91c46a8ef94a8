// Forgetting sign-in on the desktop keyring itself: gnome-keyring on a
// private session bus, with items stored the way the application stores them.
#include "main/Remover.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavrel::uninstaller::test {
namespace {

constexpr const char* insideSession = "UNINSTALLER_INSIDE_KEYRING_SESSION";

// The application's own schema: items carry a service and an account.
const SecretSchema* applicationSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.oskiva.tavrel.SecretStore";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

bool store(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    const bool stored = secret_password_store_sync(applicationSchema(), SECRET_COLLECTION_DEFAULT, service.c_str(),
                                                   "token", nullptr, &error, "service", service.c_str(), "account",
                                                   account.c_str(), nullptr);
    g_clear_error(&error);
    return stored;
}

bool present(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(applicationSchema(), nullptr, &error, "service", service.c_str(),
                                                "account", account.c_str(), nullptr);
    g_clear_error(&error);
    const bool found = secret != nullptr;
    secret_password_free(secret);
    return found;
}

TEST(RealKeyring, ForgetSignInClearsEveryAccountOfOurServicesOnly) {
    if (!std::getenv(insideSession)) {
        if (!std::filesystem::exists("/usr/bin/dbus-run-session") ||
            !std::filesystem::exists("/usr/bin/gnome-keyring-daemon"))
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string command =
            std::string("env ") + insideSession + "=1 dbus-run-session -- sh -c "
            "'printf tavrel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 && "
            "UNINSTALLER_KEYRING_BUS=\"$DBUS_SESSION_BUS_ADDRESS\" exec \"$0\" "
            "--gtest_filter=RealKeyring.*' '" + self + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "the run inside the keyring session failed";
        return;
    }
    // The test main pointed the bus away; this run has a private one.
    const char* bus = std::getenv("UNINSTALLER_KEYRING_BUS");
    ASSERT_TRUE(bus && *bus);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);

    for (const auto service : keychainServices)
        for (const char* account : {"dropbox", "googledrive"}) ASSERT_TRUE(store(std::string(service), account));
    ASSERT_TRUE(store("com.oskiva.tavrel.orvi", "dropbox"));

    SecretServiceKeyring keyring;
    Remover::forgetSignIn(keyring);

    for (const auto service : keychainServices)
        for (const char* account : {"dropbox", "googledrive"}) EXPECT_FALSE(present(std::string(service), account));
    EXPECT_TRUE(present("com.oskiva.tavrel.orvi", "dropbox"));
    // Nothing left to clear is no failure.
    Remover::forgetSignIn(keyring);
}

}  // namespace
}  // namespace tavrel::uninstaller::test
