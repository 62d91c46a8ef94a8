#include "Platform/Power/LinuxPower.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <optional>

namespace tavrel::platform {

namespace {

struct Error {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~Error() { sd_bus_error_free(&error); }
};

struct Message {
    sd_bus_message* message = nullptr;
    ~Message() { sd_bus_message_unref(message); }
};

constexpr const char* kSaver = "org.freedesktop.ScreenSaver";

class LinuxHold final : public PowerHold {
public:
    LinuxHold(std::string who, std::string why, bool display)
        : who_(std::move(who)), why_(std::move(why)), display_(display) {
        std::lock_guard lock(mutex_);
        takeSleep();
        if (display_) takeDisplay();
    }
    ~LinuxHold() override { release(); }

    void reassert() override {
        std::lock_guard lock(mutex_);
        if (released_) return;
        if (inhibitor_ < 0) takeSleep();
        if (display_ && (!cookie_ || saverOwner() != owner_)) takeDisplay();
    }

    void release() override {
        std::lock_guard lock(mutex_);
        if (released_) return;
        released_ = true;
        if (inhibitor_ >= 0) ::close(inhibitor_);
        inhibitor_ = -1;
        if (session_ && cookie_) {
            Error e;
            sd_bus_call_method(session_, kSaver, "/org/freedesktop/ScreenSaver", kSaver, "UnInhibit", &e.error,
                               nullptr, "u", *cookie_);
        }
        cookie_.reset();
        if (session_) sd_bus_flush_close_unref(session_);
        session_ = nullptr;
    }

private:
    // The inhibitor lock: logind keeps it while our descriptor is open.
    void takeSleep() {
        sd_bus* bus = nullptr;
        if (sd_bus_open_system(&bus) < 0) return;
        Error e;
        Message reply;
        const char* what = display_ ? "sleep:idle" : "sleep";
        if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "Inhibit", &e.error, &reply.message, "ssss", what,
                               who_.c_str(), why_.c_str(), "block") >= 0) {
            int fd = -1;
            // The message owns its descriptor; ours outlives it.
            if (sd_bus_message_read(reply.message, "h", &fd) >= 0 && fd >= 0)
                inhibitor_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        }
        sd_bus_flush_close_unref(bus);
    }

    // The screen saver's inhibition lives as long as our connection.
    void takeDisplay() {
        if (!session_ && sd_bus_open_user(&session_) < 0) {
            session_ = nullptr;
            return;
        }
        cookie_.reset();
        owner_ = saverOwner();
        if (owner_.empty()) return;
        Error e;
        Message reply;
        uint32_t cookie = 0;
        if (sd_bus_call_method(session_, kSaver, "/org/freedesktop/ScreenSaver", kSaver, "Inhibit", &e.error,
                               &reply.message, "ss", who_.c_str(), why_.c_str()) >= 0 &&
            sd_bus_message_read(reply.message, "u", &cookie) >= 0)
            cookie_ = cookie;
    }

    // The unique name serving the screen saver now; empty when none does.
    std::string saverOwner() {
        if (!session_) return {};
        Error e;
        Message reply;
        const char* owner = nullptr;
        if (sd_bus_call_method(session_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", &e.error, &reply.message, "s", kSaver) < 0 ||
            sd_bus_message_read(reply.message, "s", &owner) < 0 || !owner)
            return {};
        return owner;
    }

    std::mutex mutex_;
    const std::string who_, why_;
    const bool display_;
    bool released_ = false;
    int inhibitor_ = -1;
    sd_bus* session_ = nullptr;
    std::optional<uint32_t> cookie_;
    std::string owner_;
};

}  // namespace

LinuxPower::LinuxPower(std::string product) : product_(std::move(product)) {}

std::shared_ptr<PowerHold> LinuxPower::hold(const std::string& why, bool display) {
    return std::make_shared<LinuxHold>(product_, why, display);
}

}  // namespace tavrel::platform
