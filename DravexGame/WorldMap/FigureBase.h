#pragma once
// The pedestals of the world-map table's figures. TFigureBase is the
// pedestal under one entity's figure (acts of infamy, attrition pieces,
// rolling figures): a clump of its own in the table's 3D world that carries
// the entity's clump on its "Pos_Dummy_Character" dummy. TGuiFigureStack is
// a minion figure on a column of pedestals in a 3D panel scene, one pedestal
// a unit, optionally clickable.
#include "DravexGame/GUI/Gui3DScene.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TElementClump;
class TEntity;

// The minion pedestal of the table's figures.
constexpr const char* kMinionPedestalModel = "Mission_FigureBase_Minion_A.GR2";

class TFigureBase {
public:
    // Builds the clump, places it, puts it into the table's 3D world (when
    // the table exists) and lights it like the entity's clump. The entity is
    // not owned.
    TFigureBase(TEntity* entity, const char* modelName);
    ~TFigureBase();
    TFigureBase(const TFigureBase&) = delete;
    TFigureBase& operator=(const TFigureBase&) = delete;

    // The pedestal at the entity's place and orientation; the entity's clump
    // on its "Pos_Dummy_Character" dummy, or placed by the entity itself
    // when the model has none.
    void Place();
    // Takes the clump out of its world and deletes it.
    void RemoveFromWorld();
    TElementClump* GetClump() const { return mClump; }

private:
    TEntity* mEntity;
    TElementClump* mClump;
};

// A stack model that runs its command when the left button goes down on it.
class TFigureStackModel : public TGui3DModel {
public:
    TFigureStackModel(TGui3DScene* scene, TElementClump* clump, TCommand* command)
        : TGui3DModel(scene, clump, ""), mCommand(command) {}
    void OnMouseButtonDown(int button) override;

private:
    TCommand* mCommand; // the stack's
};

class TGuiFigureStack : public TGui3DModelGroup {
public:
    // The minion description's figure on count pedestals; with a command
    // the figure (pick mode 2) and the pedestals (pick mode 1) run it when
    // clicked, without one nothing is pickable. The command is owned.
    TGuiFigureStack(TGui3DScene* scene, uint32_t minionDescriptionID, TCommand* command, int32_t count);
    ~TGuiFigureStack() override;

    // Stands the column on the point (lifted so that a tilted column's
    // lowest edge stays on it), each pedestal on the one below, the figure
    // on top.
    void SetPosition(const TVector3& position) override;
    void SetOrientation(const TQuaternion& orientation) override;
    // The first model's position.
    TVector3 GetStackPosition() const;
    TGui3DModel* GetFigure() const { return mFigure; }
    const std::vector<TGui3DModel*>& GetPedestals() const { return mPedestals; }
    uint32_t GetMinionDescriptionID() const { return mMinionID; }

private:
    TGui3DModel* mFigure = nullptr;
    std::vector<TGui3DModel*> mPedestals;
    TCommand* mCommand;
    uint32_t mMinionID;
};

// The world transform of a dummy of the clump, as the clump stands now.
TMatrix4 DummyWorldTransform(const TElementClump& clump, int32_t dummy);
