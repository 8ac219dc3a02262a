#pragma once
// TAmbientSoundscape: looping positional sounds (emitters) in the trees, on
// the forest floor and along the coast, local rain around big trees when it
// rains, and the wind whenever the view is outdoors. Every emitter has a day
// and a night sound and is cross-faded when the clock passes between them.
// Settings and sound lists come from "ambientsounds.ini". Random choices use
// the C library's rand(), so they never shift the game generator's draws.
#include <cstdint>
#include <string>
#include <vector>

#include "TarnBase/Maths/Vector.h"

class TEntity;
class TIniFile;

class TAmbientSoundscape {
public:
    enum TKind {
        KindJungleTree = 1,
        KindJungleFloor,
        KindJungleRain,
        KindDesertTree,
        KindDesertFloor,
        KindDesertRain,
        KindOcean,
        KindGull
    };

    struct TEmitter {
        int mKind;
        TVector3 mPosition;
        uint32_t mTag;
        float mStartOffset;
    };

    struct TSettings {
        float DayToNightXFadeTime = 3.0f;
        float NightToDayXFadeTime = 3.0f;
        float DayToNightXFadeVariance = 0.0f;
        float NightToDayXFadeVariance = 0.0f;
        float OceanEndsAt = 0.0f;
        float GullsEndAt = 0.0f;
        float JungleFloorEndsAt = 4.0f;
        int JungleDensity = 10;
        int JungleFloorDensity = 10;
        float DesertFloorEndsAt = 4.0f;
        int DesertDensity = 4;
        int DesertFloorDensity = 4;
        float RainStopTime = 2.5f;
        float RainStopVariance = 2.5f;
        uint32_t JungleTreesEndAt = 16999;
        int GullDensity = 100;
        float GullSpacing = 25.0f;
    };

    static constexpr const char* kFileName = "ambientsounds.ini";
    static constexpr int kListCount = 14;

    TAmbientSoundscape();
    ~TAmbientSoundscape();
    TAmbientSoundscape(const TAmbientSoundscape&) = delete;
    TAmbientSoundscape& operator=(const TAmbientSoundscape&) = delete;

    void ReadSettings();
    void ReadSettings(TIniFile& file);
    void Update();
    void PlaceCoastEmitters();
    void AddEmitter(const TVector3& position, uint32_t kindOrDescription, float footprint, float height);
    void ClearEmitters();
    void StartRain();
    void StopRain(bool immediate);
    void OnDayNightChange(bool daytime);
    uint32_t PickSound(bool daytime, int kind) const;

    const TSettings& GetSettings() const { return mSettings; }
    const std::vector<TEmitter>& GetEmitters() const { return mEmitters; }
    const std::vector<TEmitter>& GetRainEmitters() const { return mRainEmitters; }
    const std::vector<uint32_t>& GetList(int index) const { return mLists[index]; }
    uint32_t GetWindTag() const { return mWindTag; }
    bool IsRainPlaying() const { return mRainPlaying; }

private:
    void ReadAmbientSection(TIniFile& file, const char* section);
    void ReadSoundList(TIniFile& file, const char* section, std::vector<uint32_t>& list);
    void StartEmitter(TEmitter& emitter, bool daytime, int kind, float fade);
    void PlaceCoastEmittersAt(int column, int row);
    void PlaceCoastKind(TEntity* beach, const TVector3& centre, int kind, float spacing, float limit);
    // The height where a ray down through the tile centre meets the beach's
    // model; false when it misses.
    static bool SurfaceHeight(TEntity* beach, const TVector3& centre, float& z);
    const TEmitter* FindNearestEmitter(const TVector3& position, int kind) const;

    uint32_t mWindTag = 0;
    bool mDaytimeSeen = false;
    bool mRainPlaying = false;
    TSettings mSettings;
    std::vector<uint32_t> mLists[kListCount];
    std::vector<TEmitter> mEmitters;
    std::vector<TEmitter> mRainEmitters;
};
