#pragma once
// The "EntityDispatch" UI state: the player picks where something goes or
// what an ability hits. The state holds one dispatch handler (a mover, an
// ability's targeting object); button 1 dispatches when the handler agrees,
// button 0 leaves, and leaving destroys the handler.
#include "DravexGame/GUI/UIState.h"
#include "TarnBase/General/LibAllocator.h"

class TImageSet;

// What the state asks of its handler, once a frame and on a click.
class TDispatchTarget : public TBaseAllocator {
public:
    virtual ~TDispatchTarget() = default;
    // Whatever is dispatched can still go.
    virtual bool IsValid() = 0;
    // The per-frame preview.
    virtual void Update() {}
    // The image index of the cursor for cursor state 0 (default), 1
    // (pressed) or 2 (refused).
    virtual int GetCursor(int state, TImageSet* images) = 0;
    // The place or entity under the cursor is a valid target.
    virtual bool CanTarget() = 0;
    virtual void OnClick() = 0;
};

class TEntityDispatchState : public TUIState {
public:
    ~TEntityDispatchState() override;
    uint32_t GetStateID() const override;
    // Replaces the handler (the old one is destroyed); the state owns it.
    void SetDispatchHandler(TDispatchTarget* handler);
    TDispatchTarget* GetDispatchHandler() const { return mHandler; }
    // Button 1: dispatch, enabled while the handler is valid and can
    // target; button 0: leave the state.
    TClickActionChoice GetClickAction(int button) override;
    // Placement feedback cleared, handler destroyed, trackers reset.
    void Exit(int code) override;
    bool AllowsSaving() const override { return false; }

private:
    TDispatchTarget* mHandler = nullptr;
};

TEntityDispatchState& GetEntityDispatchState();

// Starts a dispatch on the game controller: a dispatch already running is
// left, the handler is handed over and the state pushed above "Default".
// Without a controller the handler is only kept.
void StartEntityDispatch(TDispatchTarget* handler);
