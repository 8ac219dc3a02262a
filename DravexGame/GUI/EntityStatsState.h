#pragma once
// "EntityStats": the statistics of one character, object or item, with the
// camera following it when asked. Any click in the world, or a camera
// movement key, closes it; it closes by itself when its entity dies or
// leaves the game (the avatar excepted).
#include "DravexGame/GUI/UIState.h"

class TEntityStatsState : public TUIState {
public:
    enum : uint32_t { FlagFollow = 0x1, FlagShowPanels = 0x2 };

    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    TClickActionChoice GetClickAction(int button) override;
    bool AllowsSaving() const override { return false; }
    bool ProcessKeys(TWorldGuiController* controller) override;

    // Holds the entity by counted reference; bit 1 of the flags follows the
    // panel choice, bit 0 is left to the requester.
    void SetEntity(TEntity* entity, bool showPanels);
    void SetFlags(uint32_t flags) { mFlags = flags; }
    TEntity* GetEntity() const { return mEntity; }
    uint32_t GetFlags() const { return mFlags; }

    // The statistics event for the entity's kind, or null.
    static const char* StatsEventName(TEntity* entity);

private:
    TEntity* mEntity = nullptr;
    uint32_t mFlags = 0;
};

TEntityStatsState& GetEntityStatsState();
