#pragma once
// The blast of a tile dug out of the rock: a model of collapsing rock
// (description 2000) plays its "collapse" animation, a shooting blast
// (2001) stretches upwards over the first 60 % of it and goes, and three
// rock fragments (2002 to 2004) are thrown out. The effect lives until the
// collapse has played out.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "TarnBase/Maths/Vector.h"

class TEntityElementClump;

class TMiningBlastEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TMiningBlastEffect)

public:
    explicit TMiningBlastEffect(const TVector3& position);
    // Follows the collapse on game time; false once it has played out (at
    // once without its model or animation).
    bool Update(float dt) override;

    TEntityElementClump* GetCollapseModel() const { return m_pCollapseModel; }
    // Null once the blast has shot up and gone.
    TEntityElementClump* GetBlastModel() const { return m_pBlastModel; }

protected:
    ~TMiningBlastEffect() override;

private:
    static void Drop(TEntityElementClump*& model);

    TEntityElementClump* m_pCollapseModel = nullptr; // owned
    TEntityElementClump* m_pBlastModel = nullptr;    // owned
};

// A blast at the position; nothing outside a level.
TMiningBlastEffect* CreateMiningBlastEffect(const TVector3& position);
