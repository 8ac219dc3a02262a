#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"

#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/LoadingProgress.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/Resource.h"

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
    delete gLoadingScreen;
    gLoadingScreen = nullptr;
}

FE_LoadingScreen::FE_LoadingScreen() = default;

FE_LoadingScreen::~FE_LoadingScreen() {
    delete mClosing;
    delete mOpening;
    delete mAfterLoad;
    if (gLoadingScreen == this) SetLoadingHintFunction(nullptr);
}

TLoadingFade* FE_LoadingScreen::NewFade(uint32_t from, uint32_t to, float duration) {
    auto* fade = new TLoadingFade;
    fade->mFrom = from;
    fade->mTo = to;
    fade->mDuration = duration;
    return fade;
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
    uint32_t low = mHintRandom.iRand32() & 0xFFFFu;
    int hint = static_cast<int>((uint64_t(low) * uint64_t(mHintCount)) >> 16);
    mHintCaption.SPrintf("$FE_LOADING_HINT_%02d$", hint);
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
    delete mOpening;
    mOpening = NewFade(0x00FFFFFFu, 0xFFFFFFFFu, WipeTime());
    mHidden = false;
    SetLoadingHintFunction(&ShowHintOfLoadingScreen);
    ShowRandomLoadingHint();
}

void FE_LoadingScreen::LoadLevel() {
    if (gHooks.CreateGameSystems) gHooks.CreateGameSystems();
    TError error;
    mLoadResult = GetWorldGrid().LoadLayout(error, mLevelName.GetData()).GetCode();
    if (mLoadResult != 0) {
        if (gHooks.ShutdownLevelScripts) gHooks.ShutdownLevelScripts();
        const char* text =
            (mLoadResult & kLayoutFileMissingBit) ? "GUI_LOAD_FILE_NOT_FOUND" : "GUI_LOAD_UNKNOWN_REASON";
        TracewellDebugPrintf("Level \"%s\" could not be loaded (0x%x): %s\n", mLevelName.GetData(),
                             static_cast<unsigned>(mLoadResult), text);
        if (gHooks.ShowFrontEndMessageBox) gHooks.ShowFrontEndMessageBox(TResource::StrToID(text));
        return;
    }
    mAfterLoad = NewFade(0xFFFFFFFFu, 0x00FFFFFFu, WipeTime());
    if (gHooks.StartLevelPlay) gHooks.StartLevelPlay();
}

void FE_LoadingScreen::Update(float frameSeconds) {
    for (TLoadingFade* fade : {mClosing, mOpening, mAfterLoad})
        if (fade) fade->mElapsed += frameSeconds;
    if (mClosing && mClosing->IsFinished()) {
        delete mClosing;
        mClosing = nullptr;
        mHidden = true;
        SetLoadingHintFunction(nullptr);
    }
    if (mOpening && mOpening->IsFinished()) {
        delete mOpening;
        mOpening = nullptr;
        LoadLevel();
    }
    if (mAfterLoad && mAfterLoad->IsFinished()) {
        delete mAfterLoad;
        mAfterLoad = nullptr;
        mClosing = NewFade(0xFFFFFFFFu, 0x00FFFFFFu, MenuFadeTime());
        mLoaded = true;
    }
    // No cut-scene can be playing yet: game mode is requested at once.
    if (mLoaded) {
        if (gHooks.RequestFrameworkMode) gHooks.RequestFrameworkMode(0);
        mLoaded = false;
    }
}
