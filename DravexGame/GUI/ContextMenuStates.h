#pragma once
// The context menus of the normal view: a right click on a character, an
// object or a room opens one of the controller's context dialogs next to the
// mouse pointer, and a UI state holds the clicked entity and carries out
// what the dialog's buttons ask. The tag context state does the same for an
// order tag, leaving world clicks as in "Default".
#include "DravexGame/GUI/UIState.h"
#include "TarnBase/General/CommandQueue.h"

class TEntBuildOrder;
class TEntCharacter;
class TEntRoom;
class TPatternSet;
class TTagIcon;

// What every context menu does with a message it does not handle itself:
// back deselects (or pops when nothing is selected), 35 flies the camera to
// the entity given, the rest goes to the shared handler.
class TContextMenuUIState : public TUIState {
public:
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;

protected:
    // Holds the entity by counted reference, releasing the one held before.
    static void Hold(TEntity*& slot, TEntity* entity);
};

class TCharacterContextMenuState : public TContextMenuUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    bool HandleMessage(TGuiMessage* message) override;
    void SetCharacter(TEntity* character) { Hold(mCharacter, character); }
    TEntity* GetCharacter() const { return mCharacter; }

private:
    TEntity* mCharacter = nullptr;
};

class TObjectContextMenuState : public TContextMenuUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    bool HandleMessage(TGuiMessage* message) override;
    void SetObject(TEntity* object) { Hold(mObject, object); }
    TEntity* GetObject() const { return mObject; }

private:
    TEntity* mObject = nullptr;
};

class TRoomContextMenuState : public TContextMenuUIState {
public:
    // "BlueprintContextMenu" while a blueprint is held.
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    bool HandleMessage(TGuiMessage* message) override;
    void SetRoom(TEntRoom* room);
    void SetBlueprint(TEntBuildOrder* blueprint);
    void SetPatternSet(TPatternSet* patternSet) { mPatternSet = patternSet; }
    TEntRoom* GetRoom() const { return mRoom; }
    TEntBuildOrder* GetBlueprint() const { return mBlueprint; }
    TPatternSet* GetPatternSet() const { return mPatternSet; }

private:
    // A held blueprint whose construction has not begun.
    bool HasUnstartedBlueprint() const;
    void RefreshTitle();
    // Sets the item list's filter for the blueprint or room and opens the
    // placing mode above "Default" (the menu closes under it).
    void Furnish(int32_t category);
    // Asks whether to blow the room up (not while another box is open).
    void AskDetonation(uint32_t roomID);
    // Hands an unstarted blueprint back to the room plan and opens the
    // painting state for it in place of the menu.
    void ReopenBlueprint();

    TEntRoom* mRoom = nullptr;
    TEntBuildOrder* mBlueprint = nullptr;
    TPatternSet* mPatternSet = nullptr;
};

// The yes command of the detonation question: deletes the room asked about
// when that is safe, else says why not.
class TRoomDetonateCommand : public TCommand {
public:
    void Execute() override;
    void GetTextRepresentation(TString& text) override;
    void SetRoomID(uint32_t id) { mRoomID = id; }

private:
    uint32_t mRoomID = 0;
};

// Shares the ID "TagContextMenu" with the security-ID state (scripts read
// state IDs); code that must tell them apart compares the objects.
class TTagContextMenuState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    TClickActionChoice GetClickAction(int button) override;
    TClickActionChoice GetDoubleClickAction(int button) override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;
    // Takes the new icon's reference before letting go of the old one.
    void SetTag(TTagIcon* tag);
    TTagIcon* GetTag() const { return mTag; }

private:
    bool FindWorker();

    TTagIcon* mTag = nullptr;
};

TCharacterContextMenuState& GetCharacterContextMenuState();
TObjectContextMenuState& GetObjectContextMenuState();
TRoomContextMenuState& GetRoomContextMenuState();
TTagContextMenuState& GetTagContextMenuState();
TRoomDetonateCommand& GetRoomDetonateCommand();

// What the context dialogs' buttons act on.
TEntRoom* GetContextMenuRoom();
TEntity* GetContextMenuObject();

// Hands a context request (user types 30 to 33) to its state; the state,
// or null for another type.
TUIState* TakeContextMenuRequest(uint32_t userType, void* data);

// When a room, character or object context menu is on top, its dialog is
// centred on the 1024 x 768 layout.
void CentreContextMenu();
