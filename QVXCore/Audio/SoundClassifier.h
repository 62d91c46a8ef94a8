#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

// A classifier of everyday sounds over windows of a file, in the label
// vocabulary the role analysis reads ("bass_drum", "hi_hat", "singing",
// "silence", ...). Nothing installs one in the product yet.
class SoundClassifier {
public:
    struct Classification {
        std::string identifier;
        double confidence = 0;

        bool operator==(const Classification&) const = default;
    };
    // One window's classifications, most confident first.
    using Window = std::vector<Classification>;
    using Observer = std::function<void(const Window&)>;

    // A running classification of one file.
    class Analysis {
    public:
        virtual ~Analysis() = default;
        // Asks the classifier to stop; it completes soon after.
        virtual void cancel() = 0;
    };

    virtual ~SoundClassifier() = default;

    // Starts classifying the file: `observer` gets each window in order and
    // `completion` is called once at the end (or after a cancel), both on
    // any thread. None when the file cannot be analysed.
    virtual std::unique_ptr<Analysis> start(const std::filesystem::path& file, Observer observer,
                                            std::function<void()> completion) = 0;

    // The process-wide classifier; none until one is installed.
    static std::shared_ptr<SoundClassifier> current();
    static void setCurrent(std::shared_ptr<SoundClassifier> classifier);
};

}  // namespace tavrel
