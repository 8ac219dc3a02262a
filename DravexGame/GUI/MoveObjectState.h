#pragma once
// "MoveObject": the player picks up a placed object or an item and puts it
// somewhere else. A mover, chosen by what the entity is, previews the move
// at the cursor, tests the target and carries the move out. While the state
// is on top the moved object's build order waits.
#include "DravexGame/GUI/EntityStatsState.h"

class TImageSet;
class TEntObject;
class TEntScenery;

class TMover {
public:
    TMover() = default;
    TMover(const TMover&) = delete;
    TMover& operator=(const TMover&) = delete;
    virtual ~TMover() = default;

    // The moved thing still exists and is active.
    virtual bool IsValid() = 0;
    // Per-frame preview at the cursor.
    virtual void Update() {}
    virtual int GetCursor(int cursorIndex, const TImageSet* imageSet);
    // The target under the cursor is acceptable.
    virtual bool CanPlace() = 0;
    virtual void Execute() = 0;
    // Whether the placement test may use planned squares.
    virtual bool IsUnbuiltMove() const { return false; }
};

// A placed object of the player, moved to the placement square near the
// cursor; the move keeps the object and its orders.
class TPlacedObjectMover : public TMover {
public:
    explicit TPlacedObjectMover(TEntObject* object);
    ~TPlacedObjectMover() override;
    bool IsValid() override;
    void Update() override;
    bool CanPlace() override;
    void Execute() override;
    bool IsUnbuiltMove() const override;

    TEntObject* GetObject() const { return mObject; }
    // The object's status when the move began.
    int32_t GetOldStatus() const { return mStatus; }

protected:
    bool FindTarget(int& column, int& row);
    // Applies the object's pattern at the placement square near the cursor
    // and posts the move events: the placement's temporary copy, or null
    // when the pattern does not fit there.
    TEntScenery* PlaceCopy();
    // Moves the object onto the copy's place and destroys the copy.
    void MoveOntoCopy(TEntScenery* copy);

private:
    TEntObject* mObject; // counted
    int32_t mStatus;
};

class TMoveObjectState : public TEntityStatsState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    TClickActionChoice GetClickAction(int button) override;
    bool ProcessKeys(TWorldGuiController* controller) override { return TUIState::ProcessKeys(controller); }

    TMover* GetMover() const { return mMover; }
    bool IsItem() const { return mIsItem; }
    // The mover for the entity, or null when it cannot be moved.
    static TMover* MakeMover(TEntity* entity);

private:
    bool MoverFits();

    TMover* mMover = nullptr; // owned
    bool mIsItem = false;
};

TMoveObjectState& GetMoveObjectState();
// The object of the "MoveObject" state when that state is on top, else null.
TEntity* GetTopMoveObjectStateObject();
// Pushes "MoveObject" for an active entity the player may move (scenery
// by its move test, or an item) above the default state.
void StartMoveObject(TEntity* entity);
