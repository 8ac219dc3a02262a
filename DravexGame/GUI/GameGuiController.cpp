#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/Entities/TrapNetwork.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/GUI/MinionManagementScene.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypeCounts.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/DebugCommands.h"
#include "DravexGame/GUI/WorldCursor.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/EmpireStatsDialog.h"
#include "DravexGame/GUI/Dialogs/InformationDialogs.h"
#include "DravexGame/GUI/Dialogs/ObjectivesDialog.h"
#include "DravexGame/GUI/Dialogs/ResearchDialog.h"
#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/Dialogs/Frontend/SaveGames.h"
#include "DravexGame/GUI/DialogUIState.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/GUI/Dialogs/HenchmanPane.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"
#include "DravexGame/GUI/LinkIconOverlay.h"
#include "DravexGame/GUI/Dialogs/NewAlertPopup.h"
#include "DravexGame/GUI/Dialogs/LaunchCountdown.h"
#include "DravexGame/GUI/Dialogs/MainInterfaceBar.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/RoomDialogs.h"
#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/RadioBroadcastDialog.h"
#include "DravexGame/GUI/Dialogs/HintVideoAlerts.h"
#include "DravexGame/GUI/FloatingControls.h"
#include "DravexGame/GUI/GameInput.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "DravexGame/Game/RenderList.h"
#include "DravexGame/GUI/PlacingObjectState.h"
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/GUI/ShortcutManager.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/WorldMapParts.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/ConsoleVar.h"
#include "DravexGame/System/StringTable.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Framework/GuiControllerArray.h"
#include "DravexGame/System/GameAudioSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TCVar<bool> df_EnableDebugCommands("df_EnableDebugCommands", "Enable debug commands", false);
TCVar<bool> df_ShowPauseCursor("df_ShowPauseCursor", "", true);

namespace {

TGuiControllerArray* g_Array = nullptr;
TEntityStatsRequest g_StatsRequest;

TGameGuiController* GameController() { return dynamic_cast<TGameGuiController*>(GetGameGuiController()); }

// What a dialog mode hides of the HUD while it is up.
void RegisterHudHooks() {
    TDialogUIStateHooks hooks = GetDialogUIStateHooks();
    hooks.SetHenchmanPaneSuppressed = [](bool suppressed) {
        if (THenchmanPane* pane = GetHenchmanPane()) pane->SetSuppressed(suppressed);
    };
    hooks.SetCountdownAndLaunchHidden = [](bool hidden) {
        if (TGameGuiController* controller = GameController())
            if (CountdownDialog* countdown = controller->GetCountdownDialog()) countdown->SetHideRequest(hidden);
        if (TGameGuiController* controller = GameController())
            if (LaunchDialog* launch = controller->GetLaunchDialog()) launch->SetHideRequest(hidden);
    };
    hooks.HideNewAlertPopup = [] {
        if (TNewAlertPopup* popup = GetNewAlertPopup()) popup->Hide();
    };
    hooks.ShowNewAlertPopup = ShowNewAlertPopupIfActive;
    hooks.SetHintVideoAlertsHidden = [](bool hidden) {
        if (TGameGuiController* controller = GameController())
            if (THintVideoAlertContainer* strip = controller->GetHintVideoAlerts()) strip->SetHidden(hidden);
    };
    SetDialogUIStateHooks(hooks);
}

} // namespace

TGameGuiController::~TGameGuiController() {
    // A controller deleted without Close takes its front-end set along, and
    // the cut-scene dialog made by its Open.
    if (TMovieDialog* cutScene = GetCutSceneUIState().GetDialog(); cutScene && cutScene->GetParentGC() == this)
        GetCutSceneUIState().DeleteDialog();
    if (GetFrontEndDialogs().Owner == this) {
        PopToUIState(nullptr);
        CloseFrontEndDialogs();
    }
    CloseAllTutorialPopUps();
    DestroyInGameParts();
    DeleteTransientDialogs();
    DestroyDefaultPanes();
    SetCountdownObjects(nullptr, nullptr);
    delete mOrderConfirmationSprite;
}

