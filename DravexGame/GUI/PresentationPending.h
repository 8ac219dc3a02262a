#pragma once
// The least of the 3D GUI scenes' models that the scripts' highlight of a
// 3D GUI element reaches until the controller's scenes are built (the
// world-map table and the minion-management table): elements by ID, kept so
// that tests see them.
#include <cstdint>
#include <memory>
#include <vector>

struct T3DGuiElement {
    uint32_t mID;
};
// The element of the ID among the controller's 3D GUI elements, or null.
T3DGuiElement* Find3DGuiElement(uint32_t id);
// Test seam: the controller gets an element of the ID.
void Add3DGuiElement(uint32_t id);

// Every element gone (no highlight keeps one).
void ResetPresentationPending();
