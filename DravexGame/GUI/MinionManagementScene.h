#pragma once
// The minion-management screen's 3D table: thirteen toy boxes, one a minion
// type, each with the player's target and add and subtract buttons and up to
// fifteen figurines for the minions of its type; a recruitment slider of five
// steps; the table itself, whose click sends the camera back over the whole
// table. The game GUI controller keeps one scene with the in-game interface
// and the view mode 2 activates it.
#include "DravexGame/GUI/Gui3DScene.h"
#include "DravexGame/GUI/MinionTableDisplays.h"
#include "DravexGame/GUI/TrainingFigures.h"
#include "TarnBase/General/CommandQueue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGuiSliderModel;
class TGuiCamera;
class TPlayer;
class TText;

// A model that hands its left and right clicks to a function of the scene.
class TMinionTableModel : public TGui3DModel {
public:
    TMinionTableModel(TGui3DScene* scene, TElementClump* clump, const char* name, int32_t typeIndex)
        : TGui3DModel(scene, clump, name), mTypeIndex(typeIndex) {}
    void OnMouseButtonDown(int button) override;
    // The box's minion type, -1 for the table and empty boxes.
    int32_t GetTypeIndex() const { return mTypeIndex; }

private:
    int32_t mTypeIndex;
};

// A model that runs its command on a left click (the boxes' buttons).
class TMinionButtonModel : public TGui3DModel {
public:
    TMinionButtonModel(TGui3DScene* scene, TElementClump* clump, const char* name, TCommand* command)
        : TGui3DModel(scene, clump, name), mCommand(command) {}
    void OnMouseButtonDown(int button) override;

protected:
    ~TMinionButtonModel() override;

private:
    TCommand* mCommand; // owned
};

class TToyBox : public TGui3DModelGroup {
public:
    static constexpr int32_t kMostFigurines = 15;

    // A box of the minion type at the position, or an empty box (type -1).
    TToyBox(TGui3DScene* scene, TPlayer* player, int32_t typeIndex, const TVector3& position);
    ~TToyBox() override;

    // The displays show the player's target for the type and the count of
    // its minions (the short stem while fewer than the target); the
    // figurines follow the count, one a frame.
    void Update(TPlayer& player);
    int32_t GetTypeIndex() const { return mTypeIndex; }
    uint32_t GetDescriptionID() const { return mDescriptionID; }
    TGui3DModel* GetBox() const { return mBox; }
    size_t GetFigurineCount() const { return mFigurines.size(); }
    // Null for an empty box.
    const TTableNumberDisplay* GetTargetDisplay() const { return mTarget.get(); }
    const TTableNumberDisplay* GetCurrentDisplay() const { return mCurrent.get(); }

private:
    TGui3DScene* mScene;
    int32_t mTypeIndex;
    uint32_t mDescriptionID;
    TGui3DModel* mBox = nullptr;
    std::vector<TGui3DModel*> mFigurines;
    std::unique_ptr<TTableNumberDisplay> mTarget;
    std::unique_ptr<TTableNumberDisplay> mCurrent;
};

class TMinionManagementScene : public TGui3DScene {
    DECLARE_CLASS_ID(TMinionManagementScene)

public:
    static constexpr int32_t kRecruitmentSteps = 5;

    TMinionManagementScene();

    void Process() override;
    // Activation builds the training figurines, deactivation removes them.
    void SetActive(bool active) override;
    // The displays, the cost text, the boxes and the figurines of the local
    // player; the limit's blink runs down by the frame's seconds.
    void UpdateDisplays(float frameSeconds = 0.0f);
    // The camera takes the table dummy's position and the turn from (0, 1,
    // 0) to its normal.
    void MoveCameraToDummy(const char* dummy);
    // The table dummy of the type's box camera ("Pos_Dummy_Camera_Worker"
    // for type 0, else by the type's name).
    void MoveCameraToType(int32_t typeIndex);

    TGui3DModel* GetTable() const { return mTable; }
    TGuiSliderModel* GetSlider() const { return mSlider; }
    const std::vector<TToyBox*>& GetBoxes() const { return mBoxes; }
    const std::string& GetCostText() const { return mCostText; }
    const TText* GetCostLabel() const { return mCostLabel; }
    const TTableNumberDisplay& GetLimitDisplay() const { return *mLimitDisplay; }
    const TTableNumberDisplay& GetCountDisplay() const { return *mCountDisplay; }
    const TTableNumberDisplay& GetSecondsDisplay() const { return *mSecondsDisplay; }
    const TLimitBlink& GetLimitBlink() const { return mLimitBlink; }
    const TTrainingFigures& GetTrainingFigures() const { return mTrainees; }
    TGuiCamera& GetGuiCamera() const;

protected:
    ~TMinionManagementScene() override;

private:
    bool FindTableDummy(const char* name, TVector3& position, TVector3* normal = nullptr) const;
    bool IsTypeAvailable(TPlayer& player, int32_t typeIndex) const;
    // Where the box of a type with minions stands; false for an empty box.
    bool FindTypeBox(int32_t typeIndex, TVector3& position) const;
    void UpdateTrainees(float frameSeconds);
    void UpdateCamera();

    TGui3DModel* mTable = nullptr;
    TGuiSliderModel* mSlider = nullptr;
    std::vector<TToyBox*> mBoxes;
    std::string mCostText;
    TText* mCostLabel = nullptr;
    std::unique_ptr<TTableNumberDisplay> mLimitDisplay;
    std::unique_ptr<TTableNumberDisplay> mCountDisplay;
    std::unique_ptr<TTableNumberDisplay> mSecondsDisplay;
    TLimitBlink mLimitBlink;
    TTrainingFigures mTrainees;
};

// The scene of the in-game interface, or null.
TMinionManagementScene* GetMinionManagementScene();
// Made with the in-game screens, finished with them.
void CreateMinionManagementScene();
void FinishMinionManagementScene();
// The view mode 2 shows the scene; any other hides it.
void ActivateMinionManagementScene(bool active);

// The 3D GUI model of the name ID in the minion-management scene, else in
// the world-map table, else null.
TGui3DModel* FindSceneModel(uint32_t nameID);
