/*
 * Chooses which music section plays as the game moves between phases. The calls that start a phase
 * go through EnterState, which stops the other sections, and then play a description in their own;
 * Update queues what should follow. The sections are reached through a port built by a replaceable
 * maker. Until SetEnabled has loaded the section files, the play calls and Update do nothing.
 */
#include "DravexGame/System/MusicDirector.h"

#include "DravexGame/System/GameAudio.h"
#include "DravexGame/System/GameAudioSound.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/MusicSection.h"

namespace {

class TLibraryMusicSection : public TMusicSectionPort {
public:
    bool Read(const char* fileName) override { return mSection.Read(fileName); }
    void Play(const char* name) override {
        // A null name must not become a string; the cast picks the overload that takes a
        // description pointer.
        if (name)
            mSection.Play(TString(name));
        else
            mSection.Play(static_cast<TMusicSection::TDescription*>(nullptr));
    }
    void Play(uint32_t id) override { mSection.Play(id); }
    void Queue(const char* name) override { mSection.Queue(TString(name)); }
    void Queue(uint32_t id) override { mSection.Queue(id); }
    bool HasQueuedDescription() const override { return mSection.GetQueuedDescription() != nullptr; }
    void Stop() override { mSection.Stop(); }
    bool HasFinished() const override { return mSection.HasFinished(); }
    void ClearHasFinished() override { mSection.ClearHasFinished(); }

private:
    TMusicSection mSection;
};

std::unique_ptr<TMusicSectionPort> MakeLibrarySection() { return std::make_unique<TLibraryMusicSection>(); }

TMusicSectionMaker g_Maker = MakeLibrarySection;
// Shared by the whole program, so it outlives a single director.
bool g_MainThemePlayed = false;

// The entry at state - 1 belongs to that phase, so the order must follow the state constants.
const char* const kSectionFiles[TMusicDirector::kSectionCount] = {
    "loading.mus", "ingame_background.mus", "mainmenu.mus", "worldmap.mus", "minigame.mus", "credits.mus"};

} // namespace

// Sections already made stay as they are; a new maker takes effect at the next construction or
// Close. Null brings back the library's sections.
void SetMusicSectionMaker(TMusicSectionMaker maker) { g_Maker = maker ? maker : MakeLibrarySection; }

void TMusicDirector::ResetMainThemePlayed() { g_MainThemePlayed = false; }

TMusicDirector::TMusicDirector()
    : mRegularID(TResource::StrToID("Regular")), mTranquilID(TResource::StrToID("Tranquil")) {
    for (auto& section : mSections) section = g_Maker();
}

TMusicDirector::~TMusicDirector() = default;

void TMusicDirector::SetEnabled(bool on) {
    if (!mEnabled && on) Load();
    // Switching off only blocks further calls; stopping the sections is left to Close.
    if (mEnabled && !on) mEnabled = false;
}

void TMusicDirector::Load() {
    mEnabled = true;
    for (int i = 0; i < kSectionCount; ++i) mSections[i]->Read(kSectionFiles[i]);
    mState = StateNone;
}

void TMusicDirector::Close() {
    // Must come before mEnabled is cleared, since StopAllExcept does nothing while disabled.
    StopAllExcept(StateNone);
    for (auto& section : mSections) section = g_Maker();
    mEnabled = false;
    mState = StateNone;
}

void TMusicDirector::StopSection(int state) {
    TMusicSectionPort& section = GetSection(state);
    // Otherwise HasMainMenuFinished could still report an earlier ending after the menu was left.
    if (state == StateMainMenu) section.ClearHasFinished();
    section.Stop();
}

void TMusicDirector::StopAllExcept(int state) {
    if (!mEnabled) return;
    for (int s = StateLoading; s <= StateCredits; ++s)
        if (s != state) StopSection(s);
}

// Sets the phase and stops every other section; false when already in it.
void TMusicDirector::EnterState(int state) {
    // The callers have already ruled out the current phase. The state must be one that has a
    // section, as state - 1 indexes the file table.
    mState = state;
    StopAllExcept(state);
    TracewellDebugPrintf("Music: section %s started\n", kSectionFiles[state - 1]);
}

void TMusicDirector::PlayInGame() {
    if (!mEnabled || mState == StateInGame) return;
    EnterState(StateInGame);
    GetSection(StateInGame).Play("Regular");
}

void TMusicDirector::PlayMainMenu() {
    if (!mEnabled) return;
    // Done even when the menu phase is already running, so a repeated call clears the finished
    // mark without restarting the music.
    GetSection(StateMainMenu).ClearHasFinished();
    if (mState == StateMainMenu) return;
    EnterState(StateMainMenu);
    // The main theme opens the first menu visit; later visits get "Jukebox" until
    // ResetMainThemePlayed is called.
    GetSection(StateMainMenu).Play(g_MainThemePlayed ? "Jukebox" : "MainTheme");
    g_MainThemePlayed = true;
}

void TMusicDirector::PlayWorldMap() {
    if (!mEnabled || mState == StateWorldMap) return;
    EnterState(StateWorldMap);
    GetSection(StateWorldMap).Play(static_cast<const char*>(nullptr));
}

void TMusicDirector::PlayCredits() {
    if (!mEnabled || mState == StateCredits) return;
    EnterState(StateCredits);
    GetSection(StateCredits).Play(static_cast<const char*>(nullptr));
}

void TMusicDirector::PlaySting(uint32_t descriptionID) {
    if (!mEnabled || mState != StateInGame) return;
    TMusicSectionPort& section = GetSection(StateInGame);
    section.Play(descriptionID);
    section.Play(mRegularID);
    // Starts the guard time during which UpdateInGame does not queue the tranquil music.
    mLastStingTime = GetGameAudioSound().GetTimeBase();
}

bool TMusicDirector::HasMainMenuFinished() const { return mSections[StateMainMenu - 1]->HasFinished(); }

void TMusicDirector::Update() {
    if (!mEnabled) return;
    switch (mState) {
    case StateInGame: UpdateInGame(); break;
    case StateMainMenu:
        // Queued again whenever the queue is empty, so that something is there to follow the
        // current piece.
        if (!GetSection(StateMainMenu).HasQueuedDescription()) GetSection(StateMainMenu).Queue("Jukebox");
        GetSection(StateInGame).Stop();
        break;
    case StateWorldMap:
    case StateCredits: GetSection(StateInGame).Stop(); break;
    default: break;
    }
}

void TMusicDirector::UpdateInGame() {
    TMusicSectionPort& section = GetSection(StateInGame);
    if (!IsViewOutdoors()) {
        section.Queue(mRegularID);
        return;
    }
    // Between 20 and 40 nothing new is queued, so small height changes around one limit do not
    // switch the music back and forth: at 45 regular is queued, at 30 the choice stands, at 15
    // tranquil is queued. After a sting at time 100 with a guard of 5, tranquil has to wait until
    // the time is past 105.
    if (GetCameraHeightOverWater() > 40.0f) section.Queue(mRegularID);
    if (GetCameraHeightOverWater() < 20.0f && GetGameAudioSound().GetTimeBase() > mLastStingTime + mStingGuard)
        section.Queue(mTranquilID);
}
