#pragma once

// Questions the simulated Logic asks while a project opens, as a real Logic
// does: audio files it cannot find (Skip All, Skip, Find…), a plug-in that
// cannot load (OK), a save prompt for the project it had open (Don’t Save,
// Cancel, Save), and one no rule may answer (Keep, Discard). Each is a modal
// dialog window shown a while after the call, on the process clock.
//
//   logic.openProject(path);
//   SimulatedOpenQuestions::ask(logic, {{Question::missingAudio, 0.2s}});

#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include <string>
#include <utility>
#include <vector>

namespace tavrel::platform::SimulatedOpenQuestions {

enum class Question { missingAudio, pluginFailed, savePrompt, unanswerable };

// The text each question shows.
std::string text(Question question);

// Shows each question after its delay.
void ask(SimulatedLogic& logic, std::vector<std::pair<Question, Seconds>> questions);

// Shows one question now.
SimulatedDialog show(SimulatedLogic& logic, Question question);

}  // namespace tavrel::platform::SimulatedOpenQuestions
