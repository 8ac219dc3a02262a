#include "DravexGame/GUI/PresentationPending.h"

#include "DravexGame/GUI/SelectionManager.h"

namespace {

std::vector<std::unique_ptr<T3DGuiElement>>& Elements() {
    static std::vector<std::unique_ptr<T3DGuiElement>> elements;
    return elements;
}

} // namespace

T3DGuiElement* Find3DGuiElement(uint32_t id) {
    for (const auto& element : Elements())
        if (element->mID == id) return element.get();
    return nullptr;
}

void Add3DGuiElement(uint32_t id) { Elements().push_back(std::make_unique<T3DGuiElement>(T3DGuiElement{id})); }

void ResetPresentationPending() {
    // The 3D GUI elements go: no highlight may still name one.
    if (TSelectionManager* selection = GetSelectionManager()) selection->ClearHighlights();
    Elements().clear();
}
