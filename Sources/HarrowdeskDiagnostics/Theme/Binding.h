#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace tavrel::app {

// A value owned by a page, handed to a control as a reader and a writer.
// Controls read it when they draw and write it on input; they never keep a
// copy. The page repaints the control when its model changes.
template <class T>
class Binding {
public:
    Binding() : Binding(T{}) {}
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}
    // A binding over a value of its own, for a control that nothing else reads.
    explicit Binding(T initial) {
        auto value = std::make_shared<T>(std::move(initial));
        get_ = [value] { return *value; };
        set_ = [value](T v) { *value = std::move(v); };
    }

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

}  // namespace tavrel::app
