#pragma once

#include "QVXCore/Naming/NameTokenizer.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/TrackRole.h"

#include <string_view>

namespace tavrel::ProfileLearning {

// Changes `profile` in place from one correction the user typed over a
// suggested name; true when it changed. A short new word with nothing in
// common with the original becomes the role's wording; otherwise the
// original's longest token is mapped to the typed name in the dictionary.
// Callers pass NameTokenizer::standard().
bool learn(std::string_view originalName, std::string_view typedName, std::string_view suggestedName,
           TrackRole role, NamingProfile& profile, const NameTokenizer& tokenizer);

}  // namespace tavrel::ProfileLearning
