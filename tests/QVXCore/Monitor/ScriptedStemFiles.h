#pragma once

// Stem files through the audio-file layer, with opens and reads made to fail,
// slowed on the injected clock, watched or held on cue.

#include "Platform/System/Clock.h"
#include "QVXCore/Monitor/StemFiles.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tavrel::test {

class ScriptedStemFiles final : public StemFiles, public std::enable_shared_from_this<ScriptedStemFiles> {
public:
    struct Read {
        std::filesystem::path path;
        int64_t from;
        int64_t frames;
        std::thread::id thread;
    };

    void failOpen(const std::filesystem::path& path) {
        std::lock_guard lock(mutex_);
        failOpen_.insert(path);
    }
    // The next `count` reads of the file fail.
    void failReads(const std::filesystem::path& path, int count) {
        std::lock_guard lock(mutex_);
        failReads_[path] = count;
    }
    // Each read takes this long on the injected clock.
    void slowReads(double seconds) {
        std::lock_guard lock(mutex_);
        slow_ = seconds;
    }
    // Runs before each read, outside the lock, on the reading thread.
    void onRead(std::function<void(const Read&)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    std::vector<Read> reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    std::size_t readsOf(const std::filesystem::path& path) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& r : reads_) n += r.path == path;
        return n;
    }

    std::expected<std::shared_ptr<StemFile>, std::string> open(const std::filesystem::path& path) override {
        {
            std::lock_guard lock(mutex_);
            if (failOpen_.contains(path)) return std::unexpected("\"" + path.filename().string() + "\" could not be opened.");
        }
        auto file = AudioStemFiles().open(path);
        if (!file) return std::unexpected(file.error());
        return std::make_shared<File>(shared_from_this(), std::move(*file));
    }

private:
    class File final : public StemFile {
    public:
        File(std::shared_ptr<ScriptedStemFiles> owner, std::shared_ptr<StemFile> file)
            : owner_(std::move(owner)), file_(std::move(file)) {}
        const std::filesystem::path& path() const override { return file_->path(); }
        int64_t length() const override { return file_->length(); }
        double sampleRate() const override { return file_->sampleRate(); }
        int channels() const override { return file_->channels(); }
        std::expected<int64_t, std::string> read(int64_t from, platform::AudioBuffer& into, int64_t frames) override {
            const Read read{path(), from, frames, std::this_thread::get_id()};
            std::function<void(const Read&)> hook;
            double slow = 0;
            bool fail = false;
            {
                std::lock_guard lock(owner_->mutex_);
                owner_->reads_.push_back(read);
                hook = owner_->hook_;
                slow = owner_->slow_;
                if (auto it = owner_->failReads_.find(path()); it != owner_->failReads_.end() && it->second > 0) {
                    --it->second;
                    fail = true;
                }
            }
            if (hook) hook(read);
            if (slow > 0) platform::clock().sleep(platform::Seconds(slow));
            if (fail) return std::unexpected(std::string("The disk could not be read."));
            return file_->read(from, into, frames);
        }

    private:
        std::shared_ptr<ScriptedStemFiles> owner_;
        std::shared_ptr<StemFile> file_;
    };

    mutable std::mutex mutex_;
    std::set<std::filesystem::path> failOpen_;
    std::map<std::filesystem::path, int> failReads_;
    double slow_ = 0;
    std::function<void(const Read&)> hook_;
    std::vector<Read> reads_;
};

}  // namespace tavrel::test
