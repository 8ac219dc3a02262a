// Effects with which scripts end or pause the game, start game rules,
// switch console flags and drive the in-game interface the way a tutorial
// needs: GUI controls found, highlighted, enabled and disabled, the tutorial
// cursor moved and clicked, the scripted message box, messages with hint
// videos and tutorial pop-ups.
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/ContextMenuStates.h"
#include "DravexGame/GUI/Dialogs/HintVideoAlerts.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/SpecialEffects/GuiEffects.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnAI/ATNNetwork.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"

namespace {

// The GUI-control object of the "Control" slot, or null when it is empty.
TGUIControlATNResource* ControlResource(const TATNCall& call) {
    return static_cast<TGUIControlATNResource*>(
        call.GetTypedResource(0, "Control", TGUIControlATNResource::GetRuntimeClassStatic()));
}

// The live control of the "Control" slot, or null when the slot is empty or
// its control is not open.
TControl* LiveControl(const TATNCall& call) {
    TGUIControlATNResource* resource = ControlResource(call);
    return resource ? resource->GetControl() : nullptr;
}

// A cursor target on the control of the "Control" slot, named as the slot
// names it; null when the control is not open.
TTutorialControlTarget* OpenControlTarget(const TATNCall& call) {
    TGUIControlATNResource* resource = ControlResource(call);
    if (!resource || !resource->GetControl()) return nullptr;
    return new TTutorialControlTarget(uint32_t(resource->mDialogName), uint32_t(resource->mControlName));
}

// The entity of the optional "Entity" slot, or null.
TEntity* OptionalEntity(const TATNCall& call) {
    auto* group = static_cast<TCEntityGroupATNResource*>(
        call.GetTypedResource(0, "Entity", TCEntityATNResource::GetRuntimeClassStatic()));
    return group && group->GetSize() > 0 ? group->GetMember(0) : nullptr;
}

// A target on the entity when there is one, else on the ground point.
TTutorialCursorTarget* EntityOrPositionTarget(TEntity* entity, int32_t x, int32_t y) {
    if (entity) return new TTutorialEntityTarget(entity);
    return new TTutorialPositionTarget(float(x), float(y));
}

bool IsActiveDravex(uint32_t id) {
    auto* dravex = dynamic_cast<TEntDravex*>(FindEntity(id));
    return dravex && dravex->IsActive();
}

} // namespace

// The credits roll only for a living Dravex outside the tutorials; in every
// other case the game returns to the front end.
ATN_EFFECT(TATNEffectGameOver) {
    (void)call;
    TPlayer* player = GetGameSession()->GetLocalPlayer();
    const bool credits = player && IsActiveDravex(player->GetDravexEntityID()) && !GetWorldGrid().IsTutorialLevel();
    if (TWorldGuiController* controller = GetGameGuiController()) controller->EndGame(credits);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAddGameOverVideo) {
    (void)call;
    return kEffectDone;
}

ATN_EFFECT(TATNEffectPauseGame) {
    (void)call;
    TGameTimer& timer = GetGameTimer();
    if (timer.IsGamePaused())
        timer.GameUnpause();
    else
        timer.GamePause();
    return kEffectDone;
}

// An ID that names no network starts nothing.
ATN_EFFECT(TATNEffectRunGameRuleATN) {
    TRootObject* object = GetATNManager()->GetNetworkObject(call.ReadParameter(0, "Network ID"));
    if (auto* network = dynamic_cast<TATNNetwork*>(object))
        GetWorldGrid().StartGameRule(TResource::StrToID(network->GetName().GetData()));
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetDebugFlag) {
    const TCCmd* command = TCCmd::Get(uint32_t(call.ReadParameter(0, "Flag")));
    if (!command) return kEffectNotDone;
    const bool enable = call.ReadParameter(1, "Enable") != 0;
    const_cast<TCCmd*>(command)->Execute(TCCmd::TText(enable ? "1" : "0"));
    return kEffectDone;
}

// Without an in-game GUI controller there is no interface to take.
ATN_EFFECT(TATNEffectGUITakeOver) {
    const bool take = call.ReadParameter(0, "Take/not release") != 0;
    // Outside the game there is no interface to take: done all the same.
    TWorldGuiController* controller = GetGameGuiController();
    if (controller) GetTutorialCursor().SetActive(*controller, take);
    return kEffectDone;
}

// The object is kept only when its control is open; otherwise it goes
// again and the slot keeps what it held.
ATN_EFFECT(TATNEffectGUIGetControl) {
    const int32_t dialog = call.ReadParameter(0, "Dialog Name");
    const int32_t control = call.ReadParameter(1, "Control Name");
    TATNResource* slot = call.ReadResource(0, "Control");
    auto* resource = new TGUIControlATNResource;
    resource->mDialogName = dialog;
    resource->mControlName = control;
    GetATNManager()->mDynamicContainer->AddObject(resource);
    if (!resource->GetControl()) {
        resource->Delete();
        return kEffectNotDone;
    }
    slot->SetDataWithNoTypeCheck(resource);
    return kEffectDone;
}

