#pragma once
// The full-screen in-game screens as modes: "Research", "MinionManagement",
// "Info" (an information page, or the objectives without one) and
// "EmpireStats". Each takes its dialog from the game controller when it is
// entered, so the dialogs of the game in play are the ones shown. The
// glossary, the entity dispatch and the world map have their own files.
#include "DravexGame/GUI/DialogUIState.h"

class TEntity;
class TResource;
class TWorldGuiController;

class TResearchUIState : public TDialogUIState {
public:
    TResearchUIState() : TDialogUIState(false) {}
    uint32_t GetStateID() const override;
    // Shows the research screen and posts "EVENT_RESEARCH_DIALOG".
    void Enter(int code) override;
    // The research card goes too.
    void Exit(int code) override;
    // Back from a card to the research screen, or on from the screen to a
    // research item's card; the rest is the shared handling.
    bool HandleMessage(TGuiMessage* message) override;
};

class TMinionManagementUIState : public TDialogUIState {
public:
    TMinionManagementUIState() : TDialogUIState(false) {}
    uint32_t GetStateID() const override;
    // The title strip, the minion-management view and
    // "EVENT_MINIONMANAGEMENT".
    void Enter(int code) override;
    void Exit(int code) override;
    bool AllowsSaving() const override { return true; }
};

class TInfoUIState : public TDialogUIState {
public:
    TInfoUIState() : TDialogUIState(true) {}
    uint32_t GetStateID() const override;
    // The information page while one is held, else the refreshed objectives.
    void Enter(int code) override;
    // Both dialogs slide out; the page is released only when the state is
    // removed, not when another mode covers it.
    void Exit(int code) override;

    // Loads the page resource, holds it and hands it to the information
    // dialog; the page held before is released. False when the resource
    // cannot be had (the state then holds none).
    bool SetInfoPage(const char* name);
    void ReleasePage();
    TResource* GetPage() const { return mPage; }

private:
    TResource* mPage = nullptr;
};

class TEmpireStatsUIState : public TDialogUIState {
public:
    TEmpireStatsUIState() : TDialogUIState(false) {}
    uint32_t GetStateID() const override;
    // Shows the statistics; the tool-tips follow the mouse settings again.
    void Enter(int code) override;
    void Exit(int code) override;
};

TResearchUIState& GetResearchUIState();
TMinionManagementUIState& GetMinionManagementUIState();
TInfoUIState& GetInfoUIState();
TEmpireStatsUIState& GetEmpireStatsUIState();

// What a screen request does: pops back to "Default" when the state is on
// top, else puts it above "Default". A null state changes nothing.
void ToggleState(TWorldGuiController* controller, TUIState* state);