namespace {
// Each in-game dialog made or deleted is logged, so a run shows the order.
void TraceDialog(const TControl* dialog, bool created) {
    if (!dialog) return;
    const char* name = static_cast<const char*>(dialog->GetControlName());
    TracewellDebugPrintf("Game GUI: %s %s\n", created ? "made" : "deleted", name);
}
} // namespace

// The game's first message names the local player's avatar, the character
// its text greets; a glossary entry of its own keeps the message its link.
TGameEvent WelcomeEvent() {
    TGameEvent event(EVENT_BEGINGAME);
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    TEntity* avatar = player && player->GetDravexEntityID() ? FindEntity(player->GetDravexEntityID()) : nullptr;
    if (avatar && event.GetContextType() == TGameEvent::ContextNone)
        return TGameEvent(EVENT_BEGINGAME, avatar, nullptr);
    return event;
}

template <class T>
void TGameGuiController::MakePart(T*& part, const char* controlName) {
    part = new T;
    part->Initialize(this, this, TText(controlName), true);
    TraceDialog(part, true);
}

void TGameGuiController::CreateInGameInterface() {
    if (mGlossary) return;
    // The in-game set, in the order its dialogs stack and bind their
    // layouts.
    CreateScreenDialogs();
    mGlossary = new TGlossaryManager;
    mGlossary->Load();
    mGlossary->CreateDialog(this);
    SetGlossaryManager(mGlossary);
    MakePart(mCountdownDialog, "m_pCountdownDialog");
    MakePart(mLaunchDialog, "m_pLaunchDialog");
    MakePart(mHenchmanPane, "m_pHenchmanPane");
    SetHenchmanPane(mHenchmanPane);
    MakePart(mMainInterfaceBar, "m_pMainInterfaceBar");
    MakePart(mHintVideoAlerts, "m_pHintVideoAlerts");
    MakePart(mRoomTypesDialog, "m_pRoomTypesDialog");
    mRoomTypesDialog->SetHidden(true);
    MakePart(mFixtureTypesDialog, "m_pFixtureTypesDialog");
    mFixtureTypesDialog->SetHidden(true);
    GetPlacingObjectState().SetFixtureTypesDialog(mFixtureTypesDialog);
    MakePart(mRoomConstructionDialog, "m_pRoomConstructionDialog");
    mRoomConstructionDialog->SetHidden(true);
    MakePart(mResearchCardDialog, "m_pResearchCardDialog");
    mResearchCardDialog->SetHidden(true);
    CreateEntitySettingsPanels(this);
    mNewAlertPopup = new TNewAlertPopup;
    mNewAlertPopup->Create(mDefaultPanes ? static_cast<TGuiElement*>(mDefaultPanes) : this, this);
    SetNewAlertPopup(mNewAlertPopup);
    RegisterHudHooks();
    if (TContextDialogSet* context = GetContextDialogs()) {
        for (TControl* dialog : {static_cast<TControl*>(context->mRoom), static_cast<TControl*>(context->mSecurity),
                                 static_cast<TControl*>(context->mCharacter), static_cast<TControl*>(context->mObject),
                                 static_cast<TControl*>(context->mTag)})
            TraceDialog(dialog, true);
    }
    CreateWorldMapParts(this);
    CreateLinkIconOverlay();
    MakePart(mRadioBroadcastDialog, "m_pRadioBroadcastDialog");
    mRadioBroadcastDialog->SetHidden(true);
    // Everything is shown afresh on the bar's first frame.
    mRefreshFlags = 0xFFFFFFFFu;
    mViewMode = ViewWorld;
    df_ShowPauseCursor = true;
    mOrderConfirmationTime = 0.0f;
    PostGameEvent(WelcomeEvent());
    TracewellDebugPrintf("Game GUI: in-game interface built, EVENT_BEGINGAME posted\n");
    mAutoSaveCountdown = float(GetGameOptions().MinutesPerAutoSave) * 60.0f;
}

template <class T>
void TGameGuiController::DestroyPart(T*& part) {
    if (!part) return;
    TraceDialog(part, false);
    part->Delete();
    RemoveControl(part);
    delete part;
    part = nullptr;
}

