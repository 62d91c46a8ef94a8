#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tavrel::app {

// The views that draw a plain model: each adds a handler while it lives and
// is told after every published change. A handler may remove itself or
// another one while the others are being told.
class ModelObservers {
public:
    using Id = std::uint64_t;

    Id add(std::function<void()> handler) {
        const Id id = ++last_;
        handlers_->emplace(id, std::move(handler));
        return id;
    }
    void remove(Id id) { handlers_->erase(id); }
    void notify() const {
        std::vector<Id> ids;
        for (const auto& entry : *handlers_) ids.push_back(entry.first);
        auto handlers = handlers_;  // kept alive while a handler runs
        for (Id id : ids) {
            auto it = handlers->find(id);
            if (it == handlers->end()) continue;
            auto handler = it->second;
            handler();
        }
    }
    std::size_t size() const { return handlers_->size(); }

private:
    std::shared_ptr<std::map<Id, std::function<void()>>> handlers_ =
        std::make_shared<std::map<Id, std::function<void()>>>();
    Id last_ = 0;
};

// Removes its handler when it goes.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ModelObservers& observers, std::function<void()> handler)
        : observers_(&observers), id_(observers.add(std::move(handler))) {}
    ~ObserverToken() {
        if (observers_) observers_->remove(id_);
    }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

private:
    ModelObservers* observers_ = nullptr;
    ModelObservers::Id id_ = 0;
};

}  // namespace tavrel::app
