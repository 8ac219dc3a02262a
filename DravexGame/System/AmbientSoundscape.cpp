/*
 * Places looping sounds on trees and beaches and keeps them, the local rain and the wind in step
 * with the clock, the weather and the view. The constructor reads settings and sound lists first,
 * because placing an emitter already needs both. AddEmitter then rolls the dice for a tree or
 * coast spot, starts its loop and stores it; rain spots are stored silent. From there Update
 * drives everything: it cross-fades the emitters when day and night change, starts or stops the
 * rain and pans the wind. Sound tags link the stored spots to the playing sounds, and 0 means
 * nothing is playing. ClearEmitters empties the level's state before another one is placed.
 */
#include "DravexGame/System/AmbientSoundscape.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityRenderClump.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/System/GameAudioSound.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/Visuals/EmitterEffects/Weather.h"
#include "DravexGame/World/WorldLayout.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace {

// A name's position here is its index in mLists, and kKindLists refers to those indices, so the
// two tables must change together. For example, KindOcean (7) by day gives kKindLists[7][0] = 8,
// which is "BeachDay".
const char* const kListNames[TAmbientSoundscape::kListCount] = {
    "JungleDay",   "JungleNight",    "JungleDayFloor",   "JungleNightFloor", "DesertDay",
    "DesertNight", "DesertDayFloor", "DesertNightFloor", "BeachDay",         "BeachNight",
    "GullDay",     "GullNight",      "JungleLocalRain",  "DesertLocalRain"};

// The day and night lists of each kind (1 to 8).
const int kKindLists[9][2] = {{-1, -1}, {0, 1}, {2, 3}, {12, 12}, {4, 5}, {6, 7}, {13, 13}, {8, 9}, {10, 11}};

// A value in [0, 1) from the C library's generator.
float R13() { return float(rand() & 8191) / 8192.0f; }

template <class T>
T AtLeast(T v, T low) {
    return v < low ? low : v;
}
template <class T>
T Within(T v, T low, T high) {
    return v < low ? low : (v > high ? high : v);
}

// Keeps the default world pushed for as long as the object lives. The destructor does the pop, so
// the early return in Update stays balanced, and scopes may nest, as when Update reaches
// StartEmitter through OnDayNightChange.
class TWorldZeroScope {
public:
    TWorldZeroScope() { GetGameAudioSound().PushDefaultWorld(); }
    ~TWorldZeroScope() { GetGameAudioSound().PopWorld(); }
};

// The tree test: an element passes when its text description names a tree
// anywhere (letter case ignored). Every element that reaches it is a
// forest's, so this lets through all whose description says what they are.
bool IsTreeText(const std::string& text) {
    std::string upper(text);
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    return upper.find("TREE") != std::string::npos;
}

} // namespace

TAmbientSoundscape::TAmbientSoundscape() {
    mEmitters.reserve(128);
    ReadSettings();
}

TAmbientSoundscape::~TAmbientSoundscape() {
    GetGameAudioSound().StartFadeOut(mWindTag, 0.0f, 0.0f, true);
    mWindTag = 0;
    // The rain is faded while its list still holds the tags. This also clears mRainPlaying, so the
    // StopRain(true) inside ClearEmitters returns at once and does not cut the fades short.
    StopRain(false);
    mRainEmitters.clear();
    ClearEmitters();
}

void TAmbientSoundscape::ReadSettings() {
    TResource* resource = GetResourceManager().GetResource(kFileName, 1);
    // Without the file the defaults of TSettings stay and the lists remain empty, so PickSound
    // returns 0.
    if (!resource) return;
    if (auto* file = dynamic_cast<TIniFile*>(resource)) ReadSettings(*file);
    resource->ReleaseRef();
}

void TAmbientSoundscape::ReadSettings(TIniFile& file) {
    while (const char* section = file.GetNextSection()) {
        std::string name(section);
        if (name == "Ambient") {
            ReadAmbientSection(file, section);
            continue;
        }
        // Sections with other names are skipped. A list section that occurs twice adds to the same
        // list.
        for (int i = 0; i < kListCount; ++i)
            if (name == kListNames[i]) ReadSoundList(file, section, mLists[i]);
    }
}