void TGameGuiController::DestroyInGameParts() {
    // The plan lets go of its site and forgets the level's tiles.
    TRoomPlan& plan = GetRoomPlan();
    plan.Forget();
    plan.SetRoomDescription(nullptr);
    plan.SetRoomResource(nullptr);
    if (mRoomConstructionDialog) mRoomConstructionDialog->SetRoomPlan(nullptr);
    if (GetHenchmanPane() == mHenchmanPane) SetHenchmanPane(nullptr);
    if (::GetObjectivesDialog() == mObjectivesDialog) SetObjectivesDialog(nullptr);
    // The world map's parts first: its alert lives on the bar.
    DestroyWorldMapParts(this);
    // The in-game dialogs go in their own order, then the glossary, the
    // panel sets and the link overlay. The context menus are one set, deleted
    // together where the room menu's turn comes.
    DestroyPart(mLaunchDialog);
    DestroyPart(mCountdownDialog);
    DestroyPart(mRadioBroadcastDialog);
    DestroyPart(mEmpireStatsDialog);
    DestroyPart(mMinionManagementTitleDialog);
    if (TContextDialogSet* context = GetContextDialogsIfMade()) {
        for (TControl* dialog : {static_cast<TControl*>(context->mRoom), static_cast<TControl*>(context->mSecurity),
                                 static_cast<TControl*>(context->mCharacter), static_cast<TControl*>(context->mObject),
                                 static_cast<TControl*>(context->mTag)})
            TraceDialog(dialog, false);
    }
    DestroyContextDialogs();
    DestroyPart(mMessagesDialog);
    DestroyPart(mObjectivesDialog);
    DestroyPart(mMainInterfaceBar);
    DestroyPart(mHenchmanPane);
    DestroyPart(mRoomTypesDialog);
    DestroyPart(mRoomConstructionDialog);
    if (GetPlacingObjectState().GetFixtureTypesDialog() == mFixtureTypesDialog)
        GetPlacingObjectState().SetFixtureTypesDialog(nullptr);
    DestroyPart(mFixtureTypesDialog);
    DestroyPart(mResearchDialog);
    DestroyPart(mResearchCardDialog);
    DestroyPart(mHintVideoAlerts);
    if (mGlossary) {
        if (GetGlossaryManager() == mGlossary) SetGlossaryManager(nullptr);
        delete mGlossary;
        mGlossary = nullptr;
    }
    DestroyEntitySettingsPanels();
    if (mNewAlertPopup) {
        if (GetNewAlertPopup() == mNewAlertPopup) SetNewAlertPopup(nullptr);
        delete mNewAlertPopup;
        mNewAlertPopup = nullptr;
    }
    FinishMinionManagementScene();
    DestroyLinkIconOverlay();
}

// --- Objectives, information, research and statistics screens ---

void TGameGuiController::CreateScreenDialogs() {
    MakePart(mEmpireStatsDialog, "m_pEmpireStats");
    MakePart(mResearchDialog, "m_pResearchDialog");
    MakePart(mObjectivesDialog, "m_pObjectivesDialog");
    SetObjectivesDialog(mObjectivesDialog);
    MakePart(mMessagesDialog, "m_pMessagesDialog");
    MakePart(mMinionManagementTitleDialog, "m_pMinionManagementTitleDialog");
    CreateMinionManagementScene();
    for (TControl* dialog : {static_cast<TControl*>(mEmpireStatsDialog), static_cast<TControl*>(mResearchDialog),
                             static_cast<TControl*>(mObjectivesDialog), static_cast<TControl*>(mMessagesDialog),
                             static_cast<TControl*>(mMinionManagementTitleDialog)})
        dialog->SetHidden(true);
}

void TGameGuiController::RefreshHud() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    if (mMainInterfaceBar && player) {
        TEntityTypeCounts& counts = player->GetTypeCounts();
        const int32_t henchmen = counts.GetCountByType(ET_Henchman);
        if (mRefreshFlags & RefreshCash) {
            TEntity* avatar = player->GetDravexEntityID() ? FindEntity(player->GetDravexEntityID()) : nullptr;
            mMainInterfaceBar->SetCash(player->GetCash(), avatar && avatar->IsActive());
        }
        if (mRefreshFlags & RefreshHenchmen) mMainInterfaceBar->SetHenchmanCount(henchmen);
        if (mRefreshFlags & RefreshMinions)
            mMainInterfaceBar->SetMinionCount(counts.GetCountByType(ET_Minion) - henchmen);
        if (mRefreshFlags & RefreshAlertStatus) mMainInterfaceBar->SetPressedAlert(player->GetAlertStatus());
        mMainInterfaceBar->LogNumbers();
    }
    if (mRefreshFlags & RefreshRoomPlan) GetRoomPlan().Stamp();
    if (mRefreshFlags & RefreshDescriptionList) GetDescriptionList().MarkDirty();
    mRefreshFlags = 0;
}

