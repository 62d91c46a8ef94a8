#include "QVXCore/Master/MasterBouncer.h"

namespace tavrel {

const std::set<std::string>& MasterBouncer::audioExtensions() {
    static const std::set<std::string> extensions{"wav", "aif", "aiff", "caf", "mp3", "m4a"};
    return extensions;
}

}  // namespace tavrel
