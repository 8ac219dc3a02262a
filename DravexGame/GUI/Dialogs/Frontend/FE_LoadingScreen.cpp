#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/System/GameTimer.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Common/DialogTransitions.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/Dialogs/Frontend/FrontEndDialogs.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Game/AppStates.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/TypedResource.h"

#include <cstdio>

namespace {

TLoadingScreenHooks gHooks;
FE_LoadingScreen* gLoadingScreen = nullptr;

constexpr float kDefaultWipeTime = 0.667f;
constexpr float kDefaultMenuFadeTime = 0.333333f;
constexpr uint32_t kLayoutFileMissingBit = 0x2000;
constexpr float kScanWarningMilliseconds = 100.0f;

float WipeTime() {
    TGameConfig* config = GetGameConfig();
    return config ? config->LoadingScreenWipeTime : kDefaultWipeTime;
}

float MenuFadeTime() {
    TGameConfig* config = GetGameConfig();
    return config ? config->MenuDialogFadeTime : kDefaultMenuFadeTime;
}

void ShowHintOfLoadingScreen() {
    if (gLoadingScreen) gLoadingScreen->ShowRandomLoadingHint();
}

} // namespace

void SetLoadingScreenHooks(const TLoadingScreenHooks& hooks) { gHooks = hooks; }

FE_LoadingScreen& GetLoadingScreen() {
    if (!gLoadingScreen) gLoadingScreen = new FE_LoadingScreen;
    return *gLoadingScreen;
}

void ReleaseLoadingScreen() {
    if (!gLoadingScreen) return;
    if (GetFrontEndDialogs().LoadingScreen == gLoadingScreen) GetFrontEndDialogs().LoadingScreen = nullptr;
    if (TGuiController* controller = gLoadingScreen->GetParentGC()) controller->ReleaseModalFocus(gLoadingScreen);
    if (TGuiElement* parent = gLoadingScreen->GetParent()) parent->RemoveControl(gLoadingScreen);
    delete gLoadingScreen;
    gLoadingScreen = nullptr;
}

FE_LoadingScreen::FE_LoadingScreen() { SetHidden(true); }

FE_LoadingScreen::~FE_LoadingScreen() {
    LetGoOfFade(mClosing);
    LetGoOfFade(mOpening);
    LetGoOfFade(mAfterLoad);
    if (gLoadingScreen == this) SetLoadingHintFunction(nullptr);
}

// The dialog takes the fade's start colour at once; the front end's task
// blends it on.
TFadeTransition* FE_LoadingScreen::NewFade(uint32_t from, uint32_t to, float duration) {
    auto* fade = new TFadeTransition(GetDialogTransitionManager());
    fade->mFadeFrom = TPackColour(from);
    fade->mFadeTo = TPackColour(to);
    fade->mDuration = duration;
    fade->SetControl(this);
    fade->AddRef();
    return fade;
}

bool FE_LoadingScreen::EndIfFinished(TFadeTransition*& fade) {
    if (!fade || !fade->IsFinished()) return false;
    SetBlendColour(fade->mFadeTo);
    LetGoOfFade(fade);
    return true;
}

void FE_LoadingScreen::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                  bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    // The backdrop first, so that the hint draws over it.
    m_Backdrop.Initialize(this, controller, TText("m_Backdrop"), true);
    m_Backdrop.SetHidden(true);
    m_Backdrop.SetTangible(false);
    m_HintText.Initialize(this, controller, TText("m_HintText"), true);
    UseSettings(TText("FE_LoadingScreen.csb"), TText("FE_LoadingScreen"), TText(""));
    Initialize();
}

void FE_LoadingScreen::Initialize() {
    // The hints are the string table's consecutive "FE_LOADING_HINT_%02d"
    // entries from 00.
    mHintCount = 0;
    char name[32];
    for (;; ++mHintCount) {
        std::snprintf(name, sizeof name, "FE_LOADING_HINT_%02d", mHintCount);
        if (!FindString(GetStringTable(), TResource::StrToID(name))) break;
    }
}

void FE_LoadingScreen::ShowRandomLoadingHint() {
    uint32_t low = EffectsRandom.iRand32() & 0xFFFFu;
    int hint = static_cast<int>((uint64_t(low) * uint64_t(mHintCount)) >> 16);
    mHintCaption.SPrintf("$FE_LOADING_HINT_%02d$", hint);
    m_HintText.SetCaption(mHintCaption);
}

void FE_LoadingScreen::StartLoading(const char* levelName) {
    mLevelName = levelName ? levelName : "";
    mLoaded = false;
    mLoadResult = 0;
    TGameConfig* config = GetGameConfig();
    if (config && (config->AvatarChoice < 1 || config->AvatarChoice > 3)) {
        float started = GetLoadingTickCount();
        int avatar = ScanLayoutForAvatar(mLevelName.GetData());
        if (avatar) config->AvatarChoice = avatar;
        float milliseconds = GetLoadingTickCount() - started;
        if (milliseconds > kScanWarningMilliseconds)
            TracewellDebugPrintf("** Performance Warning, fScanLayoutFile= %3.2fms, > %3.2fms %s:[%d]\n", milliseconds,
                                 double(kScanWarningMilliseconds), "Frontend/FE_LoadingScreen", 127);
    }
    ShowAvatarBackdrop(config ? config->AvatarChoice : 0);
    LetGoOfFade(mOpening);
    mOpening = NewFade(0x00FFFFFFu, 0xFFFFFFFFu, WipeTime());
    SetHidden(false);
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PushUIState(&GetLoadingUIState(), -1);
    SetLoadingHintFunction(&ShowHintOfLoadingScreen);
    ShowRandomLoadingHint();
}

