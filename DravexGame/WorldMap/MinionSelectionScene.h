#pragma once
// The 3D row inside a minion-selection control: one stand a minion type,
// ordered by description ID, entry k at (k x 1.7, 0, 0), each with the
// type's figure on a pedestal, a two-place count (how many) and a signed
// three-place number (how many are on the way). The stand and the count
// send +1, the pending number -1, through the owning control. The scene's
// camera flies along the row; the control draws the scene's world into its
// own rectangle, so the worlds never join the render list.
#include "DravexGame/GUI/Common/NumberDisplay.h"
#include "DravexGame/GUI/Gui3DScene.h"
#include "DravexGame/WorldMap/WorldMapWidgets.h"
#include "TarnBase/General/CommandQueue.h"

#include <cstdint>
#include <map>
#include <memory>

class TControl;
class TGuiCamera;
class TGuiFigureStack;
class TWorldMapMinionSelection;

// What a click on an entry's model does: the control's +1 or -1 click for
// the entry's minion type.
class TMinionSelectionCommand : public TCommand {
public:
    TMinionSelectionCommand(TWorldMapMinionSelection* control, uint32_t descriptionID, int32_t direction)
        : mControl(control), mDescriptionID(descriptionID), mDirection(direction) {}
    void Execute() override;
    int32_t GetDirection() const { return mDirection; }

private:
    TWorldMapMinionSelection* mControl;
    uint32_t mDescriptionID;
    int32_t mDirection;
};

// A model of an entry: the left button runs its command (owned).
class TMinionSelectionModel : public TGui3DModel, public TDigitModel {
public:
    TMinionSelectionModel(TGui3DScene* scene, TElementClump* clump, uint32_t descriptionID,
                          TMinionSelectionCommand* command);
    void OnMouseButtonDown(int button) override;
    TElementClump* GetDigitClump() override { return GetClump(); }
    void SetDigitVisible(bool visible) override { SetVisible(visible); }
    uint32_t GetDescriptionID() const { return mDescriptionID; }
    const TMinionSelectionCommand* GetCommand() const { return mCommand.get(); }

private:
    uint32_t mDescriptionID;
    std::unique_ptr<TMinionSelectionCommand> mCommand;
};

class TMinionSelectionEntry : public TGui3DModelGroup {
public:
    // The number models, by their stand dummy.
    enum TNumber : int32_t { Big01, Big02, Small01, Small02, Small03, NumberCount };
    static const char* const kDummies[NumberCount];

    TMinionSelectionEntry(TGui3DScene* scene, TWorldMapMinionSelection* control, uint32_t descriptionID);
    ~TMinionSelectionEntry() override;

    void SetPosition(const TVector3& position) override;
    // The count shows always; the pending number hides while 0.
    void SetCounts(int32_t count, int32_t pending);

    TGui3DModel* GetStand() const { return mStand; }
    TMinionSelectionModel* GetNumber(int32_t which) const { return mNumbers[which]; }
    TGuiFigureStack* GetFigure() const { return mFigure.get(); }
    const TModelNumberDisplay& GetCountDisplay() const { return mCount; }
    const TModelNumberDisplay& GetPendingDisplay() const { return mPending; }

private:
    std::unique_ptr<TGuiFigureStack> mFigure;
    TMinionSelectionModel* mStand = nullptr;
    TMinionSelectionModel* mNumbers[NumberCount] = {};
    TModelNumberDisplay mCount;
    TModelNumberDisplay mPending;
};

class TMinionSelectionScene : public TGui3DScene {
    DECLARE_CLASS_ID(TMinionSelectionScene)

public:
    static constexpr float kFieldOfView = 3.14159265f / 10.0f;

    explicit TMinionSelectionScene(TWorldMapMinionSelection* control);

    // Shown follows the control; while shown the world takes the control's
    // rectangle and the camera flies on, then the models are picked.
    void Process() override;
    // Active without joining the render list: the control draws the world.
    void SetActive(bool active) override;
    // The mouse counts as free over the control, and its position is taken
    // within the control's rectangle.
    bool IsMouseFree() const override;
    void GetMousePosition(TVector2& out) const override;

    // Makes, updates or (both 0) deletes the type's entry; the control
    // lays the row out again after a change of entries.
    void SetCounts(uint32_t descriptionID, int32_t count, int32_t pending);
    void Clear();
    // Entry k to (k x 1.7, 0, 0); the camera's target to the row's index.
    void Place(const TMinionSelectionRow& row);
    void AimCamera(const TMinionSelectionRow& row);
    const std::map<uint32_t, std::unique_ptr<TMinionSelectionEntry>>& GetEntries() const { return mEntries; }
    const TMinionSelectionEntry* FindEntry(uint32_t descriptionID) const;
    // The minion type of the hovered model, 0 for none.
    uint32_t GetHoveredDescription() const;
    bool IsShown() const { return mShown; }
    TGuiCamera& GetGuiCamera() const;
    // The control's rectangle as fractions of the screen (left, top, width,
    // height); false while it has no size.
    bool GetControlViewport(float viewport[4]) const;
    // The control goes first: the entries go with it, and the scene then
    // only waits for its manager.
    void DetachControl();

protected:
    ~TMinionSelectionScene() override;

private:
    TWorldMapMinionSelection* mControl;
    std::map<uint32_t, std::unique_ptr<TMinionSelectionEntry>> mEntries;
    bool mShown = false;
};
