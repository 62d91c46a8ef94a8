#pragma once

#include "main/Folders.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::uninstaller {

// The keyring items of these services are the application's sign-in: both
// editions' account and cloud tokens.
inline constexpr std::string_view keychainServices[] = {
    "com.oskiva.tavrel.account",
    "com.oskiva.tavrel.cloud",
    "com.oskiva.brisolt.account",
    "com.oskiva.brisolt.cloud",
};

// Where sign-in items live. Clearing reports nothing.
class Keyring {
public:
    virtual ~Keyring() = default;
    // Every item whose "service" is `service`, whatever its account.
    virtual void clear(std::string_view service) = 0;
};

// The desktop keyring through libsecret; each clear gives up after 15 s.
class SecretServiceKeyring final : public Keyring {
public:
    void clear(std::string_view service) override;
};

namespace Remover {

using Failure = std::pair<fs::path, std::string>;

struct QuitOptions {
    std::vector<fs::path> installs;  // a process runs one of these to count
    fs::path procRoot = "/proc";
    std::vector<fs::path> sockets;   // empty: the application's own sockets
};

// The application's single-instance sockets (both editions').
std::vector<fs::path> applicationSockets();

// Asks every running copy to quit ("quit" on its socket, else SIGTERM),
// then waits up to 12 s; true when none is left running.
bool quitTavrel(const QuitOptions& options);

void forgetSignIn(Keyring& keyring);

// The fallback when our own Trash fails; true when it took the item.
using Recycle = std::function<bool(const fs::path&)>;
bool gioRecycle(const fs::path& item);

// Moves each existing item to the Trash, or into `into` under a free name.
// Returns the items not moved with the system's text, in item order.
std::vector<Failure> move(const std::vector<fs::path>& items, const std::optional<fs::path>& into,
                          const Folders& folders, const Recycle& recycle = gioRecycle);

// Moves one item into this user's Trash by the freedesktop.org standard;
// 0 or the errno.
int moveToTrash(const fs::path& item, const Folders& folders);

}  // namespace Remover

}  // namespace tavrel::uninstaller