// Values are read as text, parsed and then limited. Text that is no number parses as 0 and ends up
// at the lower limit where that is higher, so a density of 0 or "abc" becomes 1. The fallbacks
// here serve a missing key and repeat the TSettings defaults, which serve a missing file or
// section; change both together.
void TAmbientSoundscape::ReadAmbientSection(TIniFile& file, const char* section) {
    auto text = [&](const char* key, const char* fallback) {
        TString value;
        file.GetIniString(section, key, fallback, value);
        return std::string(value.GetData());
    };
    auto real = [&](const char* key, const char* fallback) { return float(atof(text(key, fallback).c_str())); };
    auto whole = [&](const char* key, const char* fallback) { return atoi(text(key, fallback).c_str()); };
    TSettings& s = mSettings;
    s.DayToNightXFadeTime = AtLeast(real("DayToNightXFadeTime", "3.0"), 1.0f);
    s.NightToDayXFadeTime = AtLeast(real("NightToDayXFadeTime", "3.0"), 1.0f);
    s.DayToNightXFadeVariance = AtLeast(real("DayToNightXFadeVariance", "0.0"), 0.0f);
    s.NightToDayXFadeVariance = AtLeast(real("NightToDayXFadeVariance", "0.0"), 0.0f);
    s.OceanEndsAt = AtLeast(real("OceanEndsAt", "0.0"), -100.0f);
    s.GullsEndAt = AtLeast(real("GullsEndAt", "0.0"), -100.0f);
    s.JungleFloorEndsAt = AtLeast(real("JungleFloorEndsAt", "4.0"), 1.0f);
    s.JungleDensity = Within(whole("JungleDensity", "10"), 1, 100);
    s.JungleFloorDensity = Within(whole("JungleFloorDensity", "10"), 1, 100);
    s.DesertFloorEndsAt = AtLeast(real("DesertFloorEndsAt", "4.0"), 1.0f);
    s.DesertDensity = Within(whole("DesertDensity", "4"), 1, 100);
    s.DesertFloorDensity = Within(whole("DesertFloorDensity", "4"), 1, 100);
    s.RainStopTime = AtLeast(real("RainStopTime", "2.5"), 1.0f);
    s.RainStopVariance = AtLeast(real("RainStopVariance", "2.5"), 1.0f);
    s.JungleTreesEndAt = AtLeast(uint32_t(whole("JungleTreesEndAt", "16999")), uint32_t(16000));
    s.GullDensity = Within(whole("GullDensity", "100"), 1, 100);
    s.GullSpacing = Within(real("GullSpacing", "25"), 1.0f, 1000.0f);
}

void TAmbientSoundscape::ReadSoundList(TIniFile& file, const char* section, std::vector<uint32_t>& list) {
    TString value;
    file.GetIniString(section, "Sounds", "0", value);
    // No more keys can be named than the file has lines: a larger count
    // would only look up missing keys (which add nothing) for a long time.
    int count = std::min(atoi(value.GetData()), file.GetNumLines());
    // Keys count from 1 with at least two digits: Sound_01, Sound_02, up to Sound_100 and beyond.
    // Only sounds the audio system already has properties for are kept, and a sound named twice is
    // kept twice, which doubles its chance in PickSound.
    for (int i = 1; i <= count; ++i) {
        char key[32];
        snprintf(key, sizeof key, "Sound_%.2d", i);
        file.GetIniString(section, key, "empty", value);
        uint32_t id = TResource::StrToID(value.GetData());
        if (GetGameAudioSound().HasProperties(id)) list.push_back(id);
    }
}

// Returns a random sound of the kind's day or night list, or 0 for an unknown kind or an empty
// list. Both rain kinds use one list for day and night.
uint32_t TAmbientSoundscape::PickSound(bool daytime, int kind) const {
    if (kind < 1 || kind > 8) return 0;
    const std::vector<uint32_t>& list = mLists[kKindLists[kind][daytime ? 0 : 1]];
    if (list.empty()) return 0;
    return list[size_t(rand()) % list.size()];
}