// The countdown runs on game time while the option is on; when it has run
// out it waits, below zero, for a moment at which the game may be saved.
// The save itself is written through the requested-save path.
void TGameGuiController::UpdateAutoSave() {
    const TGameOptions& options = GetGameOptions();
    if (!options.AutoSaveEnabled) return;
    const float interval = float(options.MinutesPerAutoSave) * 60.0f;
    mAutoSaveCountdown = std::min(mAutoSaveCountdown, interval) - GetGameTimer().GetFrameStepSeconds();
    if (mAutoSaveCountdown >= 0.0f || !CanSaveGame(false)) return;
    AutoSave();
    mAutoSaveCountdown = interval;
}

void TGameGuiController::Update() {
    if (IsLevelInPlay()) {
        CreateInGameInterface();
        RefreshHud();
        UpdateAutoSave();
        // The panes follow a change of the screen's size.
        if (mDefaultPanes && FitDefaultPanes()) mDefaultPanes->UpdateControlTrans(true);
        mNewAlertPopup->Update();
        if (TLinkIconOverlay* links = GetLinkIconOverlay()) links->Draw();
        UpdateRadioVoice();
        UpdatePauseIcon(GetGameTimer().IsPaused());
    }
    TWorldGuiController::Update();
    if (TGameInput* input = GetGameInput(); input && input->mCursorSprite) {
        const TWorldCursorChoice cursor = UpdateWorldCursor(*this, *input->mCursorSprite);
        if (mOrderConfirmationSprite)
            UpdateOrderConfirmation(
                *this, cursor,
                {GetGameTimer().GetFrameStepSeconds(), GetMouseState().LeftButtonDown(), GetMousePosition()},
                mOrderConfirmationTime, *mOrderConfirmationSprite, input->mCursorWorld);
    }
    DrawBlockedTilesOverlay();
    // Quick, automatic and scripted saves are written a frame after their
    // alert shows, with or without the load and save screen.
    if (IsLevelInPlay()) UpdateRequestedSave();
    GetShortcutManager().SetCategoryEnabled("Debug", df_EnableDebugCommands);
}

uint32_t TGameGuiController::ProcessGuiKeyboard() {
    if (KeyWentDown(KEY_ESCAPE)) {
        if (HasWorldGrid() && GetWorldGrid().IsTutorialLevel())
            AskLeaveTutorial();
        else if (AreShortcutsEnabled())
            SendUserMessage(UserBack, nullptr);
    }
    if (KeyWentDown(KEY_BACK)) GetGameAudio().FadeOutSpeech();
    if (!mKeyFocus && AreShortcutsEnabled() && IsInputEnabled() && mKeyboardBuffer) {
        // The answers are not used; asking keeps the input library's
        // modifier bookkeeping current.
        mKeyboardBuffer->CheckModifier(MOD_SHIFT, false);
        mKeyboardBuffer->CheckModifier(MOD_CTRL, false);
        mKeyboardBuffer->CheckModifier(MOD_ALT, false);
    }
    RememberKeys();
    return TWorldGuiController::ProcessGuiKeyboard();
}

// --- Leaving a tutorial ---

