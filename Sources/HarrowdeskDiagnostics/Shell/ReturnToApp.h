#pragma once

#include <functional>
#include <memory>

// Bringing the application back in front after work in a DAW: one plain
// attempt, then 0.3 seconds later a stronger one when the first did not take.
namespace tavrel::app {

// What the desktop lets the application do about being in front.
class Activation {
public:
    virtual ~Activation() = default;
    virtual bool isActive() const = 0;
    // The plain request.
    virtual void activate() = 0;
    // The stronger one: show and raise the running instance's window; calls
    // `done` when the desktop has answered.
    virtual void openSelf(std::function<void()> done) = 0;
};

void setActivation(std::shared_ptr<Activation> activation);
Activation& activation();

using ReturnCompletion = std::function<void(bool active)>;
void returnToApp(ReturnCompletion completion = nullptr);
void activateAppAgain(ReturnCompletion completion = nullptr);

}  // namespace tavrel::app
