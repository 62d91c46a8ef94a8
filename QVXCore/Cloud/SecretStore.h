#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavrel {

// Secrets that outlive the process, as opaque bytes under a text key. Never
// written to a plain file or a log.
class SecretStore {
public:
    // A write that did not happen; what() is a sentence for the user.
    class Failure : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual ~SecretStore() = default;
    // Never fails: any failure reads as none.
    virtual std::optional<std::string> read(const std::string& key) = 0;
    // Replaces any value under the key. Throws Failure.
    virtual void write(const std::string& bytes, const std::string& key) = 0;
    // Never fails, also when nothing was there.
    virtual void remove(const std::string& key) = 0;
};

// In memory, for check mode and tests.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& bytes, const std::string& key) override;
    void remove(const std::string& key) override;

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

}  // namespace tavrel
