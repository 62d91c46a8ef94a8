#pragma once

#include "QVXCore/Naming/Classification.h"
#include "QVXCore/Naming/ClassifierRules.h"
#include "QVXCore/Naming/NameTokenizer.h"

#include <string_view>

namespace tavrel::TrackClassifier {

// Classifies a track name by the rule table. Never fails, keeps no state;
// any thread. Callers pass NameTokenizer::standard().
Classification classify(std::string_view name, const NameTokenizer& tokenizer);
// The same with NameTokenizer::standard().
Classification classify(std::string_view name);

// Whether a present name is already a readable, meaningful name worth
// keeping ('Lead Vox' is; 'Audio 3', 'GTR DI', 'Vox#02' are not).
bool isMeaningfulName(std::string_view name);

}  // namespace tavrel::TrackClassifier