void TAmbientSoundscape::StartEmitter(TEmitter& emitter, bool daytime, int kind, float fade) {
    TWorldZeroScope world;
    TGameAudioSound& sound = GetGameAudioSound();
    emitter.mKind = kind;
    // The old loop fades out over the same time as the new one fades in, which makes the
    // cross-fade. If no new sound starts, the tag becomes 0 and the emitter is silent until the
    // next change picks again.
    if (emitter.mTag) sound.StartFadeOut(emitter.mTag, fade, 0.0f, true);
    emitter.mTag = sound.Play(PickSound(daytime, kind), emitter.mPosition, 1.0f, fade);
    if (emitter.mTag) sound.ChangeStartTime(emitter.mTag, emitter.mStartOffset);
}

// k is either KindOcean or KindGull, or else the id of an entity description, which must pass the
// tree test. Footprint and height count only for trees; the coast passes 0 for both.
void TAmbientSoundscape::AddEmitter(const TVector3& p, uint32_t k, float footprint, float height) {
    TVector3 e = p, r = p;
    int density = 0, kind = 0, rainKind = 0, rainChance = 0;
    float offsetScale = 0.0f;
    bool big = false;
    if (k == KindOcean) {
        density = 100;
        kind = KindOcean;
        e.z = p.z * 0.25f;
    } else if (k == KindGull) {
        density = mSettings.GullDensity;
        kind = KindGull;
        e.z = 4.0f;
    } else {
        TEntityDescription* description = FindEntityDescription(k);
        if (!description || !IsTreeText(description->GetTextDescription().GetData())) return;
        offsetScale = 16.0f;
        if (footprint < 1.0f || height < 0.25f) return;
        // Only big trees can get a rain spot. A tree above the floor limit is big in any case,
        // since that limit is at least 1.0: it sounds from its top and is sure of a rain spot,
        // while a lower big one has a 25 in 100 chance.
        big = footprint > 2.0f || height > 0.5f;
        bool jungle = k < mSettings.JungleTreesEndAt;
        float floorEnds = jungle ? mSettings.JungleFloorEndsAt : mSettings.DesertFloorEndsAt;
        rainKind = jungle ? KindJungleRain : KindDesertRain;
        if (height > floorEnds) {
            density = jungle ? mSettings.JungleDensity : mSettings.DesertDensity;
            kind = jungle ? KindJungleTree : KindDesertTree;
            e.z += height;
            rainChance = 100;
        } else {
            density = jungle ? mSettings.JungleFloorDensity : mSettings.DesertFloorDensity;
            kind = jungle ? KindJungleFloor : KindDesertFloor;
            rainChance = 25;
        }
        if (big) r.z += height;
        // Heights are capped at 10 and divided by 7, so tree sounds lie close to the ground: a
        // tree of height 14 standing at 0 gives 10 / 7, about 1.43.
        e.z = std::fmin(e.z, 10.0f) * 0.14285715f;
        r.z = std::fmin(r.z, 10.0f) * 0.14285715f;
    }
    // The roll is 0 to 99, so a density of 100 passes every time and 1 passes once in a hundred.
    // An emitter whose sound does not start is not stored, so later day and night changes do not
    // reach it.
    if (rand() % 100 < density) {
        TEmitter emitter{kind, e, 0, R13() * offsetScale};
        StartEmitter(emitter, GetGameClock().IsDay(), kind, 1.0f);
        if (emitter.mTag) mEmitters.push_back(emitter);
    }
    if (big && rand() % 100 < rainChance) mRainEmitters.push_back({rainKind, r, 0, 0.0f});
}

// A kind of -1 matches every emitter. The result points into mEmitters and may dangle once an
// emitter is added, so use it before calling AddEmitter.
const TAmbientSoundscape::TEmitter* TAmbientSoundscape::FindNearestEmitter(const TVector3& position, int kind) const {
    const TEmitter* nearest = nullptr;
    float best = 0.0f;
    for (const TEmitter& emitter : mEmitters) {
        if (kind != -1 && emitter.mKind != kind) continue;
        TVector3 d(emitter.mPosition.x - position.x, emitter.mPosition.y - position.y,
                   emitter.mPosition.z - position.z);
        float distance = d.GetLenSq();
        if (!nearest || distance < best) {
            nearest = &emitter;
            best = distance;
        }
    }
    return nearest;
}

