#pragma once
// The delivery and item movers of "MoveObject", and the movers of the
// dispatch screen: carrying the bodies of a freezer rack to a freezer or to
// the floor, and taking a prisoner from a holding cell or a torture device
// to another cell or device. The dispatch state works with a mover through
// TMoverDispatch; StartDispatch makes the mover that fits an entity and
// opens the dispatch.
#include "DravexGame/GUI/EntityDispatchState.h"
#include "DravexGame/GUI/MoveObjectState.h"

class TEntCharacter;
class TEntFreezerRack;
class TEntItem;
class TGridTile;

// An object in delivery (status 7) is placed again. The mover holds the
// object being moved for it (status 2), or the object itself when it waits
// for its crate. A description built at once moves the held object; else
// the placement's copy becomes a new blueprint that takes over, by the held
// object's old status: 0, 1, 3 and 2 link the new blueprint (status 7) with
// the held object, which is being moved (status 2), the old blueprint of a
// status-2 object going; 7 hands the held object's partner to the new
// blueprint; 8 leaves the new blueprint waiting for construction. After 7
// and 8 the held object goes. The links stay until the move is made, so
// that leaving the mode keeps the delivery under way.
class TDeliveryMover : public TPlacedObjectMover {
public:
    explicit TDeliveryMover(TEntObject* object);
    ~TDeliveryMover() override;
    // Also: the held object keeps the state and the partner it had when the
    // move began (a crate unpacked meanwhile ends the delivery).
    bool IsValid() override;
    bool IsUnbuiltMove() const override;
    void Execute() override;

    // The object a mover for the object in delivery holds.
    static TEntObject* HeldFor(TEntObject* object);

private:
    void TakeOver(TEntObject* blueprint);

    TEntity* mPartner; // counted: the held object's partner at the start
};

// An item goes into the object under the cursor that takes its kind, or
// onto a free square: a new move order for the item replaces its old one.
class TItemMover : public TMover {
public:
    static constexpr int32_t kBodyKind = 14;

    explicit TItemMover(TEntItem* item);
    ~TItemMover() override;
    bool IsValid() override;
    void Update() override;
    int GetCursor(int cursorIndex, const TImageSet* imageSet) override;
    bool CanPlace() override;
    void Execute() override;

    // The object under the cursor that takes the item's kind, or null.
    TEntObject* Receiver() const;
    // The square under the cursor when it is free for the item: not solid,
    // without a trap and without another item on it; else null.
    TGridTile* FreeSquare() const;

private:
    TEntItem* mItem; // counted
};

// The bodies of a rack go to the object under the cursor that takes bodies,
// or else onto a free square.
class TBodyMover : public TMover {
public:
    static constexpr uint32_t kGhostDescription = 10038;

    explicit TBodyMover(TEntFreezerRack* rack);
    ~TBodyMover() override;
    bool IsValid() override;
    void Update() override;
    int GetCursor(int cursorIndex, const TImageSet* imageSet) override;
    bool CanPlace() override;
    void Execute() override;

private:
    // The object under the cursor that takes a body, or null.
    TEntObject* Receiver() const;

    TEntFreezerRack* mRack; // counted
};

// The prisoner of a holding cell or a torture device goes to another cell
// or to a device with a free prisoner place.
class TPrisonerMover : public TMover {
public:
    explicit TPrisonerMover(TEntObject* source);
    ~TPrisonerMover() override;
    bool IsValid() override;
    int GetCursor(int cursorIndex, const TImageSet* imageSet) override;
    bool CanPlace() override;
    void Execute() override;

    // Whether the prisoner may be taken from the source to the target.
    static bool AcceptsPrisoner(TEntObject* source, TEntObject* target);
    // Takes the source's prisoner to the target: into a cell (capture tag)
    // or to a device (the torture tag, "EVENT_TORTURE_ORDERED").
    static void TakePrisoner(TEntObject* source, TEntObject* target);

private:
    TEntObject* mSource; // counted
};

// A mover seen by the dispatch state; owns the mover.
class TMoverDispatch : public TDispatchTarget {
public:
    explicit TMoverDispatch(TMover* mover) : mMover(mover) {}
    ~TMoverDispatch() override { delete mMover; }
    TMoverDispatch(const TMoverDispatch&) = delete;
    TMoverDispatch& operator=(const TMoverDispatch&) = delete;
    bool IsValid() override { return mMover->IsValid(); }
    void Update() override { mMover->Update(); }
    int GetCursor(int state, TImageSet* images) override { return mMover->GetCursor(state, images); }
    bool CanTarget() override { return mMover->CanPlace(); }
    void OnClick() override { mMover->Execute(); }
    TMover* GetMover() const { return mMover; }

private:
    TMover* mMover;
};

// The dispatch mover for the entity: the body mover for a freezer rack, the
// prisoner mover for an object that holds a prisoner; null otherwise.
TMover* MakeDispatchMover(TEntity* entity);
// Opens the dispatch for the entity with its mover; false when none fits.
bool StartDispatch(TEntity* entity);