namespace {

struct TLeaveTutorialQuestion {
    TGenericYesNoBox* Box = nullptr;
    bool PausedByQuestion = false;
    bool ShortcutsWereEnabled = true;
};
TLeaveTutorialQuestion g_LeaveTutorial;

class TLeaveTutorialYes : public TCommand {
public:
    void Execute() override {
        g_LeaveTutorial.Box = nullptr;
        // The shortcuts come back as they were before the question: the
        // front end and every later game need them.
        TWorldGuiController* controller = GetGameGuiController();
        if (controller && g_LeaveTutorial.ShortcutsWereEnabled) controller->SetShortcutsEnabled(true);
        if (TGameConfig* config = GetGameConfig()) {
            config->StartLevel = "";
            config->RequestedState = 1;
            config->StatePending = true;
        }
    }
};
class TLeaveTutorialNo : public TCommand {
public:
    void Execute() override {
        TWorldGuiController* controller = GetGameGuiController();
        if (controller) controller->SetControlAllowed(g_LeaveTutorial.Box, false);
        g_LeaveTutorial.Box = nullptr;
        if (g_LeaveTutorial.PausedByQuestion) GetGameTimer().PlayerUnpause();
        if (controller && g_LeaveTutorial.ShortcutsWereEnabled) controller->SetShortcutsEnabled(true);
    }
};
TLeaveTutorialYes g_LeaveTutorialYes;
TLeaveTutorialNo g_LeaveTutorialNo;

// The leave-tutorial and no-pause boxes are closed by their answers alone
// (the no-pause box by its no): a button without one would close the box
// and leave the game paused, the shortcuts off and the box remembered after
// it has gone.
void AllowOnlyAnswers(TWorldGuiController& controller, TGenericYesNoBox* box, bool yes) {
    if (!box) return;
    box->SetYesButtonEnabled(yes);
    box->SetCancelButtonEnabled(false);
    controller.SetControlAllowed(box, true);
}

} // namespace

void TGameGuiController::AskLeaveTutorial() {
    if (g_LeaveTutorial.Box || GetTutorialCursor().IsActive()) return;
    TGameTimer& timer = GetGameTimer();
    g_LeaveTutorial.PausedByQuestion = !timer.IsPlayerPaused();
    g_LeaveTutorial.ShortcutsWereEnabled = AreShortcutsEnabled();
    if (g_LeaveTutorial.PausedByQuestion) timer.PlayerPause();
    SetShortcutsEnabled(false);
    g_LeaveTutorial.Box = ShowGenericYesNoBox(TResource::StrToID("GUI_LEAVE_TUTORIAL"), &g_LeaveTutorialYes,
                                              &g_LeaveTutorialNo, nullptr, true, TResource::StrToID("MB_TITLE"), "");
    AllowOnlyAnswers(*this, g_LeaveTutorial.Box, true);
}

// The pause key. A tutorial may not be paused: the key shows a box that
// says so while the game stands; closing the box (its no command) lets the
// game go on, and the key again takes the box away and lets it go on.
void TGameGuiController::TogglePauseInTutorial() {
    TGameTimer& timer = GetGameTimer();
    if (timer.IsGamePaused()) return;
    if (HasWorldGrid() && GetWorldGrid().IsTutorialLevel()) {
        if (g_LeaveTutorial.Box) {
            SetControlAllowed(g_LeaveTutorial.Box, false);
            g_LeaveTutorial.Box->Delete();
            g_LeaveTutorial.Box = nullptr;
        }
        if (!timer.IsPlayerPaused()) {
            g_LeaveTutorial.PausedByQuestion = true; // the toggle below pauses; the no command unpauses
            g_LeaveTutorial.ShortcutsWereEnabled = AreShortcutsEnabled();
            g_LeaveTutorial.Box =
                ShowGenericYesNoBox(TResource::StrToID("GUI_NO_ACTIVE_PAUSE_IN_TUTORIAL"), nullptr, &g_LeaveTutorialNo,
                                    nullptr, true, TResource::StrToID("MB_TITLE"), "");
            AllowOnlyAnswers(*this, g_LeaveTutorial.Box, false);
        }
    }
    if (timer.IsPlayerPaused())
        timer.PlayerUnpause();
    else
        timer.PlayerPause();
}

TControl* TGameGuiController::GetTutorialMessageBox() const { return g_LeaveTutorial.Box; }

