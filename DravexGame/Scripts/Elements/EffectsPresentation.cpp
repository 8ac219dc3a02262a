// Effects that present the game to the player: the camera looks at entities,
// hotspots and stored views; entities, 3D GUI elements and world-map regions
// are highlighted; a floating graphic, voice-overs and videos play; the
// final countdown starts. Each acts at once; camera moves and videos run on
// over the following frames.
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/MovieWindowDialog.h"
#include "DravexGame/GUI/EntityStatsState.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/Scripts/EntityElementSupport.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "TarnBase/Resources/ResourceManager_I.h"

#include <string>

namespace {

bool IsOfDescription(const TEntity* entity, uint32_t descriptionID) {
    return entity->GetDescription() && entity->GetDescription()->GetDescriptionID() == descriptionID;
}

} // namespace

// Zoomed off: the camera looks at the entity. Zoomed and enabled: the
// controller opens the entity's view, following it (with its statistics
// when asked). Otherwise an open entity view closes.
ATN_EFFECT(TATNEffectFocusCameraOnEntity) {
    bool enableFocus = call.ReadParameter(0, "EnableFocus") != 0;
    bool zoomed = call.ReadParameter(1, "Zoomed") != 0;
    bool showStats = call.ReadParameter(2, "Show stats") != 0;
    TEntity* entity = GetNeededEntity(call, 0, "Entity", EntityClass());
    auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController());
    if (!zoomed && entity) {
        if (controller) controller->PopToUIState(&GetDefaultUIState());
        GetGameCamera().FocusOnPoint(entity->GetPosition());
    } else if (zoomed && enableFocus && entity) {
        if (controller) {
            controller->PopToUIState(&GetDefaultUIState());
            controller->PostEntityStatsRequest(entity, true, showStats);
        }
    } else if (controller && controller->GetUIState(-1) == &GetEntityStatsState()) {
        controller->PopToUIState(&GetDefaultUIState());
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetCameraToEntityHotspot) {
    auto hotspotID = uint32_t(call.ReadParameter(0, "HotspotID"));
    bool cut = call.ReadParameter(1, "Cut") != 0;
    TEntity* entity = GetNeededEntity(call, 0, "Entity", EntityClass());
    if (entity && entity->IsActive()) {
        GetGameCamera().FollowEntity(entity);
        GetGameCamera().FollowHotspot(hotspotID, cut);
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetCameraView) {
    GetGameCamera().RecallNamedView(uint32_t(call.ReadParameter(0, "CameraView")));
    return kEffectDone;
}

// A toggle: when the type is already highlighted every script highlight
// goes; otherwise every entity of the type is highlighted and the camera
// looks at the highlights.
ATN_EFFECT(TATNEffectHighlightAllEntitiesOfType) {
    auto descriptionID = uint32_t(call.ReadParameter(0, "Entity Type"));
    TSelectionManager* selection = GetSelectionManager();
    if (!selection) return kEffectDone;
    if (selection->IsDescriptionHighlighted(descriptionID)) {
        selection->ClearHighlights();
        return kEffectDone;
    }
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (IsOfDescription(entity, descriptionID)) selection->HighlightEntity(entity);
    });
    selection->FocusOnHighlights();
    return kEffectDone;
}

ATN_EFFECT(TATNEffectHighlight3DGuiElement) {
    auto elementID = uint32_t(call.ReadParameter(0, "Element"));
    if (elementID == 0) {
        if (TSelectionManager* selection = GetSelectionManager()) selection->ClearHighlights();
        return kEffectDone;
    }
    TGui3DModel* element = FindSceneModel(elementID);
    if (!element) call.Throw("Could not find specified 3d gui element.", nullptr);
    if (TSelectionManager* selection = GetSelectionManager()) selection->HighlightElement(element);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectHighlightRegion) {
    if (!HighlightWorldRegion(uint32_t(call.ReadParameter(0, "Region")))) call.Throw("Could not find region", nullptr);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectLimitSelectionToRegion) {
    if (!LimitWorldMapSelection(uint32_t(call.ReadParameter(0, "Region"))))
        call.Throw("Could not find region", nullptr);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSummonFloatingGraphic) {
    auto graphicID = uint32_t(call.ReadParameter(0, "Graphic"));
    float seconds = float(call.ReadParameter(1, "Duration")) * 0.001f;
    ShowObjectiveFeedbackGraphic(graphicID, seconds);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectPlayVoiceOver) {
    auto category = uint32_t(call.ReadParameter(0, "SoundCategory"));
    auto sound = uint32_t(call.ReadParameter(1, "Sound"));
    GetGameAudio().PlaySpeech(category, sound);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectStopVoiceOver) {
    (void)call;
    GetGameAudio().FadeOutSpeech();
    return kEffectDone;
}

// Full-screen videos play in the cut-scene UI state; the others in a movie
// window on the in-game controller.
ATN_EFFECT(TATNEffectPlayVideo) {
    auto videoID = uint32_t(call.ReadParameter(0, "Video"));
    bool fullScreen = call.ReadParameter(1, "Full-screen") != 0;
    TResourceManager_I::TName name;
    GetResourceManager().GetResourceFileName(name, videoID);
    std::string fileName = name.GetData() ? name.GetData() : "";
    if (fullScreen) {
        TCutSceneUIState& cutScene = GetCutSceneUIState();
        cutScene.PlayCutScene(fileName.c_str());
        cutScene.SetSkipOnMouseMove(false);
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PushUIState(&cutScene, -1);
    } else {
        OpenMovieWindow(GetGameGuiController(), fileName.c_str(), true, "pNewMovieWindowDialog");
    }
    return kEffectDone;
}

ATN_EFFECT(TATNEffectBeginFinalCountdown) {
    auto* stage = static_cast<TCNumberATNResource*>(
        call.GetRequiredResource(0, "Stage", TCNumberATNResource::GetRuntimeClassStatic()));
    auto* timer = static_cast<TCTimerATNResource*>(
        call.GetRequiredResource(1, "Timer", TCTimerATNResource::GetRuntimeClassStatic()));
    if (auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        controller->SetCountdownObjects(stage, timer);
    return kEffectDone;
}
