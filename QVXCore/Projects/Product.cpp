#include "QVXCore/Projects/Product.h"

#include <mutex>

namespace tavrel::Product {

namespace {

std::mutex mutex;
std::string current{defaultName};

}  // namespace

std::string name() {
    std::lock_guard lock(mutex);
    return current;
}

void setName(std::string_view name) {
    std::lock_guard lock(mutex);
    current = name;
}

void resetName() { setName(defaultName); }

}  // namespace tavrel::Product
