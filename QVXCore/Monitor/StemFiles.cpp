#include "QVXCore/Monitor/StemFiles.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/System/ServiceSlot.h"

namespace tavrel {

namespace {

class AudioStemFile final : public StemFile {
public:
    explicit AudioStemFile(platform::AudioFile file) : file_(std::move(file)) {}
    const std::filesystem::path& path() const override { return file_.path(); }
    int64_t length() const override { return file_.length(); }
    double sampleRate() const override { return file_.sampleRate(); }
    int channels() const override { return file_.channels(); }
    std::expected<int64_t, std::string> read(int64_t from, platform::AudioBuffer& into, int64_t frames) override {
        if (auto sought = file_.seek(from); !sought) return std::unexpected(sought.error().message);
        auto got = file_.read(into, frames);
        if (!got) return std::unexpected(got.error().message);
        return *got;
    }

private:
    platform::AudioFile file_;
};

platform::ServiceSlot<StemFiles>& slot() {
    static platform::ServiceSlot<StemFiles> instance([] { return std::make_shared<AudioStemFiles>(); });
    return instance;
}

}  // namespace

std::expected<std::shared_ptr<StemFile>, std::string> AudioStemFiles::open(const std::filesystem::path& path) {
    auto file = platform::AudioFile::open(path);
    if (!file) return std::unexpected(file.error().message);
    return std::make_shared<AudioStemFile>(std::move(*file));
}

StemFiles& stemFiles() { return slot().get(); }
void setStemFiles(std::shared_ptr<StemFiles> replacement) { slot().set(std::move(replacement)); }
void resetStemFiles() { slot().reset(); }

}  // namespace tavrel