void TGameGuiController::Open() {
    TWorldGuiController::Open();
    mRefreshFlags = 0xFFFFFFFFu;
    if (!mDefaultPanes) {
        mDefaultPanes = new TControl;
        mDefaultPanes->Initialize(this, this, TText("m_defaultPanes"), true);
        FitDefaultPanes();
    }
    CreateSubtitleControl(this);
    OpenFrontEndDialogs(this);
    CreateToolTipAndPauseIcon(this);
    GetCutSceneUIState().CreateDialog(this);
    if (!mOrderConfirmationSprite) mOrderConfirmationSprite = new TSprite;
}

void TGameGuiController::Close() {
    PopToUIState(nullptr);
    if (TMovieDialog* cutScene = GetCutSceneUIState().GetDialog(); cutScene && cutScene->GetParentGC() == this)
        GetCutSceneUIState().DeleteDialog();
    CloseFrontEndDialogs();
    DestroyFloatingControls();
    DestroyInGameParts();
    DestroyDefaultPanes();
    delete mOrderConfirmationSprite;
    mOrderConfirmationSprite = nullptr;
    TWorldGuiController::Close();
}

// The default panes span the controller, so that the panes inside lay
// themselves out against the screen and take clicks anywhere on it.
bool TGameGuiController::FitDefaultPanes() {
    TGuiClipRegion* own = mDefaultPanes->GetClipRegion();
    const TVector2 min = GetClipRegion()->GetBL(), max = GetClipRegion()->GetTR();
    const TVector2 ownMin = own->GetBL(), ownMax = own->GetTR();
    if (std::fabs(min.x - ownMin.x) <= 0.001f && std::fabs(min.y - ownMin.y) <= 0.001f &&
        std::fabs(max.x - ownMax.x) <= 0.001f && std::fabs(max.y - ownMax.y) <= 0.001f)
        return false;
    own->SetCorners(min, max);
    return true;
}

void TGameGuiController::DestroyDefaultPanes() {
    if (!mDefaultPanes) return;
    DestroyPart(mDefaultPanes);
}

// The minion-management and world-map scenes come with their screens; the
// view mode is kept for them and for the dialogs that read it.
// The island's worlds show only in the world view; the full-screen views
// keep the GUI's own 2D worlds (this controller's and the cursor's) and
// show their scene above them.
void TGameGuiController::SetViewMode(int mode) {
    if (mViewMode == ViewMinionManagement) ActivateMinionManagementScene(false);
    if (mViewMode == ViewWorldMap)
        if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->SetActive(false);
    mViewMode = mode;
    for (int index = 0; index < CountRenderWorlds(); ++index)
        SetRenderWorldVisible(GetRenderWorld(index), mode == ViewWorld);
    if (mode != ViewWorld) {
        SetRenderWorldVisible(static_cast<T2DWorld*>(this), true);
        if (TGameInput* input = GetGameInput(); input && input->mCursorWorld)
            SetRenderWorldVisible(input->mCursorWorld, true);
    }
    if (mode == ViewMinionManagement) ActivateMinionManagementScene(true);
    if (mode == ViewWorldMap)
        if (TWorldMapTableScene* table = GetWorldMapTableScene()) table->SetActive(true);
}

void TGameGuiController::QueueVoice(uint32_t soundID, TEntity* entity, bool success) {
    mVoiceQueue.push_back({soundID, entity ? entity->GetEntityID() : 0u, success});
}

namespace {
// The voice whose fade-out the radio started (it is not started again).
uint32_t g_FadingRadioVoice = 0;
} // namespace

void TGameGuiController::UpdateRadioVoice() {
    TGameAudioSound& sound = GetGameAudioSound();
    if (mRadioVoiceTag && !sound.IsStillPlaying(mRadioVoiceTag)) {
        mRadioVoiceTag = 0;
        if (mRadioBroadcastDialog) mRadioBroadcastDialog->ShowBroadcast(nullptr, false);
    } else if (mRadioVoiceTag && mRadioBroadcastDialog &&
               mRadioBroadcastDialog->GetSlideState() == SlidingDialog::SlideClosing &&
               g_FadingRadioVoice != mRadioVoiceTag) {
        // The box was clicked away: the voice fades out with it.
        g_FadingRadioVoice = mRadioVoiceTag;
        sound.StartFadeOut(mRadioVoiceTag, 1.0f, 0.0f, true);
    }
    if (mRadioVoiceTag || mVoiceQueue.empty()) return;
    const TVoiceEntry entry = mVoiceQueue.front();
    mVoiceQueue.erase(mVoiceQueue.begin());
    mRadioVoiceTag = sound.Play(entry.mSoundID);
    g_FadingRadioVoice = 0;
    if (mRadioBroadcastDialog)
        mRadioBroadcastDialog->ShowBroadcast(entry.mEntityID ? FindEntity(entry.mEntityID) : nullptr, entry.mSuccess);
}

