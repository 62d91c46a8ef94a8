#include "Platform/Power/LinuxPower.h"
#include "Platform/Session/LogindSleepWatch.h"
#include "Platform/Session/LogindUserSession.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::platform {
namespace {

constexpr const char* insideBus = "TAVREL_INSIDE_PRIVATE_BUS";

// login1 and a screen saver of our own on a private bus: records Inhibit,
// hands out the writing end of a pipe and keeps the reading end, so it sees
// the hold go when the pipe reads end-of-file; answers the session hints.
struct Login1StandIn {
    struct Inhibit {
        std::string what, who, why, mode;
        int readEnd = -1;
    };
    std::mutex mutex;
    std::vector<Inhibit> inhibits;
    std::vector<std::string> saverCalls;
    bool locked = true;
    uint64_t idleSinceMonotonic = 0;
    sd_bus* bus = nullptr;
    std::atomic<bool> quit{false};
    std::thread thread;
    std::vector<sd_bus_slot*> slots;

    static Login1StandIn& of(void* data) { return *static_cast<Login1StandIn*>(data); }

    static int inhibit(sd_bus_message* m, void* data, sd_bus_error*) {
        Inhibit record;
        const char *what, *who, *why, *mode;
        if (sd_bus_message_read(m, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) < 0) return -errno;
        record = {what, who, why, mode, fds[0]};
        {
            std::lock_guard lock(of(data).mutex);
            of(data).inhibits.push_back(record);
        }
        const int r = sd_bus_reply_method_return(m, "h", fds[1]);
        ::close(fds[1]);
        return r;
    }
    static int saverInhibit(sd_bus_message* m, void* data, sd_bus_error*) {
        const char *app, *why;
        if (sd_bus_message_read(m, "ss", &app, &why) < 0) return -EINVAL;
        std::lock_guard lock(of(data).mutex);
        of(data).saverCalls.push_back(std::string("Inhibit ") + app + ": " + why);
        return sd_bus_reply_method_return(m, "u", 77u);
    }
    static int saverUninhibit(sd_bus_message* m, void* data, sd_bus_error*) {
        uint32_t cookie = 0;
        sd_bus_message_read(m, "u", &cookie);
        std::lock_guard lock(of(data).mutex);
        of(data).saverCalls.push_back("UnInhibit " + std::to_string(cookie));
        return sd_bus_reply_method_return(m, "");
    }
    static int simulateActivity(sd_bus_message* m, void* data, sd_bus_error*) {
        std::lock_guard lock(of(data).mutex);
        of(data).saverCalls.push_back("SimulateUserActivity");
        return sd_bus_reply_method_return(m, "");
    }
    static int emitSleep(sd_bus_message* m, void* data, sd_bus_error*) {
        int sleeping = 0;
        sd_bus_message_read(m, "b", &sleeping);
        sd_bus_emit_signal(of(data).bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", "b", sleeping);
        return sd_bus_reply_method_return(m, "");
    }
    static int stop(sd_bus_message* m, void* data, sd_bus_error*) {
        of(data).quit = true;
        return sd_bus_reply_method_return(m, "");
    }
    static int flag(sd_bus* bus, const char*, const char*, const char* property, sd_bus_message* reply, void* data,
                    sd_bus_error*) {
        (void)bus;
        std::lock_guard lock(of(data).mutex);
        const int value = std::string(property) == "LockedHint" ? of(data).locked : 1;
        return sd_bus_message_append(reply, "b", value);
    }
    static int micros(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* data,
                      sd_bus_error*) {
        std::lock_guard lock(of(data).mutex);
        const uint64_t value = std::string(property) == "IdleSinceHintMonotonic" ? of(data).idleSinceMonotonic : 0;
        return sd_bus_message_append(reply, "t", value);
    }

    static const sd_bus_vtable* managerTable() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Inhibit", "ssss", "h", inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("StopStandIn", "", "", stop, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("EmitSleep", "b", "", emitSleep, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
            SD_BUS_VTABLE_END};
        return table;
    }
    static const sd_bus_vtable* sessionTable() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("IdleHint", "b", flag, 0, 0),
            SD_BUS_PROPERTY("LockedHint", "b", flag, 0, 0),
            SD_BUS_PROPERTY("IdleSinceHint", "t", micros, 0, 0),
            SD_BUS_PROPERTY("IdleSinceHintMonotonic", "t", micros, 0, 0),
            SD_BUS_VTABLE_END};
        return table;
    }
    static const sd_bus_vtable* saverTable() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Inhibit", "ss", "u", saverInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("UnInhibit", "u", "", saverUninhibit, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("SimulateUserActivity", "", "", simulateActivity, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        return table;
    }

    bool start() {
        if (sd_bus_open_user(&bus) < 0) return false;
        sd_bus_slot* slot = nullptr;
        sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 managerTable(), this);
        slots.push_back(slot);
        sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session",
                                 sessionTable(), this);
        slots.push_back(slot);
        sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                 saverTable(), this);
        slots.push_back(slot);
        if (sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) return false;
        if (sd_bus_request_name(bus, "org.freedesktop.ScreenSaver", 0) < 0) return false;
        // Serves until asked to stop over the bus: no time-outs.
        thread = std::thread([this] {
            while (!quit) {
                const int r = sd_bus_process(bus, nullptr);
                if (r < 0) return;
                if (r > 0) continue;
                if (sd_bus_wait(bus, UINT64_MAX) < 0) return;
            }
        });
        return true;
    }

    // Asks the stand-in's own thread, which alone uses its connection.
    static void call(const char* method, int argument) {
        sd_bus* other = nullptr;
        if (sd_bus_open_user(&other) < 0) return;
        sd_bus_error e = SD_BUS_ERROR_NULL;
        if (std::string(method) == "EmitSleep")
            sd_bus_call_method(other, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", method, &e, nullptr, "b", argument);
        else
            sd_bus_call_method(other, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", method, &e, nullptr, "");
        sd_bus_error_free(&e);
        sd_bus_flush_close_unref(other);
    }

    void emitSleep(bool sleeping) { call("EmitSleep", sleeping ? 1 : 0); }

    void stopServing() {
        call("StopStandIn", 0);
        if (thread.joinable()) thread.join();
        for (auto* slot : slots) sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(bus);
    }

    // Whether logind would still see the hold: the writing end is open somewhere.
    static bool held(int readEnd) {
        pollfd p{readEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
};

// Runs itself again inside a private bus that stands in for both the system
// and the session bus; the real buses are never touched.
bool busToolsInstalled() {
    return std::filesystem::exists("/usr/bin/dbus-run-session") && std::filesystem::exists("/usr/bin/dbus-daemon");
}

bool runInsidePrivateBus(const char* test) {
    if (std::getenv(insideBus)) {
        // The test main pointed both buses away; this run has a private one.
        const char* bus = std::getenv("TAVREL_PRIVATE_BUS");
        if (bus && *bus) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus, 1);
        }
        return false;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string("env ") + insideBus +
                                "=1 dbus-run-session -- sh -c 'TAVREL_PRIVATE_BUS=\"$DBUS_SESSION_BUS_ADDRESS\" "
                                "exec \"$0\" --gtest_filter=" + test + "' '" + self + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the run inside the private bus failed: " << test;
    return true;
}

TEST(LinuxPower, InhibitorLockAndScreenSaverOnAPrivateBus) {
    if (!busToolsInstalled()) GTEST_SKIP() << "dbus-run-session or dbus-daemon is not installed";
    if (runInsidePrivateBus("LinuxPower.InhibitorLockAndScreenSaverOnAPrivateBus")) return;
    Login1StandIn standIn;
    ASSERT_TRUE(standIn.start());
    {
        LinuxPower power("Tavrel");
        auto sleepOnly = power.hold("Exporting “Nightly”", false);
        auto display = power.hold("Printing in place", true);
        display->reassert();
        {
            std::lock_guard lock(standIn.mutex);
            ASSERT_EQ(standIn.inhibits.size(), 2u);
            EXPECT_EQ(standIn.inhibits[0].what, "sleep");
            EXPECT_EQ(standIn.inhibits[0].who, "Tavrel");
            EXPECT_EQ(standIn.inhibits[0].why, "Exporting “Nightly”");
            EXPECT_EQ(standIn.inhibits[0].mode, "block");
            EXPECT_EQ(standIn.inhibits[1].what, "sleep:idle");
            // Re-asserting a hold that stands asks for nothing, and never simulates input.
            EXPECT_EQ(standIn.saverCalls, std::vector<std::string>{"Inhibit Tavrel: Printing in place"});
            EXPECT_TRUE(Login1StandIn::held(standIn.inhibits[0].readEnd));
            EXPECT_TRUE(Login1StandIn::held(standIn.inhibits[1].readEnd));
        }
        sleepOnly->release();
        EXPECT_FALSE(Login1StandIn::held(standIn.inhibits[0].readEnd));
        EXPECT_TRUE(Login1StandIn::held(standIn.inhibits[1].readEnd));
        display.reset();
        EXPECT_FALSE(Login1StandIn::held(standIn.inhibits[1].readEnd));
    }
    // The screen saver heard the release before the connection went.
    standIn.stopServing();
    EXPECT_EQ(standIn.saverCalls.back(), "UnInhibit 77");
    for (const auto& i : standIn.inhibits) ::close(i.readEnd);
}

TEST(LinuxPower, SessionHintsAndSleepFromLogind) {
    if (!busToolsInstalled()) GTEST_SKIP() << "dbus-run-session or dbus-daemon is not installed";
    if (runInsidePrivateBus("LinuxPower.SessionHintsAndSleepFromLogind")) return;
    Login1StandIn standIn;
    ASSERT_TRUE(standIn.start());
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    {
        std::lock_guard lock(standIn.mutex);
        standIn.idleSinceMonotonic = static_cast<uint64_t>(now.tv_sec - 400) * 1'000'000;
    }
    const auto state = readLogindSession();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->lockedHint);
    EXPECT_TRUE(state->idleHint);
    EXPECT_EQ(state->idleSinceMonotonicMicros, standIn.idleSinceMonotonic);

    std::mutex mutex;
    std::condition_variable heard;
    std::vector<bool> events;
    {
        LogindUserSession session;
        auto token = session.observeSleep([&](bool sleeping) {
            std::lock_guard lock(mutex);
            events.push_back(sleeping);
            heard.notify_all();
        });
        ASSERT_TRUE(token);
        ASSERT_TRUE(static_cast<LogindSleepWatch*>(token.get())->listening());
        // The watch's match was added synchronously, so both signals reach it.
        standIn.emitSleep(true);
        standIn.emitSleep(false);
        std::unique_lock lock(mutex);
        // Waits for the bus, not for time: the signals are already sent.
        heard.wait(lock, [&] { return events.size() >= 2; });
    }
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    standIn.stopServing();
}

}  // namespace
}  // namespace tavrel::platform
