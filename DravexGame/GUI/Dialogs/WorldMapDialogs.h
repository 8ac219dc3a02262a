#pragma once
// The dialogs around the world map's table: the territory dialog (always
// shown on the world map: the region under the view, the notoriety title,
// the display switches, the home minion pool and the replay clock), and the
// sliding region, act, attrition and minion dialogs of the detail views.
// Each binds its controls by name and lays itself out from its ".csb" file.
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnGUI/Controls/TrackBar.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TEntActOfInfamy;
class TEntLawAgency;
class TEntWorldAttrition;
class TEntWorldRegion;
class TMinionSelectionScene;

// A row of minion types with how many there are and how many are on the
// way; clicking a type's count (+1) or its pending number (-1) sends GUI
// user message 24 or 25 with the description ID from this control. The row
// stands in a small 3D scene (a game task, made while a game runs) that the
// control draws into its rectangle.
class TWorldMapMinionSelection : public TSimpleIcon {
public:
    struct TEntry {
        int32_t mCount = 0;
        int32_t mPending = 0;
    };

    TWorldMapMinionSelection() = default;
    // One control owns its scene.
    TWorldMapMinionSelection(const TWorldMapMinionSelection&) = delete;
    TWorldMapMinionSelection& operator=(const TWorldMapMinionSelection&) = delete;
    ~TWorldMapMinionSelection() override;
    using TSimpleIcon::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // The row over the 2D interface, into the control's rectangle.
    void Render(const TLightingBase* lighting) override;
    // A tooltip of this control goes when the pointer moves on to another
    // type, so that the next one names it.
    void Update() override;
    // The hovered type's short name, else the control's own tooltip.
    void GetToolTip(TText& out) override;

    // Creates, updates or (both 0) deletes the type's entry.
    void SetCounts(uint32_t descriptionID, int32_t count, int32_t pending);
    void Clear();
    bool HasEntry(uint32_t descriptionID) const { return mEntries.count(descriptionID) != 0; }
    const std::map<uint32_t, TEntry>& GetEntries() const { return mEntries; }
    void Scroll(int32_t delta);
    void SetIndex(int32_t index);
    int32_t GetIndex() const { return mRow.GetIndex(); }
    // The entry the row looks at (the middle one while centred); 0 for none.
    uint32_t GetCurrentDescription() const;
    // A click on the entry's stand or count (+1) or pending number (-1);
    // nothing while both its numbers are 0 or less.
    void Click(uint32_t descriptionID, int32_t direction);
    // Null outside a game.
    TMinionSelectionScene* GetScene() const { return mScene; }
    // The scene tells its going (its manager may end it first).
    void SceneGone(TMinionSelectionScene* scene);

private:
    void Layout();

    std::map<uint32_t, TEntry> mEntries;
    TMinionSelectionRow mRow;
    TMinionSelectionScene* mScene = nullptr;
    uint32_t mHovered = 0;
};

// The yes answer to the island transfer's question: the transfer to the
// configuration's "SecondLevel" begins, the island comes back and a box says
// the minions are on their way.
class TIslandTransferCommand : public TCommand {
public:
    void Execute() override;
};

// A row of a dialog's digit icons "<name>[0]", "<name>[1]", ... (the units
// first) showing a number from the image set; places beyond the number's
// digits are hidden, or show 0 with leading zeros. A row bound unindexed is
// one icon named "<name>".
class TDigitRow {
public:
    void Bind(TDialog* dialog, TGuiController* controller, const char* name, int32_t count,
              const char* imageSet = "numbers_small.is", bool leadingZeros = false, bool indexed = true);
    void Release(TDialog* dialog);
    void Show(int64_t value);
    // Every place shows the placeholder glyph.
    void ShowUnknown();
    bool IsBound() const { return mDisplay != nullptr; }
    const TIconNumberDisplay* GetDisplay() const { return mDisplay.get(); }

private:
    std::vector<std::unique_ptr<TSimpleIcon>> mIcons;
    std::vector<TSimpleIcon*> mRaw;
    std::unique_ptr<TIconNumberDisplay> mDisplay;
};

class TWorldMapTerritoryDialog : public TDialog {
public:
    ~TWorldMapTerritoryDialog() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Update() override;
    // Showing sets the display buttons from the table; the clock hides.
    void SetHidden(bool hidden) override;

    void SetRegion(TEntWorldRegion* region);
    TEntWorldRegion* GetRegion() const { return mRegion; }
    // The replay clock, "%02i:%02i ago", for t seconds relative to now.
    void SetReplayTime(float t);
    void Refresh();

