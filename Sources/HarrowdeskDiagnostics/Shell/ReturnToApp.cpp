#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"

#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

namespace tavrel::app {

namespace {
constexpr platform::Seconds followUp{0.3};

// Until the application installs its own: never in front, asks nothing.
class NoActivation final : public Activation {
public:
    bool isActive() const override { return false; }
    void activate() override {}
    void openSelf(std::function<void()> done) override { done(); }
};

std::shared_ptr<Activation>& current() {
    static std::shared_ptr<Activation> activation = std::make_shared<NoActivation>();
    return activation;
}
}  // namespace

void setActivation(std::shared_ptr<Activation> activation) {
    current() = activation ? std::move(activation) : std::make_shared<NoActivation>();
}

Activation& activation() { return *current(); }

void returnToApp(ReturnCompletion completion) {
    activation().activate();
    MainScheduler::after(followUp, [completion = std::move(completion)] { activateAppAgain(completion); });
}

void activateAppAgain(ReturnCompletion completion) {
    if (activation().isActive()) {
        if (completion) completion(true);
        return;
    }
    // Kept alive by the callback: the desktop may answer after the caller is gone.
    auto keep = current();
    keep->openSelf([completion = std::move(completion)] {
        MainScheduler::after(followUp, [completion] {
            if (completion) completion(activation().isActive());
        });
    });
}

}  // namespace tavrel::app