// Walks the grid in rings from the border inwards, so outer beach tiles claim their spots first
// and inner ones fill what the spacing leaves. Corners are visited twice, and on a grid that is
// not square the rings run on after the shorter side is used up: at 10 by 2 the third ring asks
// for rows 2 and -1. The range test in PlaceCoastEmittersAt drops those.
void TAmbientSoundscape::PlaceCoastEmitters() {
    TWorldLayout& grid = GetWorldGrid();
    int left = 0, top = 0, right = grid.GetWidth(), bottom = grid.GetHeight();
    while (right >= left || bottom >= top) {
        for (int c = left; c <= right - 1; ++c) PlaceCoastEmittersAt(c, top);
        for (int r = top; r <= bottom - 1; ++r) PlaceCoastEmittersAt(right - 1, r);
        for (int c = right - 1; c >= left; --c) PlaceCoastEmittersAt(c, bottom - 1);
        for (int r = bottom - 1; r >= top + 1; --r) PlaceCoastEmittersAt(left, r);
        ++left;
        ++top;
        --right;
        --bottom;
    }
    TracewellDebugPrintf("Ambience: %d emitters placed along the coast and in the trees\n", int(mEmitters.size()));
}

void TAmbientSoundscape::PlaceCoastEmittersAt(int column, int row) {
    TWorldLayout& grid = GetWorldGrid();
    if (column < 0 || row < 0 || column >= grid.GetWidth() || row >= grid.GetHeight()) return;
    int index = column + row * grid.GetWidth();
    TGridTile* tile = grid.GetTileByIndex(index);
    if (!tile || !(tile->mFlags & TileFlagOutdoor) || !IsBeachTile(tile)) return;
    // Tiles are 2 units apart, so column 5 lies at x = 10.
    TVector3 centre(float(column) * 2.0f, float(row) * 2.0f, 0.0f);
    PlaceCoastKind(tile->mBuildingBlock, centre, KindOcean, 25.0f, mSettings.OceanEndsAt);
    PlaceCoastKind(tile->mBuildingBlock, centre, KindGull, mSettings.GullSpacing, mSettings.GullsEndAt);
}

// The distance includes height. A gull hangs at 4, so with a spacing of 25 a tile 12 columns away
// is refused (576 + 16 is under 625) and one 13 away is allowed (676 + 16). A tile that loses its
// density roll stores nothing, so the next beach tile tries again: a low density shifts emitters
// along the coast as well as thinning them.
void TAmbientSoundscape::PlaceCoastKind(TEntity* beach, const TVector3& centre, int kind, float spacing, float limit) {
    const TEmitter* nearest = FindNearestEmitter(centre, kind);
    if (nearest) {
        TVector3 d(nearest->mPosition.x - centre.x, nearest->mPosition.y - centre.y, nearest->mPosition.z - centre.z);
        if (d.GetLenSq() <= spacing * spacing) return;
    }
    float z = 0.0f;
    if (SurfaceHeight(beach, centre, z) && z < limit)
        AddEmitter(TVector3(centre.x, centre.y, z), uint32_t(kind), 0.0f, 0.0f);
}

bool TAmbientSoundscape::SurfaceHeight(TEntity* beach, const TVector3& centre, float& z) {
    // A ray from 50 straight down, 100 long, against the model's triangles
    // (its box alone would give the top of a sloping beach). A block without
    // a model counts as a hit at the ray's full length.
    const TVector3 from(centre.x, centre.y, 50.0f), to(centre.x, centre.y, -50.0f);
    float distance = 100.0f;
    if (TEntityElementClump* model = beach ? beach->GetClump() : nullptr) {
        auto* render = dynamic_cast<TEntityRenderClump*>(model);
        bool hit =
            render ? render->GetIntersection(from, to, &distance, true) : model->GetIntersection(from, to, &distance);
        if (!hit) return false;
    }
    // A hit after 50.5 gives a height of -0.5. Without a model the result is -50, which is below
    // the default limits of 0, so the tile still qualifies.
    z = 50.0f - distance;
    return true;
}

