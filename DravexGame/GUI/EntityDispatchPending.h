#pragma once
// The least of the cursor-mode targeting that abilities hand to the in-game
// "EntityDispatch" UI state until the player interaction is built: the
// target interface, the state's one targeting object (it destroys the one it
// held before) and its click, which asks IsValid and CanTarget, calls OnClick
// when both agree and then closes the state. Tests stand in for the player.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

class TImageSet;

class TDispatchTarget : public TBaseAllocator {
public:
    virtual ~TDispatchTarget() = default;
    virtual bool IsValid() = 0;
    virtual void Update() {}
    // The image index of the cursor for cursor state 0 (default), 1
    // (pressed) or 2 (refused).
    virtual int GetCursor(int state, TImageSet* images) = 0;
    virtual bool CanTarget() = 0;
    virtual void OnClick() = 0;
};

// Hands the targeting object to the "EntityDispatch" state (owned there).
void SetEntityDispatchTarget(TDispatchTarget* target);
TDispatchTarget* GetEntityDispatchTarget();
// The player's click while the state is up; true when OnClick ran. The
// state closes either way.
bool ClickEntityDispatch();
// The state closes without a click (the player pressed escape).
void CloseEntityDispatch();
// The UI states pushed, by name, in order (tests read them).
void PushUIStateAbove(const char* state, const char* below);
std::vector<std::string>& GetPushedUIStates();
