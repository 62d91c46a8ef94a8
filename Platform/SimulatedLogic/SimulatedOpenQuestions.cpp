#include "Platform/SimulatedLogic/SimulatedOpenQuestions.h"

namespace tavrel::platform::SimulatedOpenQuestions {

std::string text(Question question) {
    switch (question) {
        case Question::missingAudio: return "2 audio files of the project could not be found.";
        case Question::pluginFailed: return "The plug-in \u201CSpace Verb\u201D could not be loaded.";
        case Question::savePrompt: return "Do you want to save the changes made to the project \u201CSketch\u201D?";
        case Question::unanswerable: return "Keep the take you just recorded?";
    }
    return {};
}

SimulatedDialog show(SimulatedLogic& logic, Question question) {
    auto dialog = logic.showDialog(
        {.kind = SimulatedLogic::DialogSpec::Kind::dialog, .texts = {text(question)}, .modal = true});
    std::vector<std::string> buttons;
    switch (question) {
        case Question::missingAudio: buttons = {"Skip All", "Skip", "Find\u2026"}; break;
        case Question::pluginFailed: buttons = {"OK"}; break;
        case Question::savePrompt: buttons = {"Don\u2019t Save", "Cancel", "Save"}; break;
        case Question::unanswerable: buttons = {"Keep", "Discard"}; break;
    }
    for (auto& title : buttons) dialog.addButton(std::move(title));
    return dialog;
}

void ask(SimulatedLogic& logic, std::vector<std::pair<Question, Seconds>> questions) {
    for (const auto& [question, delay] : questions)
        logic.after(delay, [&logic, question] { (void)show(logic, question); });
}

}  // namespace tavrel::platform::SimulatedOpenQuestions
