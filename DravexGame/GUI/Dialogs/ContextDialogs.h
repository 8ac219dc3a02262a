#pragma once
// The small dialogs that open next to the mouse pointer when the player
// right-clicks something in the world: a room or blueprint, an object (with
// a second one for a member of a security network), a character or an order
// tag. The context-menu UI states hold the entity, configure and show the
// dialog; its buttons act at once or report to the state as user messages.
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>

class TEntity;

class TContextDialog : public TDialog {
public:
    // Moves the dialog next to the mouse pointer, kept inside 1024 x 768.
    virtual void PlaceAtMouse();
    // The dialog's offset from the pointer in its own widths and heights.
    virtual TVector2 GetMouseAnchor() { return TVector2(-0.5f, -0.5f); }

protected:
    // TDialog::Initialize; the caller binds its controls, then the layout.
    void BeginInitialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent);
    void Bind(TControl& control, const char* name) { control.Initialize(this, mParentGC, name, true); }
    // A button click passed on to the parent, where the top UI state takes
    // it; the parent's answer.
    bool ReportToState(uint32_t userType, void* data, bool withSource = true);
};

// Which of two partner buttons shows flips.
void SwapVisibility(TControl& first, TControl& second);

class TRoomContextDialog : public TContextDialog {
public:
    enum : int { ModeRoom = 0, ModePausedBlueprint = 1, ModeRunningBlueprint = 2 };
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    TVector2 GetMouseAnchor() override { return TVector2(-0.5f, -0.25f); }
    void SetMode(int mode);

    TStatic mRoomName;
    TSimpleIcon mRoomPane, mObjectPane, mObjOrRoomPane;
    TSimpleButton mObjects, mTraps, mStartConstruction, mPauseConstruction, mCancelConstruction, mReviseConstruction,
        mStartDeletion, mCancelDeletion;
};

class TSecurityContextDialog : public TContextDialog {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void SetHidden(bool hidden) override;
    TVector2 GetMouseAnchor() override { return TVector2(-0.5f, 0.5f); }
    // The object must belong to a security network of its player.
    void SetObject(TEntity* object);
    // The network member at the index (wrapped), or null.
    TEntity* GetMember(int32_t index) const;

    int32_t GetNetwork() const { return mNetwork; }
    int32_t GetIndex() const { return mIndex; }
    int32_t GetSavedIndex() const { return mSavedIndex; }
    const TText& GetLayout() const { return mLayout; }

    TSimpleButton mPrevID, mNextID, mFindDesk, mReturn;

private:
    void CheckSelection(bool moveCamera);

    TEntity* mObject = nullptr; // for its player's networks; not held
    int32_t mNetwork = 0;
    int32_t mIndex = 0;
    int32_t mSavedIndex = -1;
    TText mLayout;
};

class TCharacterContextDialog : public TContextDialog {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void SetCharacter(TEntity* character);

    TSimpleButton mTag[4];
};

// The data of a tag request (user type 23).
struct TTagRequest {
    int32_t mTag;
    bool mGroup;
};

class TObjectContextDialog : public TContextDialog {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void SetHidden(bool hidden) override;
    TVector2 GetMouseAnchor() override { return TVector2(-0.375f, -0.25f); }
    // Shows what applies to the entity (null: nothing of a door or
    // prisoner).
    void Refresh(TEntity* entity);

    TSimpleButton mObjMove, mObjDestroy, mObjFindWorker, mObjReturn;
    TSimpleIcon mPrisonerBackground;
    TSimpleButton mPrisonerFree, mPrisonerKill, mPrisonerSend, mRemoveBodyBag;
    TSimpleIcon mDoorLvlBackground;
    TSimpleButton mDoorLvl[4];

private:
    void RefreshDoor(TEntity* entity);
};

class TTagContextDialog : public TContextDialog {
public:
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    bool EventHandler(TGuiMessage* message) override;
    void SetHidden(bool hidden) override;

    TSimpleButton mFindWorker, mReturn;
};

// The controller's context dialogs, made on the game GUI controller when
// first asked for (null without a controller) and deleted with the in-game
// interface.
class SecurityIDDialog;

struct TContextDialogSet {
    TRoomContextDialog* mRoom = nullptr;
    TSecurityContextDialog* mSecurity = nullptr;
    SecurityIDDialog* mSecurityID = nullptr;
    TCharacterContextDialog* mCharacter = nullptr;
    TObjectContextDialog* mObject = nullptr;
    TTagContextDialog* mTag = nullptr;
};
TContextDialogSet* GetContextDialogs();
// The set when made, without making it.
TContextDialogSet* GetContextDialogsIfMade();
void DestroyContextDialogs();