void TAmbientSoundscape::Update() {
    TWorldZeroScope world;
    TGameAudioSound& sound = GetGameAudioSound();
    bool daytime = GetGameClock().IsDay();
    // The change is handled once, on the first Update that sees it.
    if (daytime != mDaytimeSeen) {
        mDaytimeSeen = daytime;
        OnDayNightChange(daytime);
    }
    bool outdoors = IsViewOutdoors();
    if (IsWeatherRaining()) {
        if (outdoors) StartRain();
    } else {
        // Called on every dry Update; StopRain returns at once when no rain is playing.
        StopRain(false);
    }
    if (outdoors) {
        if (!mWindTag) {
            mWindTag = sound.Play("outside", "day", "wind", TVector3(0.0f, 0.0f, 0.0f), 1.0f, 2.0f);
            if (mWindTag) TracewellDebugPrintf("Ambience: wind started\n");
        }
    } else {
        if (mWindTag) {
            sound.StartFadeOut(mWindTag, 2.0f, 0.0f, true);
            mWindTag = 0;
        }
        StopRain(false);
    }
    if (!mWindTag) return;
    TVector3 cross = sound.GetListenerCross();
    // Rounding can push the component slightly past 1, where acos would return NaN.
    float dot = Within(cross.y, -1.0f, 1.0f); // the wind blows along (0, 1, 0)
    float angle = std::acos(dot);
    // The pan runs from 0.125 when the listener's cross vector points along the wind, through
    // 0.0625 at a right angle, to 0 when it points against it.
    sound.SetPan(mWindTag, (1.0f - angle / 3.14159265f) * 0.125f);
}

void TAmbientSoundscape::OnDayNightChange(bool daytime) {
    for (TEmitter& emitter : mEmitters) {
        // Each emitter draws its own fade time, so with a variance above 0 the changes do not all
        // end together. With the default variance of 0 each takes exactly 3.0.
        float fade = daytime ? R13() * mSettings.NightToDayXFadeVariance + mSettings.NightToDayXFadeTime
                             : R13() * mSettings.DayToNightXFadeVariance + mSettings.DayToNightXFadeTime;
        StartEmitter(emitter, daytime, emitter.mKind, fade);
    }
}

// Opens no TWorldZeroScope of its own and relies on the one in Update. The playing flag is set
// even if some spots got no sound; those stay silent until the rain has stopped and starts again.
void TAmbientSoundscape::StartRain() {
    if (mRainPlaying) return;
    TGameAudioSound& sound = GetGameAudioSound();
    for (TEmitter& emitter : mRainEmitters) {
        if (emitter.mTag) continue;
        // One draw sets both fade and offset: 0.5 gives a fade of 1.5 and a start time of -8.
        float x = R13();
        emitter.mTag = sound.Play(PickSound(true, emitter.mKind), emitter.mPosition, 1.0f, 1.0f + x);
        if (emitter.mTag) sound.ChangeStartTime(emitter.mTag, -16.0f * x);
    }
    mRainPlaying = true;
}

void TAmbientSoundscape::StopRain(bool immediate) {
    if (!mRainPlaying) return;
    TGameAudioSound& sound = GetGameAudioSound();
    for (TEmitter& emitter : mRainEmitters) {
        if (!emitter.mTag) continue;
        if (immediate)
            sound.Stop(emitter.mTag);
        else
            sound.StartFadeOut(emitter.mTag, R13() * mSettings.RainStopVariance + mSettings.RainStopTime, 0.0f, true);
        // The tag is dropped while the sound may still be fading, over 2.5 to just under 5.0 by
        // default. Rain that returns meanwhile starts new sounds over the old ones.
        emitter.mTag = 0;
    }
    mRainPlaying = false;
}

// The rain spots and the wind belong to the level as much as the ambient
// emitters: kept, a reload would add its trees' rain spots to the old ones
// (a later island raining at an earlier island's trees) and the loops would
// play on in the front end.
void TAmbientSoundscape::ClearEmitters() {
    TGameAudioSound& sound = GetGameAudioSound();
    for (const TEmitter& emitter : mEmitters) sound.Stop(emitter.mTag);
    mEmitters.clear();
    // Must come before the list is cleared, since the tags needed to stop the loops are stored
    // there.
    StopRain(true);
    mRainEmitters.clear();
    if (mWindTag) sound.Stop(mWindTag);
    mWindTag = 0;
    // New emitters start with the clock's current day or night sound, so matching the flag here
    // keeps the next Update from cross-fading them needlessly.
    mDaytimeSeen = GetGameClock().IsDay();
}