void TGameGuiController::SetCountdownObjects(TCNumberATNResource* stage, TCTimerATNResource* timer) {
    if (stage) stage->AddRef();
    if (timer) timer->AddRef();
    if (mCountdownStage) mCountdownStage->Release();
    if (mCountdownTimer) mCountdownTimer->Release();
    mCountdownStage = stage;
    mCountdownTimer = timer;
}

TCNumberATNResource* GetCountdownStage() {
    const TGameGuiController* controller = GameController();
    return controller ? controller->GetCountdownStage() : nullptr;
}

TCTimerATNResource* GetCountdownTimer() {
    const TGameGuiController* controller = GameController();
    return controller ? controller->GetCountdownTimer() : nullptr;
}

void TGameGuiController::CloseInterface(bool endOfGame) {
    SetInputFlags(InputStopFollowing);
    while (TControl* focus = GetModalFocus()) ReleaseModalFocus(focus);
    // The link overlay rebuilds its links when it next draws.
    TrapNetworkChanged = true;
    CloseAllTutorialPopUps();
    if (endOfGame) {
        // The question goes with the other message boxes below, and gives
        // back the shortcuts it took.
        if (g_LeaveTutorial.Box && g_LeaveTutorial.ShortcutsWereEnabled) SetShortcutsEnabled(true);
        g_LeaveTutorial.Box = nullptr;
        PopToUIState(&GetMainMenuUIState());
        SetCountdownObjects(nullptr, nullptr);
        DestroyInGameParts();
        // Message boxes and the like still open go last, newest first.
        DeleteTransientDialogs();
    }
    CancelPendingSave();
    TWorldGuiController::CloseInterface(endOfGame);
}

namespace {

// Whether the open tutorial box gave up the modal focus as the interface
// was hidden.
bool g_TutorialBoxLentFocus = false;

// A tutorial box hidden with the interface (a screen over the game, the
// world map) takes no clicks: it gives up the modal focus while it is
// hidden, so that the screen's controls answer the player, and takes it
// back as it shows again.
void ShowTutorialBoxWithInterface(TGuiController& controller, bool show) {
    TGenericYesNoBox* box = GetTutorialBox();
    if (!box) {
        g_TutorialBoxLentFocus = false;
        return;
    }
    box->SetHidden(!show);
    const auto& stack = controller.GetModalStack();
    const bool modal = controller.GetModalFocus() == box || std::find(stack.begin(), stack.end(), box) != stack.end();
    if (!show && modal) {
        controller.ReleaseModalFocus(box);
        g_TutorialBoxLentFocus = true;
    } else if (show && g_TutorialBoxLentFocus) {
        controller.ClaimModalFocus(box);
        g_TutorialBoxLentFocus = false;
    }
}

} // namespace

void TGameGuiController::ShowInterface(bool show) {
    if (mDefaultPanes) mDefaultPanes->SetHidden(!show);
    ShowTutorialBoxWithInterface(*this, show);
    if (show && mRadioBroadcastDialog) mRadioBroadcastDialog->Reshow();
    if (!mNewAlertPopup) return;
    if (show)
        ShowNewAlertPopupIfActive();
    else
        mNewAlertPopup->Hide();
}

bool TGameGuiController::IsMainWorldVisible() const {
    return mViewMode == ViewWorld && TWorldGuiController::IsMainWorldVisible();
}

void TGameGuiController::PostEntityStatsRequest(void* data, bool follow, bool showPanels) {
    g_StatsRequest.mEntity = static_cast<TEntity*>(data);
    g_StatsRequest.mFlags = (follow ? 1u : 0u) | (showPanels ? 2u : 0u);
    SendUserMessage(UserEntityStats, &g_StatsRequest);
}

