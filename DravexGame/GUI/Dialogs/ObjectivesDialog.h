#pragma once
// ObjectivesDialog: the local player's objectives on two tabs, main and
// optional, each a list of top-level objectives with their sub-objectives.
// The lists are brought up to date row by row, matched by objective ID, so
// that a row keeps its expanded state while objectives come and go; only a
// different objective list (a new level, a loaded game) or the console's
// "ReloadObjectives" clears them. New top-level rows start expanded.
#include "DravexGame/GUI/Common/ControlGroup.h"
#include "DravexGame/GUI/Common/SlidingDialog.h"
#include "DravexGame/GUI/Dialogs/HyperlinkText.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/ListBox.h"

#include <cstdint>

struct TObjective;
class TObjectiveList;

// The common part of a level 0 and a level 1 row: the objective's text and
// its status icon.
class TObjectiveEntry : public TControlGroup {
public:
    ~TObjectiveEntry() override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    virtual void RebuildChildren(const TObjectiveList& list) = 0;

    // Keeps the ID, fits the row to its parent's width and shows the text.
    void SetObjective(const TObjective& objective);
    uint32_t GetObjectiveID() const { return mID; }
    THyperlinkText& GetDescription() { return mDescription; }
    TSimpleButton& GetIcon() { return mIcon; }

protected:
    // The lower of the icon's and the text's bottoms.
    float TextBottom();

    uint32_t mID = 0;
    TString mText;
    THyperlinkText mDescription;
    TSimpleButton mIcon;
};

// A picture for a sub-sub-objective, pressed once it is completed.
class TObjectiveEntryLevel2 : public TControlGroup {
public:
    ~TObjectiveEntryLevel2() override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void SetObjective(const TObjective& objective);
    uint32_t GetObjectiveID() const { return mID; }
    TSimpleButton& GetPicture() { return mPic; }

private:
    uint32_t mID = 0;
    TSimpleButton mPic;
};

class TObjectiveEntryLevel1 : public TObjectiveEntry {
public:
    static constexpr size_t kOwnControls = 3;

    ~TObjectiveEntryLevel1() override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void RebuildChildren(const TObjectiveList& list) override;
    TObjectiveEntryLevel2* GetChildEntry(size_t index);

private:
    TSimpleIcon mBullet;
};

class TObjectiveEntryLevel0 : public TObjectiveEntry {
public:
    static constexpr size_t kOwnControls = 5;

    ~TObjectiveEntryLevel0() override;
    bool EventHandler(TGuiMessage* message) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void RebuildChildren(const TObjectiveList& list) override;

    // Loads the objective's detail page below the text.
    void LoadDetailedDescription();
    void SetExpanded(bool expanded) {
        mExpanded = expanded;
        Resize();
    }
    bool IsExpanded() const { return mExpanded; }
    // Fits the height to the expanded or collapsed content.
    void Resize();
    TObjectiveEntryLevel1* GetChildEntry(size_t index);
    size_t GetChildEntryCount() const { return mChildren.size() - kOwnControls; }
    TSimpleIcon& GetBottomLine() { return mBottomLine; }
    TSimpleButton& GetExpand() { return mExpand; }
    THyperlinkPage& GetDetailedDesc() { return mDetailedDesc; }

private:
    TSimpleIcon mBottomLine;
    TSimpleButton mExpand;
    THyperlinkPage mDetailedDesc;
    bool mExpanded = false;
};

class ObjectivesDialog : public SlidingDialog {
public:
    ObjectivesDialog() = default;
    ObjectivesDialog(const ObjectivesDialog&) = delete;
    ObjectivesDialog& operator=(const ObjectivesDialog&) = delete;
    ~ObjectivesDialog() override;

    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    TControl* GetControlByHashedName(uint32_t hashedName) override;

    // Brings both lists up to date with the local player's objectives.
    void Refresh();
    // The next Refresh clears both lists and builds them anew.
    void ForgetObjectives() { mSeenList = nullptr; }

    TListBox& GetList(int32_t tab) { return mLists[tab]; }
    TObjectiveEntryLevel0* GetRow(int32_t tab, int row);
    int32_t GetTab() const { return mTab; }
    TSimpleButton& GetScrollUp() { return mScrollUp; }
    TSimpleButton& GetScrollDown() { return mScrollDown; }
    TSimpleButton& GetMainTab() { return mMainTab; }
    TSimpleButton& GetOptionalTab() { return mOptionalTab; }
    TSimpleButton& GetClose() { return mClose; }

private:
    void RefreshTab(const TObjectiveList& list, int32_t tab);
    void RefreshScrollButtons();

    TSimpleButton mScrollDown;
    TSimpleButton mScrollUp;
    TSimpleButton mMainTab;
    TSimpleButton mOptionalTab;
    TListBox mLists[2];
    TSimpleButton mClose;
    TSimpleIcon mRightMargin;
    int32_t mTab = 0;
    // The list and its first objective at the last rebuild: the objectives
    // live in a vector that moves as it grows, so the list is recognised by
    // its address and its first ID rather than by a record's address.
    const TObjectiveList* mSeenList = nullptr;
    uint32_t mSeenFirstID = 0;
};

// The one dialog that "ReloadObjectives" resets (the controller's).
void SetObjectivesDialog(ObjectivesDialog* dialog);
ObjectivesDialog* GetObjectivesDialog();
