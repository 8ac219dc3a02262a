#include "DravexGame/GUI/Dialogs/HintVideoDialog.h"

#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/GUI/Dialogs/HintVideoAlerts.h"
#include "DravexGame/GUI/Dialogs/MovieWindowDialog.h"
#include "DravexGame/GUI/Dialogs/NewAlertPopup.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/ListMessages.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstring>

// The glossary's row colours.
extern TCVar<TPackColour> Glossary_ColourActive;
extern TCVar<TPackColour> Glossary_ColourNew;
extern TCVar<TPackColour> Glossary_ColourVisited;

HintVideoDialog::~HintVideoDialog() { CloseMovie(); }

void HintVideoDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TDialog::Initialize(parent, controller, name, addToParent);
    mScreen.Initialize(this, controller, TText("m_Screen"), true);
    mFrame.Initialize(this, controller, TText("m_Frame"), true);
    mVideoList.Initialize(this, controller, TText("m_VideoList"), true);
    mClose.Initialize(this, controller, TText("m_Close"), true);
    mGlossary.Initialize(this, controller, TText("m_Glossary"), true);
    mStop.Initialize(this, controller, TText("m_Stop"), true);
    mPlay.Initialize(this, controller, TText("m_Play"), true);
    mScrollUp.Initialize(this, controller, TText("m_ScrollUp"), true);
    mScrollDown.Initialize(this, controller, TText("m_ScrollDown"), true);
    UseSettings(TText("HintVideo.csb"), TText("HintVideoDialog"), TText());
    mScrollRow = 0;
    mMovieWindow = nullptr;
}

TSimpleButton& HintVideoDialog::GetButton(const char* name) {
    TSimpleButton* buttons[] = {&mClose, &mGlossary, &mStop, &mPlay, &mScrollUp, &mScrollDown};
    for (TSimpleButton* button : buttons)
        if (std::strcmp(static_cast<const char*>(button->GetControlName()), name) == 0) return *button;
    return mClose;
}

void HintVideoDialog::SetHidden(bool hidden) {
    if (!hidden && IsHidden()) {
        if (!mMovieWindow) mCurrentVideo = 0;
        RefreshList();
    }
    SlidingDialog::SetHidden(hidden);
}

void HintVideoDialog::CloseMovie() {
    if (!mMovieWindow) return;
    TMovieWindowDialog* window = mMovieWindow;
    mMovieWindow = nullptr;
    window->Delete();
    RemoveControl(window);
    delete window;
}

void HintVideoDialog::PlayVideo(uint32_t videoID) {
    CloseMovie();
    TResourceManager_I::TName name;
    GetResourceManager().GetResourceFileName(name, videoID);
    auto* window = new TMovieWindowDialog(name.GetData() ? name.GetData() : "", false);
    window->SetFadeEnabled(false);
    window->Initialize(this, GetParentGC(), TText("MovieWindow"), true);
    window->SetOriginInParent(TVector2(0.0f, 0.0f), true);
    window->GetDescription().LetterBoxHeight = 1.0f;
    window->SetHidden(false);
    window->SetControlTrans(mScreen.GetControlTrans2D(), true);
    window->SetSize(mScreen.GetSize());
    MoveAhead(window, &mScreen);
    mMovieWindow = window;
    mCurrentVideo = videoID;
    if (TGlossaryEntry* video = mManager.FindVideoEntry(videoID)) video->SetVisited(true);
    if (auto* controller = dynamic_cast<TGameGuiController*>(GetGameGuiController()))
        if (THintVideoAlertContainer* strip = controller->GetHintVideoAlerts()) strip->Refresh();
    mListStale = true;
}

void HintVideoDialog::Update() {
    SlidingDialog::Update();
    if (mListStale) RefreshList();
}

void HintVideoDialog::RefreshList() {
    mListStale = false;
    mVideoList.Clear();
    const auto& entries = mManager.GetEntries();
    for (int32_t index : mManager.GetHintVideos().mEntries) {
        const TGlossaryEntry& entry = entries[size_t(index)];
        if (!entry.mKnown) continue;
        const TPackColour colour = entry.mID == mCurrentVideo ? Glossary_ColourActive
                                   : entry.mVisited           ? Glossary_ColourVisited
                                                              : Glossary_ColourNew;
        mVideoList.SetTextColour(TColour(colour));
        TText cell(entry.mTitle.GetData());
        if (TListEntry* row = mVideoList.AddRow(1, &cell))
            row->SetUserData(reinterpret_cast<void*>(intptr_t(entry.mID)));
    }
    ScrollList();
}

void HintVideoDialog::ScrollList() {
    TVector2 position(0.0f, mVideoList.GetRowCoord(mScrollRow));
    mVideoList.SetScrollPosition(position);
    mScrollUp.SetEnabled(mScrollRow > 0);
    mScrollDown.SetEnabled(!mVideoList.IsAtBottom());
}

bool HintVideoDialog::HandleButton(TControl* button) {
    if (button == &mClose) {
        mManager.Close();
    } else if (button == &mGlossary) {
        mManager.Close();
        mManager.OpenEntry(TResource::StrToID("GLOSSARY_HOMEPAGE"));
    } else if (button == &mPlay) {
        if (mCurrentVideo) PlayVideo(mCurrentVideo);
    } else if (button == &mScrollUp) {
        if (mScrollRow >= 1) --mScrollRow;
        ScrollList();
    } else if (button == &mScrollDown) {
        if (!mVideoList.IsAtBottom()) ++mScrollRow;
        ScrollList();
    } else if (button == &mStop) {
        CloseMovie();
    } else {
        return true;
    }
    return false;
}

bool HintVideoDialog::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiListRowMessage::Type) {
        auto* row = static_cast<TGuiListRowMessage*>(message);
        if (row->GetList() == &mVideoList) {
            if (auto* entry = dynamic_cast<TListEntry*>(mVideoList.GetRow(row->GetRow())))
                if (entry->GetUserData()) PlayVideo(uint32_t(reinterpret_cast<intptr_t>(entry->GetUserData())));
            return false;
        }
    }
    if (message->GetMessageID() == TGuiButtonClickMessage::Type)
        if (!HandleButton(dynamic_cast<TControl*>(message->GetFrom()))) return false;
    return TDialog::EventHandler(message);
}

// --- The state ---

uint32_t THintVideoUIState::GetStateID() const {
    static const uint32_t id = TResource::StrToID("HintVideo");
    return id;
}

void THintVideoUIState::Enter(int) {
    TGlossaryManager* glossary = GetGlossaryManager();
    if (HintVideoDialog* dialog = glossary ? glossary->GetVideoDialog() : nullptr) dialog->Slide(false);
    if (TNewAlertPopup* popup = GetNewAlertPopup()) popup->Hide();
    GetGameTimer().GamePause();
}

void THintVideoUIState::Exit(int) {
    ResetMouseButtonTrackers();
    ShowNewAlertPopupIfActive();
    GetGameTimer().GameUnpause();
    TGlossaryManager* glossary = GetGlossaryManager();
    if (HintVideoDialog* dialog = glossary ? glossary->GetVideoDialog() : nullptr) {
        dialog->CloseMovie();
        dialog->Slide(true);
    }
}

THintVideoUIState& GetHintVideoUIState() {
    static THintVideoUIState state;
    return state;
}