    TWorldMapMinionSelection& GetMinionSelection() { return mMinionSelection; }
    TStatic& GetRegionName() { return mRegionName; }
    TStatic& GetReplayTime() { return mReplayTime; }
    TSimpleIcon& GetReplayIcon() { return mReplay; }
    TStatic& GetNotorietyName() { return mNotorietyName; }
    TSimpleButton& GetClose() { return mClose; }
    TSimpleButton& GetViewWorld() { return mViewWorld; }
    TSimpleButton& GetIslandTransferButton() { return mIslandTransfer; }
    TTrackBar& GetHeat() { return mHeat; }
    TTrackBar& GetNotoriety() { return mNotoriety; }
    const TDigitRow& GetCashDigits() const { return mCash; }
    const TDigitRow& GetIncomeDigits() const { return mIncome; }
    const TDigitRow& GetIncomeIntervalDigits() const { return mIncomeInterval; }
    TSimpleButton& GetShowButton(int flag) { return mShow[flag]; }
    static TNotorietyTitles& Titles();

private:
    void UpdateHomePool();
    void SetDisplayButtons();

    TEntWorldRegion* mRegion = nullptr;
    TEntLawAgency* mAgency = nullptr;
    TStatic mTerritoryName;
    TStatic mRegionName;
    TStatic mNotorietyName;
    TWorldMapMinionSelection mMinionSelection;
    TSimpleButton mNextMinion;
    TSimpleButton mPrevMinion;
    TSimpleButton mShow[3];
    TSimpleButton mViewWorld;
    TSimpleButton mClose;
    TSimpleIcon mReplay;
    TStatic mReplayTime;
    // Shown only while an island transfer is available; asks first.
    TSimpleButton mIslandTransfer;
    TIslandTransferCommand mTransferCommand;
    // The region's agency heat and the world's notoriety; the player's cash,
    // the world income and its interval (the last two written on change).
    TTrackBar mHeat;
    TTrackBar mNotoriety;
    TDigitRow mCash;
    TDigitRow mIncome;
    TDigitRow mIncomeInterval;
    int32_t mShownIncome = -1;
    int32_t mShownInterval = -1;
};

class TWorldMapRegionDialog : public SlidingDialog {
public:
    ~TWorldMapRegionDialog() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void Update() override;

    void SetRegion(TEntWorldRegion* region);
    TEntWorldRegion* GetRegion() const { return mRegion; }
    void Refresh();

    TWorldMapMinionSelection& GetMinionSelection() { return mMinionSelection; }
    TSimpleButton& GetActivityButton(int activity) { return mActivity[activity]; }
    TStatic& GetRegionName() { return mRegionName; }
    TTrackBar& GetInfoBar() { return mInfo; }
    const TDigitRow& GetCashRating() const { return mCashRating; }
    const TDigitRow& GetJusticeRating() const { return mJusticeRating; }
    TTrackBar& GetCashBar() { return mCash; }
    TStatic& GetCashValue() { return mCashValue; }
    TTrackBar& GetCompleteBar() { return mComplete; }
    TSimpleIcon& GetInfoStatus(int index) { return mInfoStatus[index]; }
    TStatic& GetInfoTimeout() { return mInfoTimeout; }
    TSimpleIcon& GetInfoEntity() { return mInfoEntity; }
    // The information one control panel brings (object 13005).
    int32_t GetInfoPerPanel() const { return mInfoPerPanel; }
    int32_t GetShownDividerCount() const;

private:
    void ShowActivity(int32_t activity);
    // One divider per control panel's share of the maximum.
    void LayDividers(int32_t maximum);
    // The activity's cash and progress and the information memory's
    // countdown, while the region's information is known.
    void ShowKnown();
    // The region's objective icon while its information is known.
    void ShowInfoEntity(bool known);

    TEntWorldRegion* mRegion = nullptr;
    int32_t mShownActivity = -1;
    int32_t mInfoPerPanel = 0;
    TTrackBar mInfo;
    std::vector<TSimpleIcon*> mDividers;
    TStatic mRegionName;
    TWorldMapMinionSelection mMinionSelection;
    TSimpleButton mNextMinion;
    TSimpleButton mPrevMinion;
    TSimpleButton mActivity[3];
    TDigitRow mCashRating;
    TDigitRow mJusticeRating;
    TRevealTrackBar mCash;
    TStatic mCashValue;
    TRevealTrackBar mComplete;
    TSimpleIcon mInfoStatus[2];
    TStatic mInfoTimeout;
    TSimpleIcon mInfoEntity;
    std::string mInfoEntityShown;
};

class TWorldMapActDialog : public SlidingDialog {
public:
    ~TWorldMapActDialog() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    // Leaves the act view when the act is no longer available or, when
    // watched since Go, is done.
    void Update() override;

    void SetAct(TEntActOfInfamy* act);
    TEntActOfInfamy* GetAct() const { return Act(); }
    void RefreshNumbers();

    TSimpleButton& GetGo() { return mGo; }
    TSimpleButton& GetAbort() { return mAbort; }
    TSimpleButton& GetClose() { return mClose; }
    TStatic& GetMissionName() { return mMissionName; }

