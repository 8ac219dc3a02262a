#pragma once
// HintVideoDialog: the screen of the hint videos the player knows. It lists
// them (the current one, the unwatched and the watched in the glossary's
// colours) and plays one in a movie window over its "m_Screen" area. The
// glossary manager owns it and opens it through the "HintVideo" UI state,
// which pauses the game while it is up.
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/UIState.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/ListBox.h"

#include <cstdint>

class TGlossaryManager;
class TMovieWindowDialog;

class HintVideoDialog : public SlidingDialog {
public:
    explicit HintVideoDialog(TGlossaryManager& manager) : mManager(manager) {}
    HintVideoDialog(const HintVideoDialog&) = delete;
    HintVideoDialog& operator=(const HintVideoDialog&) = delete;
    ~HintVideoDialog() override;

    bool EventHandler(TGuiMessage* message) override;
    // Rebuilds the list when a video was played since: the row clicked to
    // play it must outlive its click.
    void Update() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // Shown while hidden: without a movie window no video is current; the
    // list is refreshed.
    void SetHidden(bool hidden) override;

    // Plays the video (the ID of its movie description) in a new window,
    // which replaces the one before; the video becomes current and watched,
    // and the list shows it from the next update.
    void PlayVideo(uint32_t videoID);
    void CloseMovie();
    void RefreshList();

    uint32_t GetCurrentVideo() const { return mCurrentVideo; }
    int32_t GetScrollRow() const { return mScrollRow; }
    TMovieWindowDialog* GetMovieWindow() const { return mMovieWindow; }
    TListBox& GetVideoList() { return mVideoList; }
    TSimpleButton& GetButton(const char* name);

private:
    bool HandleButton(TControl* button);
    void ScrollList();

    TGlossaryManager& mManager;
    uint32_t mCurrentVideo = 0;
    int32_t mScrollRow = 0;
    TMovieWindowDialog* mMovieWindow = nullptr;
    bool mListStale = false;
    TSimpleIcon mScreen;
    TSimpleIcon mFrame;
    TListBox mVideoList;
    TSimpleButton mClose, mGlossary, mStop, mPlay, mScrollUp, mScrollDown;
};

// "HintVideo": slides the glossary manager's video screen in with the game
// paused and the new-alert pop-up hidden; leaving stops the video.
class THintVideoUIState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    bool AllowsSaving() const override { return false; }
    bool ProcessKeys(TWorldGuiController*) override { return true; }
};
THintVideoUIState& GetHintVideoUIState();