// The avatar's backdrop ("Dravex%d" of the configuration) from the splash
// screens' image set; none when the set lacks it.
void FE_LoadingScreen::ShowAvatarBackdrop(int avatar) {
    m_Backdrop.SetHidden(true);
    mHasBackdrop = false;
    TGameConfig* config = GetGameConfig();
    // The icon draws as a control of the dialog, once the dialog has its
    // controls.
    if (!config || avatar < 1 || avatar > 3 || !m_Backdrop.GetParentGC()) return;
    const TString& name = config->Backdrops[TGameConfig::BackdropDravex1 + avatar - 1];
    TImageSet* images = GetResourceAs<TImageSet>("SplashScreens.is");
    if (!images) return;
    if (images->GetLabelID(name.GetData()) != TImageSet::NotFound) {
        m_Backdrop.Create(TText(name.GetData()), images);
        m_Backdrop.SetHidden(false);
        mHasBackdrop = true;
    }
    images->ReleaseRef();
}

void FE_LoadingScreen::LoadLevel() {
    if (gHooks.ShowSplashScreen) gHooks.ShowSplashScreen();
    if (gHooks.CreateGameSystems) gHooks.CreateGameSystems();
    TError error;
    mLoadResult = GetWorldGrid().LoadLayout(error, mLevelName.GetData()).GetCode();
    if (mLoadResult != 0) {
        // Nothing of the refused level waits for the next one.
        DiscardPendingDynamicSerialised();
        GetIntroMovieList().clear();
        // A tutorial box the file showed again goes with its level.
        if (IsTutorialBoxOpen()) CloseTutorialBox();
        if (gHooks.ShutdownLevelScripts) gHooks.ShutdownLevelScripts();
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
        const char* text =
            (mLoadResult & kLayoutFileMissingBit) ? "GUI_LOAD_FILE_NOT_FOUND" : "GUI_LOAD_UNKNOWN_REASON";
        TracewellDebugPrintf("Level \"%s\" could not be loaded (0x%x): %s\n", mLevelName.GetData(),
                             static_cast<unsigned>(mLoadResult), text);
        if (gHooks.ShowFrontEndMessageBox) gHooks.ShowFrontEndMessageBox(TResource::StrToID(text));
        if (gHooks.ReleaseSplashScreen) gHooks.ReleaseSplashScreen();
        return;
    }
    // The level's clock stands still from its reading until play begins:
    // the times it read back as ages are as old as they were when saved.
    GetGameTimer().GamePause();
    mAfterLoad = NewFade(0xFFFFFFFFu, 0x00FFFFFFu, WipeTime());
    if (gHooks.StartLevelPlay) gHooks.StartLevelPlay();
    if (gHooks.ReleaseSplashScreen) gHooks.ReleaseSplashScreen();
}

// The level's opening cut-scenes wait in the intro-movie list: the one of
// the local player's avatar (its description ID counted from 1, the last one
// beyond the list) is played when cut-scenes are on; the list empties.
void FE_LoadingScreen::ChooseCutScene() {
    TLibVector<TString>& movies = GetIntroMovieList();
    mCutScene = TLoadingScreenString();
    if (movies.empty()) return;
    size_t number = 1;
    TPlayer* player = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    if (TEntity* avatar = player ? FindEntity(player->GetDravexEntityID()) : nullptr)
        if (avatar->GetDescription() && avatar->GetDescription()->GetDescriptionID() > 0)
            number = avatar->GetDescription()->GetDescriptionID();
    if (number > movies.size()) number = movies.size();
    if (CutScenes_Enable) {
        mCutScene = movies[number - 1];
        TracewellDebugPrintf("The level opens with the cut-scene %s\n", mCutScene.GetData());
        TCutSceneUIState& movie = GetCutSceneUIState();
        movie.PlayCutScene(mCutScene.GetData());
        movie.SetSkipOnMouseMove(false);
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PushUIState(&movie, -1);
    }
    movies.clear();
}

// Game mode; the main menu below the game gives way to "Default" without
// its fade.
void FE_LoadingScreen::EnterPlay() {
    // Game mode starts the level's clock as it starts the world's passes
    // (after the front end's fades): a clock run before them would age every
    // time the level kept as an age.
    if (gHooks.RequestFrameworkMode)
        gHooks.RequestFrameworkMode(0);
    else
        GetGameTimer().GameUnpause();
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return;
    TMainMenuDialog* menu = GetFrontEndDialogs().MainMenu;
    if (menu) menu->SetFadeEnabled(false);
    controller->PopToUIState(&GetMainMenuUIState());
    controller->PushUIStateAbove(&GetDefaultUIState(), &GetMainMenuUIState());
    if (menu) menu->SetFadeEnabled(true);
}

void FE_LoadingScreen::UpdateLoading() {
    if (EndIfFinished(mClosing)) {
        SetHidden(true);
        SetLoadingHintFunction(nullptr);
    }
    if (EndIfFinished(mOpening)) LoadLevel();
    if (EndIfFinished(mAfterLoad)) {
        mClosing = NewFade(0xFFFFFFFFu, 0x00FFFFFFu, MenuFadeTime());
        ChooseCutScene();
        mLoaded = true;
    }
    // Play begins once the opening cut-scene has ended, or in the frame the
    // after-load fade ends when there is none.
    TWorldGuiController* controller = GetGameGuiController();
    if (mLoaded && !(controller && controller->GetUIState(-1) == &GetCutSceneUIState())) {
        EnterPlay();
        mLoaded = false;
    }
}