    static constexpr int32_t kRows = 5;
    // Row i: the required minion type twice (required and in the region)
    // with the count required and the count present.
    TStatic& GetRequirement(int32_t row) { return mRequirement[row]; }
    TStatic& GetRequirementNumber(int32_t row) { return mRequirementNumber[row]; }
    TStatic& GetResourceNumber(int32_t row) { return mResourceNumber[row]; }
    TSimpleIcon& GetCompleted() { return mCompleted; }
    TSimpleIcon& GetUnknownInfo() { return mUnknownInfo; }
    TStatic& GetMissionDescription() { return mMissionDescription; }
    TSimpleIcon& GetRequirementBack() { return mRequirementBack; }
    TScrollRegion& GetScrollRegion() { return mScrollRegion; }
    TSimpleButton& GetScrollButton(bool up) { return up ? mScrollUp : mScrollDown; }
    const TDigitRow& GetMinutes() const { return mMinutes; }
    const TDigitRow& GetSeconds() const { return mSeconds; }
    const TDigitRow& GetRisk() const { return mRisk; }
    const TDigitRow& GetInfamy() const { return mInfamy; }
    const TDigitRow& GetHeat() const { return mHeat; }

private:
    void BackToRegion();
    void ShowRequirements();
    // The caption's height at the control's width; its own when no font
    // measures it.
    static float TextHeight(TStatic& text);
    // The mission name sized to its text, the controls below moved by the
    // change.
    void FitMissionName();
    // The controls of the scroll region, in their order.
    std::vector<TControl*> ScrolledControls();

    // By ID: the act may go with its level while the dialog keeps it.
    TEntityByID<TEntActOfInfamy> mAct;
    TEntActOfInfamy* Act() const;
    bool mWatchCompletion = false;
    TStatic mMissionName;
    TSimpleButton mGo;
    TSimpleButton mAbort;
    TSimpleButton mClose;
    TStatic mRequirement[kRows];
    TStatic mRequirementNumber[kRows];
    TStatic mResource[kRows];
    TStatic mResourceNumber[kRows];
    TSimpleIcon mCompleted;
    TSimpleIcon mUnknownInfo;
    // The act's texts and rows scroll inside the region.
    TScrollRegion mScrollRegion;
    TSimpleIcon mRequirementBack;
    TStatic mMissionDescription;
    TStatic mRequirementTitle;
    TStatic mResourcesInRegionTitle;
    TSimpleButton mScrollUp;
    TSimpleButton mScrollDown;
    TDigitRow mMinutes;
    TDigitRow mSeconds;
    TDigitRow mRisk;
    TDigitRow mInfamy;
    TDigitRow mHeat;
};

class TWorldMapAttritionDialog : public SlidingDialog {
public:
    ~TWorldMapAttritionDialog() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;

    // Holds the piece (one reference) and shows it; null lets it go.
    void SetAttrition(TEntWorldAttrition* piece);
    TEntWorldAttrition* GetAttrition() const { return mPiece; }
    TStatic& GetName() { return mName; }
    TSimpleButton& GetCloseButton() { return mClose; }

private:
    TEntWorldAttrition* mPiece = nullptr;
    TStatic mName;
    TStatic mDescription;
    TStatic mThreat;
    TSimpleButton mClose;
};

class TWorldMapMinionDialog : public SlidingDialog {
public:
    ~TWorldMapMinionDialog() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;

    // The type's name, its three ratings abroad and the abilities it has.
    void SetMinion(uint32_t descriptionID, TEntWorldRegion* region);
    TEntWorldRegion* GetRegion() const { return mRegion; }
    TStatic& GetName() { return mName; }
    TStatic& GetScale(int index) { return mScales[index]; }
    TStatic& GetAbility(int index) { return mAbilities[index]; }
    TSimpleButton& GetClose() { return mClose; }

private:
    TEntWorldRegion* mRegion = nullptr;
    TStatic mName;
    TStatic mScales[3];
    TStatic mAbilities[6];
    TSimpleButton mClose;
};

// The small panel over a region on the table: its cash and justice ratings
// while its information is known ("?" otherwise), and whether minions are
// on their way to or from it.
class TWorldMapQuickInfoDialog : public TDialog {
public:
    ~TWorldMapQuickInfoDialog() override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Update() override;
    void SetRegion(TEntWorldRegion* region);
    TEntWorldRegion* GetRegion() const { return mRegion; }
    TStatic& GetCash() { return mCash; }
    TStatic& GetJustice() { return mJustice; }
    TSimpleIcon& GetInTransit() { return mInTransit; }

private:
    TEntWorldRegion* mRegion = nullptr;
    int mInfoShown = -1;
    TStatic mCash;
    TStatic mJustice;
    TSimpleIcon mInTransit;
};
