#pragma once
// The two screens of building a room, both bound to the controller's room
// plan: the room types pane lists the rooms the player may build and hands
// the chosen one to the plan; the room construction dialog shows the type,
// the price of a square and the total while squares are painted, and its
// "Forward" button checks the shape before the room is ordered.
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Dialogs/ItemListPane.h"

#include <cstdint>
#include <string>
#include <vector>

class TEntityDescription;
class TPatternSet;
class TRoomPlan;
class TSimpleIcon;
class TStatic;

class RoomConstructionDialog : public SlidingDialog {
public:
    static constexpr int TotalDigits = 7;

    RoomConstructionDialog();
    // Deletes the controls its layout made.
    ~RoomConstructionDialog() override;
    RoomConstructionDialog(const RoomConstructionDialog&) = delete;
    RoomConstructionDialog& operator=(const RoomConstructionDialog&) = delete;
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;

    void SetRoomPlan(TRoomPlan* plan);
    TRoomPlan* GetRoomPlan() const { return mPlan; }
    // Shows the plan again when it changed since the last look.
    void Refresh();
    // The "Forward" button: warns of a bad shape, and unless the shape is
    // refused asks the painting mode to order the room.
    void Confirm();

    // What the dialog shows (its controls may be missing from a layout).
    const std::string& GetIconName() const { return mIconName; }
    const std::string& GetCostPerUnitText() const { return mCostPerUnit; }
    int64_t GetTotalCost() const { return mTotal.GetValue(); }
    bool IsCancelEnabled() const { return mCancelEnabled; }

private:
    void SendToParent(uint32_t userType);

    TRoomPlan* mPlan = nullptr;
    uint64_t mSeenStamp = 0;
    std::vector<TControl*> mLayoutControls; // made from "RoomConstruction.csb"; owned
    TStatic* mCostPerUnitText = nullptr;
    TControl* mCancel = nullptr;
    TSimpleIcon* mRoomTypeIcon = nullptr;
    TControl* mForward = nullptr;
    TSimpleIcon* mDigits[TotalDigits] = {};
    TIconNumberDisplay mTotal;
    std::string mIconName;
    std::string mCostPerUnit;
    bool mCancelEnabled = true;
};

class TRoomTypesPane : public TItemListPane {
public:
    ~TRoomTypesPane() override;
    void RefreshPane() override;
    // False without a local player; else lists the rooms and set pieces
    // the player may build, sorted.
    bool Rebuild();
    int GetItemCount() override { return int(mItems.size()); }
    void SetupItem(int index, TItemButton* button) override;
    void ItemClicked(int index, TItemButton* button) override;

    void SetRoomPlan(TRoomPlan* plan);
    TRoomPlan* GetRoomPlan() const { return mPlan; }
    // Counted; the rooms listed must accept it.
    void SetFilter(TPatternSet* resource);
    TPatternSet* GetFilter() const { return mFilter; }
    const std::vector<TEntityDescription*>& GetItems() const { return mItems; }

private:
    bool AcceptsFilter(TEntityDescription* description) const;
    TRoomPlan* mPlan = nullptr;
    uint64_t mSeenStamp = 0;
    TPatternSet* mFilter = nullptr;
    std::vector<TEntityDescription*> mItems;
};

// Rooms by their list order, anything else after them; ties by ID.
bool CompareRoomTypes(const TEntityDescription* a, const TEntityDescription* b);
