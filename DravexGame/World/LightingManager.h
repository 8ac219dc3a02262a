#pragma once
// The lighting manager: the shared light controls of a game session (the
// outside light and the outdoor wrapper around it, the indoor light, the
// dynamic lights of effects, the GUI character light, the rocket cave's
// room lighting and the named special controls of
// "SpecialLightControls.sle"), which light control lights a world position
// and which one a lighting key names.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/Parameters.h"
#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAdditionalNightLighting;
class TAsciiInFilter;
class TDynamicLighting;
class TGUICharacterLighting;
class TInsideAboveLighting;
class TLightControl;
class TOutsideLighting;
class TRoomLightColourData;
class TRoomLighting;

// One line of "SpecialLightControls.sle": the class of a light control to
// make, the key it is found under and its ambient colour.
class TSpecialLightEntry : public TParameters {
    DECLARE_CLASS_ID(TSpecialLightEntry)

public:
    TSpecialLightEntry() = default;
    TSpecialLightEntry(const TSpecialLightEntry&) = delete;
    TSpecialLightEntry& operator=(const TSpecialLightEntry&) = delete;
    ~TSpecialLightEntry() override;

    TString mClassName = "no class";
    TString mLightControlName = "no name";
    TPackColour mAmbient{0xFF000000u};
    uint32_t m_uClassID = 0;
    uint32_t m_uLightControlID = 0;
    TLightControl* m_pLightControl = nullptr; // made by the manager

protected:
    void RegisterParameters() override;
    void ParametersUpdated() override;
};

// The lighting keys of entity descriptions and model lights.
struct TLightingKeys {
    static const uint32_t Default, Dynamic, Character, CharacterAmbient, Indoor, Outdoor, Scene, MissionGame,
        RocketCave;
};

class TLightingManager : public TTask, public TInitialisation {
    DECLARE_CLASS_ID(TLightingManager)

public:
    TLightingManager() = default;

    void Initialise() override;
    void Process() override;
    void Uninitialise() override;

    TOutsideLighting* GetOutsideLighting() const { return m_pOutsideLighting; }
    TLightControl* GetOutdoorLighting() const;
    TLightControl* GetIndoorLighting() const;
    TLightControl* GetLightControl() const;
    TRoomLighting* GetRocketCaveLighting() const { return m_pRocketCaveLighting; }
    const TLibVector<TSpecialLightEntry*>& GetSpecialLights() const { return m_SpecialLights; }

    // The rocket cave's lighting for its key, else the first special
    // control of that name, else null.
    TLightControl* FindLightControl(uint32_t key) const;
    TLightControl* GetLightingAtPosition(const TVector3& position) const;

    // Reads "SpecialLightControls.sle" again (the controls are made by
    // Initialise).
    void LoadSpecialLightControls();
    // The entries of the file's lines that name "TSpecialLightEntry" and a
    // light control class of the game, appended in order.
    void ReadSpecialLightEntries(TAsciiInFilter& filter);

protected:
    ~TLightingManager() override;

private:
    void DestroySpecialLights();
    void CreateSpecialControls();

    TOutsideLighting* m_pOutsideLighting = nullptr;
    TAdditionalNightLighting* m_pOutdoorLighting = nullptr;
    TInsideAboveLighting* m_pIndoorLighting = nullptr;
    TDynamicLighting* m_pDynamicLighting = nullptr;
    TGUICharacterLighting* m_pGUICharacterLighting = nullptr;
    TRoomLighting* m_pRocketCaveLighting = nullptr;
    TRoomLightColourData* m_pRockWallColours = nullptr;
    // Owned; by pointer so that an entry's control is never copied.
    TLibVector<TSpecialLightEntry*> m_SpecialLights;
};
