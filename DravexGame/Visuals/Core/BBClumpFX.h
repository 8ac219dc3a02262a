#pragma once
// Clump effects: the small decorations that a model's named dummies ask for.
// The dummy's name picks the effect class (its prefix) and carries the
// effect's settings (the rest of the name). A render clump keeps one effect
// per class; each effect gathers every dummy of its kind on that model and
// draws or drives them all each time the model is drawn. The lamps
// (TBBCFXLight) join the session's light controls instead of drawing.
#include "Middleware/TarnGraphics/LightSources.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/General/Runtime/UID.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class TElementClump;
class TEntity;
class TEntityRenderClump;
class TGameSFXInterface;
class TShoalOfFish;

class TBBClumpFX : public TClassIDObject {
    DECLARE_CLASS_ID(TBBClumpFX)

public:
    ~TBBClumpFX() override = default;
    // One more dummy of the model; the suffix is its name after the prefix
    // that chose this class.
    virtual void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) {}
    virtual void OnDummiesBound() {}
    // Each time the owning model is drawn.
    virtual void Draw() {}

    TEntityRenderClump* m_pClump = nullptr; // not owned

protected:
    // The dummy's place and normal in the world (the model's placement
    // applied to its own).
    TVector3 DummyPos(int32_t dummy) const;
    TVector3 DummyNormal(int32_t dummy) const;
    TEntity* Owner() const;
};

// Called for every dummy of a model as its files are bound: the first
// matching prefix chooses the class; the clump's effect of that class is made
// when it has none yet.
void CreateClumpFXForDummy(TEntityRenderClump* clump, const TElementClump& file, int32_t dummy);

class THaloParameters : public TParameters {
public:
    enum TType : int32_t { Glow = 0, BrightSpot = 1, Polarised = 2, LightCone = 3 };

    int32_t m_iDummy = -1;
    float m_fFlashStart = 0.0f;
    int32_t m_iType = Glow;
    TPackColour m_Colour{0xFFFFFFFFu};
    TString m_sType{"Glow"};
    float m_fFlashRate = 0.0f;
    float m_fFlashDuration = 0.05f;
    float m_fTimeOffset = 0.0f;
    float m_fSize = 1.0f;
    bool m_bNocturnal = false;
    bool m_bActive = false;
    bool m_bInUse = false;

protected:
    void RegisterParameters() override;
    void ParametersUpdated() override;
};

// Seeds the generator that decides whether a reset wave shows (tests).
void SeedWaveRandom(uint32_t seed);

class TBBCFXHalo : public TBBClumpFX {
    DECLARE_CLASS_ID(TBBCFXHalo)

public:
    void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) override;
    void Draw() override;
    // Whether the halo is lit at this moment (before the flash advances).
    bool IsLit(const THaloParameters& halo, float now) const;
    // Steps the flash start on by at most one period.
    static void AdvanceFlash(THaloParameters& halo, float now);

    std::vector<THaloParameters> m_Halos;
    bool m_bShown = false; // a halo has been drawn lit (logged once)

private:
    void LogFirstLight();
};

// Glints on shiny surfaces; "DF_Gleamies" switches them off.
class TBBCFXGleamie : public TBBClumpFX {
    DECLARE_CLASS_ID(TBBCFXGleamie)

public:
    void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) override;
    void Draw() override;

    std::vector<int32_t> m_DummyIndices;
    std::vector<float> m_Strengths;
};

class TBBCFXShoalOfFish : public TBBClumpFX {
    DECLARE_CLASS_ID(TBBCFXShoalOfFish)

public:
    ~TBBCFXShoalOfFish() override;
    void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) override;
    void Draw() override;

    std::vector<TShoalOfFish*> m_Shoals; // the game task manager owns them
    bool m_bShown = false;               // the model has been drawn (logged once)
};

struct TWaveRecord {
    TVector3 m_vPosition;
    TVector3 m_vVelocity;
    TVector3 m_vDirection;
    TVector3 m_vSide;
    TVector2 m_vSize; // width, base length
    float m_fAge = 0.0f;
    float m_fLifetime = 0.0f;
    int32_t m_iDummy = -1;
    bool m_bVisible = false;
};

// Waves rolling onto a beach.
class TBBCFXWave : public TBBClumpFX {
    DECLARE_CLASS_ID(TBBCFXWave)

public:
    void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) override;
    void Draw() override;
    void Reset(TWaveRecord& wave) const;

    std::vector<TWaveRecord> m_Waves;
};

// Effects named by the dummies ("pos_dummy_emitter_Fire:Candle" starts
// "TSFXFire:Candle"), started on the model's first draw. Until then the
// model's owner may edit the pending texts.
class TBBCFXEmitter : public TBBClumpFX {
    DECLARE_CLASS_ID(TBBCFXEmitter)

public:
    struct TPending {
        TString m_sEffect;
        int32_t m_iDummy;
    };
    ~TBBCFXEmitter() override;
    void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) override;
    void Draw() override;

    std::vector<TGameSFXInterface*> m_Effects; // one reference each
    std::vector<TPending> m_Pending;
};

class TLeafParameters : public TParameters {
public:
    int32_t m_iDummy = -1;
    int32_t m_iImage = -1;
    TString m_sTexture{"Tree_Leaf_Yellow_01"};
    TVector2 m_vSize{1.5f, 1.5f};
    TPackColour m_Colour{0xFFFFFFFFu};
    float m_fSwayPhase = 0.0f;

protected:
    void RegisterParameters() override;
    void ParametersUpdated() override;
};

class TBBCFXLeaves : public TBBClumpFX {
    DECLARE_CLASS_ID(TBBCFXLeaves)

public:
    void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) override;
    void Draw() override;

    TVector3 m_vCentre{0.0f, 0.0f, 0.0f};
    std::vector<TLeafParameters> m_Leaves;
};

// A lamp: a renderer light placed by a dummy, and the lighting class whose
// light control it joins.
class TClumpLight : public THWManagedLight {
public:
    TVector3 m_vLocalPosition{0.0f, 0.0f, 0.0f};
    TVector3 m_vLocalDirection{0.0f, 0.0f, 0.0f};
    int32_t m_iNode = -1;
    uint32_t m_uKey = 0;
};

// Lamps: one light per "pos_dummy_light" dummy, from the light record that
// the dummy carries in the model; switched with the owner's state.
class TBBCFXLight : public TBBClumpFX {
    DECLARE_CLASS_ID(TBBCFXLight)

public:
    ~TBBCFXLight() override;
    void AddDummy(const TElementClump& file, int32_t dummy, const char* suffix) override;
    // Adds the lamps to their light controls (on, and the model is in a 3D
    // world) or takes them out, and re-places them while they are on.
    void SetLightsOn(bool on);
    // The lighting class key that a name suffix chooses.
    static uint32_t KeyForSuffix(const char* suffix);

    std::vector<TClumpLight*> m_Lights; // owned
    bool m_bLightsOn = false;

private:
    void AddToControl(TClumpLight* light) const;
    void RemoveFromControl(TClumpLight* light) const;
    void Place(TClumpLight* light) const;
};