// A second call on the same control takes its highlight away.
ATN_EFFECT(TATNEffectGUIHighlightControl) {
    const bool indicateClick = call.ReadParameter(0, "Indicate Click") > 0;
    TGUIControlATNResource* resource = ControlResource(call);
    if (!resource || !resource->GetControl()) return kEffectDone;
    CentreContextMenu();
    if (TGuiHighlightEffect* highlight = TGuiHighlightEffect::Find(resource->mDialogName, resource->mControlName))
        highlight->SetFinished();
    else if (GetSpecialEffectsGlobals())
        new TGuiHighlightEffect(resource->mDialogName, resource->mControlName, indicateClick);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIMoveCursorToControl) {
    TTutorialControlTarget* target = OpenControlTarget(call);
    if (!target) return kEffectNotDone;
    GetTutorialCursor().MoveTo(target);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIClickControl) {
    TTutorialControlTarget* target = OpenControlTarget(call);
    if (!target) return kEffectNotDone;
    GetTutorialCursor().Click(target, 0);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIEnableAllControls) {
    (void)call;
    if (TWorldGuiController* controller = GetGameGuiController()) controller->ClearControlFilters();
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIEnableControl) {
    TControl* control = LiveControl(call);
    if (!control) return kEffectNotDone;
    const bool enable = call.ReadParameter(0, "Enable") != 0;
    if (TWorldGuiController* controller = GetGameGuiController()) controller->SetControlAllowed(control, enable);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIDisableControl) {
    TControl* control = LiveControl(call);
    if (!control) return kEffectNotDone;
    const bool disable = call.ReadParameter(0, "Disable") != 0;
    if (TWorldGuiController* controller = GetGameGuiController()) controller->SetControlBlocked(control, disable);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIEnableFeature) {
    const uint32_t features = uint32_t(call.ReadParameter(0, "Feature"));
    const bool enabled = call.ReadParameter(1, "Enabled") != 0;
    GetGameSession()->SetGuiFeatures(features, enabled);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIMoveCursorToPosition) {
    const int32_t x = call.ReadParameter(0, "X");
    const int32_t y = call.ReadParameter(1, "Y");
    GetTutorialCursor().MoveTo(EntityOrPositionTarget(OptionalEntity(call), x, y));
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIClickPosition) {
    const int32_t x = call.ReadParameter(0, "X");
    const int32_t y = call.ReadParameter(1, "Y");
    const int32_t button = call.ReadParameter(2, "Button");
    TTutorialCursorTarget* target = EntityOrPositionTarget(OptionalEntity(call), x, y);
    GetTutorialCursor().Click(target, button);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIDragPosition) {
    const int32_t x1 = call.ReadParameter(0, "X1");
    const int32_t y1 = call.ReadParameter(1, "Y1");
    const int32_t x2 = call.ReadParameter(2, "X2");
    const int32_t y2 = call.ReadParameter(3, "Y2");
    const int32_t button = call.ReadParameter(4, "Button");
    GetTutorialCursor().Drag(new TTutorialPositionTarget(float(x1), float(y1)),
                             new TTutorialPositionTarget(float(x2), float(y2)), button);
    return kEffectDone;
}

// Buttons other than 0, 1 and 2 are ignored.
ATN_EFFECT(TATNEffectGUISetMouseButton) {
    const int32_t button = call.ReadParameter(0, "MouseButton");
    const bool down = call.ReadParameter(1, "Down") != 0;
    TWorldGuiController* controller = GetGameGuiController();
    if (controller && button >= 0 && button < TWorldGuiController::NumTrackers)
        controller->GetTracker(button).UpdateWithButton(down);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIReturnToDefaultState) {
    (void)call;
    if (TWorldGuiController* controller = GetGameGuiController()) {
        controller->PopToUIState(&GetDefaultUIState());
        controller->CloseInterface(false);
    }
    return kEffectDone;
}

// One scripted message box at a time: a second is refused.
ATN_EFFECT(TATNEffectGUISummonDialog) {
    const int32_t message = call.ReadParameter(0, "Message");
    const int32_t yes = call.ReadParameter(1, "Yes Caption");
    const int32_t no = call.ReadParameter(2, "No Caption");
    const int32_t cancel = call.ReadParameter(3, "Cancel Caption");
    const int32_t title = call.ReadParameter(5, "Title");
    const int32_t dialogType = call.ReadParameter(4, "Dialog Type");
    if (IsTutorialBoxOpen()) return kEffectRefused;
    ShowTutorialBox(uint32_t(message), uint32_t(yes), uint32_t(no), uint32_t(cancel), uint32_t(title), dialogType);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectGUIDismissDialog) {
    (void)call;
    if (IsTutorialBoxOpen()) CloseTutorialBox();
    return kEffectDone;
}

// Posts the message as a game event (the message log, the GUI and the
// scripts see it) and, with video hints on, queues its hint video: one that
// plays by itself, or an alert the player may follow outside the tutorials.
ATN_EFFECT(TATNEffectGuiLogMessageToPlayer) {
    const uint32_t message = uint32_t(call.ReadParameter(0, "Message ID"));
    if (message == 0) return kEffectDone;
    PostGameEvent(TGameEvent(TEventID(message, "<Unknown ATN event>")));
    if (!GetGameOptions().VideoHintsEnabled) return kEffectDone;
    if (call.ReadParameter(1, "Autoplay video") != 0) {
        if (TPlayer* player = GetGameSession()->GetLocalPlayer()) player->AddAutoShowEntry(message);
    } else if (!GetWorldGrid().IsTutorialLevel()) {
        AddHintVideoAlert(message);
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAddTutorialPopUp) {
    const int32_t message = call.ReadParameter(0, "Message");
    auto* resource = static_cast<TGUIControlATNResource*>(
        call.GetRequiredResource(0, "Control", TGUIControlATNResource::GetRuntimeClassStatic()));
    TControl* control = resource->GetControl();
    if (!control) return kEffectDone;
    CentreContextMenu();
    new TTutorialPopUpDialog(control, uint32_t(message));
    return kEffectDone;
}

ATN_EFFECT(TATNEffectRemoveTutorialPopUps) {
    (void)call;
    CloseAllTutorialPopUps();
    return kEffectDone;
}