// --- The countdown lines ---

namespace {

// The open tutorial box, whose answer its script waits on: a save keeps it
// and the loaded game shows it again. Older saves have no such line.
void WriteTutorialBoxLine(TAsciiOutFilter& out) {
    TTutorialBoxRequest box;
    if (!GetGameGuiController() || !GetTutorialBoxRequest(box)) return;
    out.SPrintf("TutorialBox=%u %u %u %u %u %d\n", unsigned(box.Message), unsigned(box.YesCaption),
                unsigned(box.NoCaption), unsigned(box.CancelCaption), unsigned(box.Title), int(box.DialogType));
}

// False for a line without its six numbers.
bool ReadTutorialBoxLine(TTutorialBoxRequest& box) {
    const TString value = GetKeywordLine().ReadValue();
    unsigned ids[5] = {0, 0, 0, 0, 0};
    int type = 0;
    char end = 0;
    if (std::sscanf(value.GetData(), "%u %u %u %u %u %d %c", &ids[0], &ids[1], &ids[2], &ids[3], &ids[4], &type,
                    &end) != 6)
        return false;
    box = {uint32_t(ids[0]), uint32_t(ids[1]), uint32_t(ids[2]), uint32_t(ids[3]), uint32_t(ids[4]), int32_t(type)};
    return true;
}

} // namespace

void WriteCountdownBlock(TAsciiOutFilter& out) {
    WriteTutorialBoxLine(out);
    TATNManager* manager = GetATNManager();
    if (!GetGameGuiController() || !manager || !manager->mDynamicContainer) return;
    TRootHash* container = manager->mDynamicContainer;
    const int timer = GetCountdownTimer() ? container->ObjectToID(GetCountdownTimer()) : -1;
    if (timer != -1) out.SPrintf("CountdownTimer=%d\n", timer);
    const int stage = GetCountdownStage() ? container->ObjectToID(GetCountdownStage()) : -1;
    if (stage != -1) out.SPrintf("StageNumber=%d\n", stage);
}

void ReadCountdownBlock(TAsciiInFilter& in) {
    TATNManager* manager = GetATNManager();
    TRootHash* container = manager ? manager->mDynamicContainer : nullptr;
    TRootObject* objects[2] = {nullptr, nullptr}; // timer, stage
    TTutorialBoxRequest box;
    bool boxRead = false;
    for (int keyword; (keyword = MatchKeyword(&in, 3, "CountdownTimer", "StageNumber", "TutorialBox")) >= 0;) {
        if (keyword == 2) {
            boxRead = ReadTutorialBoxLine(box);
            if (!boxRead) ReportKeywordError("\"TutorialBox\" needs six numbers: it is not shown");
            continue;
        }
        const int index = GetKeywordLine().ReadValue().GetInteger();
        objects[keyword] = container && index >= 0 ? container->IDToObject(index) : nullptr;
    }
    TGameGuiController* controller = GameController();
    if (!controller) return;
    controller->SetCountdownObjects(dynamic_cast<TCNumberATNResource*>(objects[1]),
                                    dynamic_cast<TCTimerATNResource*>(objects[0]));
    if (boxRead) ReopenTutorialBox(box);
}

// --- The controller array ---

void CreateGameGuiControllers() {
    if (g_Array) return;
    g_Array = new TGuiControllerArray;
    auto* controller = new TGameGuiController;
    g_Array->AddGuiController(controller);
    // The game's controller before it opens: opening pushes the main menu's
    // state, whose entry shows the menu and gives it the modal focus through
    // it.
    SetGameGuiController(controller);
    // The controller reads the game's input devices once they are started.
    if (TGameInput* input = GetGameInput())
        g_Array->Initialize(input->mMouse, input->mKeyboardBuffer, GetFollowPosition(), input->mCursorWorld,
                            input->mCursorSprite, false);
    else
        g_Array->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, true);
    g_Array->SetCurrentGC(0);
}

void DestroyGameGuiControllers() {
    if (!g_Array) return;
    SetGameGuiController(nullptr);
    g_Array->Clear();
    delete g_Array;
    g_Array = nullptr;
}

TGuiControllerArray* GetGuiControllerArray() { return g_Array; }
