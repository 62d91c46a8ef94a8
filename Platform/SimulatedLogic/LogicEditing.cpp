// Logic's track-name editor: focusing a row's name field (or double-clicking
// it) opens an editor inside the field; confirming names the track with an
// undo step, Escape closes it without writing.

#include "Platform/SimulatedLogic/LogicHost.h"

namespace tavrel::platform::simlogic {

void Host::requestNameEditor(int id) {
    Lock lock(mutex);
    if (!nameEditorSpec.opens) return;
    if (nameEditorSpec.openDelay.count() <= 0) {
        openNameEditor(id);
        return;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    after(nameEditorSpec.openDelay, [weak, id] {
        if (auto host = weak.lock()) host->openNameEditor(id);
    });
}

void Host::openNameEditor(int id) {
    Lock lock(mutex);
    if (!installed) return;
    closeNameEditor();
    auto row = rows.find(id);
    const auto* track = model.find(id);
    if (row == rows.end() || !track) return;  // scrolled away meanwhile

    const auto& stale = nameEditorSpec.staleTexts;
    const auto opening = static_cast<std::size_t>(editorOpenings++);
    const std::string shown = opening < stale.size() ? stale[opening] : track->name;

    auto node = MemoryAXNode::make("AXTextField");
    node->set("AXValue", shown).set("AXFocused", true).set("AXEnabled", true);
    if (auto frame = row->second.field->getAs<AXPoint>("AXPosition")) {
        const auto size = row->second.field->getAs<AXSize>("AXSize").value_or(AXSize{});
        node->frame({*frame, size});
    }
    std::weak_ptr<Host> weak = weak_from_this();
    if (nameEditorSpec.valueSettable) {
        const auto refusal = nameEditorSpec.valueError;
        node->onSet("AXValue", [refusal](const AXValue& value) -> AXError {
            if (refusal) return *refusal;
            return value.is<std::string>() ? AXError::success : AXError::illegalArgument;
        });
    }
    node->onAction("AXConfirm", [weak]() -> AXError {
        auto host = weak.lock();
        return host ? host->commitNameEditor() : AXError::invalidUIElement;
    });
    node->onAction("AXCancel", [weak]() -> AXError {
        if (auto host = weak.lock()) host->closeNameEditor();
        return AXError::success;
    });
    row->second.field->addChild(node);
    setFocus(node);
    editor = NameEditorState{id, node};
    refresh();
}

void Host::closeNameEditor() {
    Lock lock(mutex);
    if (!editor) return;
    const auto node = editor->node;
    editor.reset();
    if (focus() == node) setFocus(nullptr);
    node->destroy();
    refresh();
}

AXError Host::commitNameEditor() {
    int id = 0;
    std::string name;
    Seconds delay{0};
    {
        Lock lock(mutex);
        if (!editor) return AXError::invalidUIElement;
        if (nameEditorSpec.confirmError) return *nameEditorSpec.confirmError;
        id = editor->trackId;
        name = editor->node->getAs<std::string>("AXValue").value_or("");
        delay = nameEditorSpec.commitDelay;
        closeNameEditor();
    }
    if (delay.count() > 0) {
        std::weak_ptr<Host> weak = weak_from_this();
        after(delay, [weak, id, name] {
            if (auto host = weak.lock()) host->applyRename(id, name);
        });
    } else {
        applyRename(id, std::move(name));
    }
    return AXError::success;
}

void Host::applyRename(int id, std::string name) {
    std::function<void(int, const std::string&)> hook;
    int number = 0;
    {
        Lock lock(mutex);
        auto* track = model.find(id);
        // An emptied editor keeps the name, as does the same name.
        if (!track || name.empty() || track->name == name) return;
        const std::string before = track->name;
        track->name = name;
        auto* session = &model;
        model.pushUndo({LogicModel::renameAction,
                        [session, id, before] {
                            if (auto* t = session->find(id)) t->name = before;
                        },
                        [session, id, name] {
                            if (auto* t = session->find(id)) t->name = name;
                        }});
        edited = true;
        ++renames;
        refresh();
        hook = renameHook;
        number = model.number(id);
    }
    if (hook) hook(number, name);
}

}  // namespace tavrel::platform::simlogic
