/*
 * Draws an entity's model together with its mirror image, shadow and attached effects, and answers
 * hit tests against it. SetViewPoint stores the eye and focus in variables shared by all clumps;
 * detail choice, the reflection test and shadow refreshes read them, so it has to run before
 * drawing. BindMeshTextures prepares lighting, overlay marks and detail levels once geometry and
 * texture names are in. Draw then picks a level, lets TestReflection decide on a mirror image and
 * its height, and the mesh headers read that result back to draw themselves a second time.
 */
#include "DravexGame/Entities/EntityRenderClump.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/Visuals/Core/BBClumpFX.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Visuals/Lighting/RoomLighting.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/LightControl.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/ShadowObject.h"
#include "Middleware/TarnGraphics/VertexShader.h"
#include "TarnBase/General/Console.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>

// Read in Draw and IsInView but not in GetSeenBox, whose box keeps room for the mirror image even
// while this is off.
TCVar<bool> DF_Reflections("DF_Reflections", "Enables drawing of objects' reflections.", true);
TCVar<bool> DF_Shadows("DF_Shadows", "Enables drawing of objects' shadows.", true);
// Registered for the console; nothing reads them.
TCVar<bool> DF_ShowSpecialLighting("DF_ShowSpecialLighting", "Enables display of objects using special lighting",
                                   false);
TCVar<bool> DF_ShowPivots("DF_ShowPivots", "Enables display of pivots", false);
TCVar<bool> DF_ShowDummies("DF_ShowDummies", "Enables display of positional dummies of meshes.", false);
TCVar<bool> DF_ShowGeometryNames("DF_ShowGeometryNames", "Enables display of filenames of geometry.", false);

namespace {

// World units per texture repeat of the two terrain passes.
constexpr float kFirstPassSpacing = 1.0f;
float gSecondPassSpacing = 0.2f;
// Hands each scenery clump with a static shadow its own refresh phase, on the first DrawShadow
// that needs one.
int32_t gShadowStaggerCounter = 0;
// Set together by SetViewPoint. The forward vector has length 1, or 0 when eye and focus coincide.
TVector3 gViewPoint{0.0f, 0.0f, 0.0f};
TVector3 gViewForward{0.0f, 0.0f, 0.0f};
TVector3 gViewFocus{0.0f, 0.0f, 0.0f};

// Ground textures laid out in world space, so that neighbouring tiles join.
bool IsTerrainTexture(const std::string& name) {
    static const char* const kTerrain[] = {"Global_UnminedDirt_A_01.tga", "Global_UnminedRock_A_01.tga",
                                           "Global_UnminedRock_Tileable_A_01.tga", "Jungle_Floor_A_01.tga",
                                           "Desert_Floor_A_01.tga"};
    for (const char* terrain : kTerrain)
        if (strcasecmp(name.c_str(), terrain) == 0) return true;
    return false;
}

// What a scenery mesh's third-stage texture asks of its lighting.
enum TLightingMarker {
    MarkNone,
    MarkInside,
    MarkOutside,
    MarkFrontRoom,
    MarkBackRoom,
    MarkRockWall,
    MarkSelfLit,
    MarkSelfLitAlpha
};

// Compares without regard to case. The names serve as instructions here: ApplySpecialLighting
// turns the marker into a lighting or a render state for the mesh.
TLightingMarker MarkerOf(const std::string& name) {
    static const struct {
        const char* mName;
        TLightingMarker mMarker;
    } kMarkers[] = {{"UseInsideAboveLighting.tga", MarkInside},      {"UseOutsideLighting.tga", MarkOutside},
                    {"UseFrontRoomLighting.tga", MarkFrontRoom},     {"UseBackRoomLighting.tga", MarkBackRoom},
                    {"UseInsideRockWallLighting.tga", MarkRockWall}, {"UseSelfLighting.tga", MarkSelfLit},
                    {"UseSelfLightingAlpha.tga", MarkSelfLitAlpha}};
    for (const auto& marker : kMarkers)
        if (strcasecmp(name.c_str(), marker.mName) == 0) return marker.mMarker;
    return MarkNone;
}

// Null when there is no grid, the position lies outside it, or the tile belongs to no room.
TEntRoom* RoomAt(const TVector3& position) {
    const int index = HasWorldGrid() ? WorldToTileIndex(position) : -1;
    TGridTile* tile = index >= 0 ? GetWorldGrid().GetTileByIndex(index) : nullptr;
    return tile ? tile->GetRoom() : nullptr;
}

// The rooms in front of and behind a piece: one tile ahead and behind for a
// door or a one-tile piece; for two to four tiles, the two rooms the tiles
// belong to, the one lying more in the facing direction in front; none for
// a larger piece.
void FindFrontAndBackRooms(TEntScenery* piece, TEntRoom*& front, TEntRoom*& back) {
    front = back = nullptr;
    TVector3 facing;
    piece->GetOrientation().GetUnitYRotVector(facing);
    const TVector3& at = piece->GetPosition();
    const std::vector<TGridTile*>& tiles = piece->GetCoveredTiles();
    // A door takes this path whatever number of tiles it covers. Tiles are 2 units wide, so twice
    // the unit facing vector reaches the neighbouring tile.
    if (tiles.size() == 1 || piece->IsKindOf(ET_Door)) {
        front = RoomAt(TVector3(at.x + 2.0f * facing.x, at.y + 2.0f * facing.y, at.z + 2.0f * facing.z));
        back = RoomAt(TVector3(at.x - 2.0f * facing.x, at.y - 2.0f * facing.y, at.z - 2.0f * facing.z));
        return;
    }
    if (tiles.size() > 4) return;
    TEntRoom* rooms[2] = {nullptr, nullptr};
    TVector3 sums[2] = {TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 0.0f)};
    int counts[2] = {0, 0};
    // The first room met becomes group 0 and tiles of any other room fall into group 1, which
    // keeps the first such room as its own. Tiles without a room are left out.
    for (TGridTile* tile : tiles) {
        TEntRoom* room = tile->GetRoom();
        if (!room) continue;
        if (!rooms[0]) rooms[0] = room;
        const int group = room == rooms[0] ? 0 : 1;
        if (group == 1 && !rooms[1]) rooms[1] = room;
        sums[group] = sums[group] + tile->mCentre;
        ++counts[group];
    }
    // With one room only, it is both front and back; with none, both stay null and the caller
    // falls back to outdoor lighting.
    if (!counts[0] || !counts[1]) {
        front = back = counts[0] ? rooms[0] : rooms[1];
        return;
    }
    float agreement[2];
    for (int group = 0; group < 2; ++group) {
        // The cosine between the facing and the way to the group's mean tile centre. A piece at
        // (11, 10) facing +x over tiles centred at (10, 10) and (12, 10) gets -1 and 1, so the
        // room of the second tile is in front. Equal values leave group 0 in front.
        TVector3 towards = sums[group] * (1.0f / float(counts[group])) - at;
        const float length = towards.GetLen();
        agreement[group] = length > 0.0f ? towards.GetDot(facing) / length : 0.0f;
    }
    const bool bInFront = agreement[1] > agreement[0];
    front = rooms[bInFront ? 1 : 0];
    back = rooms[bInFront ? 0 : 1];
}

// Outdoor lighting also stands in for a room that has no lighting of its own.
TLightingBase* RoomLightingOrOutdoor(TEntRoom* room, TGameSession* session) {
    if (room && room->GetLighting()) return room->GetLighting();
    return session->GetOutdoorLighting();
}

// Points are row vectors: the translation sits in m[12] to m[14], and the z results come from
// m[2], m[6], m[10] and m[14], the entries MirrorAbout changes.
TVector3 TransformPoint(const TMatrix4& matrix, const TVector3& p) {
    const float* m = matrix.m;
    return TVector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                    p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

// The transform with every z it gives turned into 2h - z.
TMatrix4 MirrorAbout(const TMatrix4& world, float height) {
    TMatrix4 mirrored = world;
    mirrored.m[2] = -world.m[2];
    mirrored.m[6] = -world.m[6];
    mirrored.m[10] = -world.m[10];
    mirrored.m[14] = 2.0f * height - world.m[14];
    return mirrored;
}

// The tiles [low, high] on one axis that may show a reflection: the side
// the camera looks from when it looks along the axis, both sides otherwise.
void ReflectionSpan(float component, int at, int size, int& low, int& high) {
    // For tile 7, a component of 0.5 gives 6 to 7, -0.5 gives 7 to 8, and 0 gives 6 to 8. The
    // clamp then keeps the span inside the grid, so callers can index tiles directly.
    low = component <= -0.2f ? at : at - 1;
    high = component >= 0.2f ? at : at + 1;
    low = std::max(low, 0);
    high = std::min(high, size - 1);
}

// Built on first use, so names can be registered while other static objects are still being
// constructed.
std::map<uint32_t, std::string>& TextureNames() {
    static std::map<uint32_t, std::string> names;
    return names;
}

class TSecondPassSpacingCommand : public TCCmd {
public:
    TSecondPassSpacingCommand()
        : TCCmd("SecondPassSpacing",
                "Tweaks the spacing for 2-pass textures. Syntax: SecondPassSpacing <scale factor>") {}
    void Execute(const TText& arguments) override {
        const char* text = arguments.GetData();
        char* end = nullptr;
        const float spacing = text ? std::strtof(text, &end) : 0.0f;
        // When end equals text no number was read. The negated comparison also turns away a NaN,
        // which a plain test for 0 or less would let through.
        if (!text || end == text || !(spacing > 0.0f)) {
            ConsolePrint("SecondPassSpacing: the scale factor must be a number above 0");
            return;
        }
        gSecondPassSpacing = spacing;
    }
} gSecondPassSpacingCommand;

// Case-insensitive replacement of every occurrence.
std::string ReplaceNoCase(const std::string& text, const char* from, const char* to) {
    std::string result;
    size_t length = std::strlen(from);
    // An empty search text would match everywhere without advancing, and the loop below would not
    // end.
    if (length == 0) return text;
    for (size_t at = 0; at < text.size();) {
        if (strncasecmp(text.c_str() + at, from, length) == 0) {
            // Matching goes on after the matched text, so the replacement is not searched again
            // and may itself contain the search text.
            result += to;
            at += length;
        } else {
            result += text[at++];
        }
    }
    return result;
}

} // namespace

TEntityRenderClump::TEntityRenderClump(TEntity* entity) : mEntity(entity) {
    // Both reflections and shadows hang on the building block description; a clump whose entity
    // has none gets neither.
    auto* d = entity ? dynamic_cast<TEntBuildingBlockDescription*>(entity->GetDescription()) : nullptr;
    if (d && d->mCanBeReflected) mClumpFlags |= ClumpReflections;
    if (entity) SetShadows(true);
}

// The clump owns its effects and its shadow.
TEntityRenderClump::~TEntityRenderClump() {
    for (auto& [id, effect] : mEffects) delete effect;
    delete mShadow;
}

TBBClumpFX* TEntityRenderClump::FindEffect(uint32_t classID) const {
    auto found = mEffects.find(classID);
    return found == mEffects.end() ? nullptr : found->second;
}

void TEntityRenderClump::UpdateLightEffectVisibility() {
    // The cast relies on effects being stored under their own class ID.
    auto* lamps = static_cast<TBBCFXLight*>(FindEffect(TBBCFXLight::CLASS_ID));
    if (!lamps) return;
    // Scenery keeps its lamps dark while it is a blueprint or being built.
    bool on = !(mEntity && mEntity->IsKindOf(ET_Scenery)) || !IsObjectInBlueprintState(mEntity);
    lamps->SetLightsOn(on);
}

TElementMeshHeader* TEntityRenderClump::CreateMeshHeader() { return new TEntityRenderMeshHeader(this); }

// --- Mesh headers ---

TEntityRenderMeshHeader::TEntityRenderMeshHeader(TEntityElementClump* clump) : TEntityMeshHeader(clump) {
    auto* render = dynamic_cast<TEntityRenderClump*>(clump);
    // Fixed when the header is made: a header created while the clump's reflections are off stays
    // Plain and draws no mirror image later, unless its first texture makes it Terrain.
    mKind = render && (render->GetClumpFlags() & TEntityRenderClump::ClumpReflections) ? Reflecting : Plain;
}

void TEntityRenderMeshHeader::AddTextureName(const std::string& name) {
    // Only the first name decides, so names must be added in stage order. The third is the one
    // that ApplySpecialLighting and BindMeshTextures read as a marker.
    if (mTextureNames.empty() && IsTerrainTexture(name)) mKind = Terrain;
    mTextureNames.push_back(name);
}

void TEntityRenderMeshHeader::Draw(const TMatrix4& world) {
    if (mKind == Plain) {
        TEntityMeshHeader::Draw(world);
        return;
    }
    // The transforms are set before both passes, so the ground and its mirror image use the same
    // texture layout.
    if (mKind == Terrain) SetTerrainTextureTransforms(world);
    DrawReflecting(world);
}

void TEntityRenderMeshHeader::DrawReflecting(const TMatrix4& world) {
    TEntityMeshHeader::Draw(world);
    auto* clump = static_cast<TEntityRenderClump*>(GetClump());
    // Draw of the clump sets this flag anew each time, together with the height used below. It is
    // clear in a shadow pass, so silhouettes hold no mirror image.
    if (!(clump->GetClumpFlags() & TEntityRenderClump::ClumpReflectedThisFrame)) return;
    // The mirror image turns the triangles' winding round.
    IDirect3DDevice9* device = TDevice::GetD3DDevice();
    uint32_t cull = device->GetRenderState(D3DRS_CULLMODE);
    // Any value other than none or clockwise is treated as counterclockwise, so that the value put
    // back at the end is a valid mode.
    if (cull != D3DCULL_NONE && cull != D3DCULL_CW) cull = D3DCULL_CCW;
    const uint32_t reversed = cull == D3DCULL_CW ? D3DCULL_CCW : cull == D3DCULL_CCW ? D3DCULL_CW : D3DCULL_NONE;
    device->SetRenderState(D3DRS_CULLMODE, reversed);
    const TMatrix4 mirrored = MirrorAbout(world, clump->GetReflectionHeight());
    // Skinned geometry is placed by its vertex shader, which is handed the
    // mirrored matrix for this draw.
    const bool skinned = (clump->GetRendererFlags() & 0x04u) != 0;
    // The pointer is shared by all vertex shaders and will point at a local matrix, so it has to
    // be put back before this method returns.
    const TMatrix43* shaderWorld = TVertexShader::pWorldTrans;
    TMatrix43 mirrored43;
    if (skinned) {
        mirrored43.MakeRows(TVector3(mirrored.m[0], mirrored.m[1], mirrored.m[2]),
                            TVector3(mirrored.m[4], mirrored.m[5], mirrored.m[6]),
                            TVector3(mirrored.m[8], mirrored.m[9], mirrored.m[10]),
                            TVector3(mirrored.m[12], mirrored.m[13], mirrored.m[14]));
        TVertexShader::pWorldTrans = &mirrored43;
    }
    TEntityMeshHeader::Draw(mirrored);
    TVertexShader::pWorldTrans = shaderWorld;
    device->SetRenderState(D3DRS_CULLMODE, cull);
}

// Stage 0 repeats every first-pass spacing, stage 1 every second-pass one;
// both follow the mesh's place in the world and turn by the quarter turn
// nearest to the model's own.
void TEntityRenderMeshHeader::SetTerrainTextureTransforms(const TMatrix4& world) const {
    // The mesh's own offset within the model, carried into the world, so that meshes of one model
    // get different shifts.
    const TVector3 position = TransformPoint(world, mMatrix.GetTranslate());
    float c = 0.0f, s = 0.0f;
    // The larger of the first row's x and y decides the quarter turn: 0.1 and -0.99 give c = 0 and
    // s = -1. Equal sizes go to c.
    if (std::fabs(world.m[0]) >= std::fabs(world.m[1]))
        c = world.m[0] >= 0.0f ? 1.0f : -1.0f;
    else
        s = world.m[1] >= 0.0f ? 1.0f : -1.0f;
    IDirect3DDevice9* device = TDevice::GetD3DDevice();
    const float spacings[2] = {kFirstPassSpacing, gSecondPassSpacing};
    for (int stage = 0; stage < 2; ++stage) {
        // Half, because a tile is 2 units wide: moving one tile shifts the texture by exactly one
        // spacing, as much as one unit of the mesh's own coordinates.
        const float spacing = spacings[stage], half = spacing * 0.5f;
        TMatrix4 transform = TMatrix4::StaticI;
        transform.m[0] = c * spacing;
        transform.m[1] = s * spacing;
        transform.m[4] = -s * spacing;
        transform.m[5] = c * spacing;
        // Two-component texture coordinates enter the transform as (u, v, 1), so the shift belongs
        // in the third row and not in the fourth.
        transform.m[8] = position.x * half;
        transform.m[9] = position.y * half;
        device->SetTransform(D3DTS_TEXTURE0 + uint32_t(stage), &transform);
    }
}

// --- Lighting ---

void TEntityRenderClump::SetLighting(TLightingBase* lighting) {
    TEntityElementClump::SetLighting(lighting);
    // The flag is set once a marker has given some mesh its own lighting. Those meshes are then
    // worked out again, as the rooms or their lighting may differ by now.
    if (mClumpFlags & ClumpOverrideLighting) ApplySpecialLighting();
}

void TEntityRenderClump::ApplySpecialLighting() {
    auto* piece = IsScenery() ? dynamic_cast<TEntScenery*>(mEntity) : nullptr;
    TGameSession* session = GetGameSession();
    if (!piece || !session) return;
    bool roomsFound = false;
    TEntRoom *front = nullptr, *back = nullptr;
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        // The marker is the third name, so a mesh with fewer has none.
        if (!mesh || mesh->mTextureNames.size() < 3) continue;
        const TLightingMarker marker = MarkerOf(mesh->mTextureNames[2]);
        if (marker == MarkNone) continue;
        if (marker == MarkSelfLit || marker == MarkSelfLitAlpha) {
            // Self-lit meshes get a render state instead of a lighting, and do not by themselves
            // cause a rerun from SetLighting.
            mesh->SetRenderState(marker == MarkSelfLit ? SelfLitRenderStateP : SelfLitAlphaRenderStateP);
            continue;
        }
        // The room search runs at most once per call, and only if some mesh asks for a front or
        // back room.
        if ((marker == MarkFrontRoom || marker == MarkBackRoom) && !roomsFound) {
            FindFrontAndBackRooms(piece, front, back);
            roomsFound = true;
        }
        TLightingBase* lighting = nullptr;
        switch (marker) {
        case MarkInside: lighting = session->GetIndoorLighting(); break;
        case MarkOutside: lighting = session->GetOutdoorLighting(); break;
        case MarkFrontRoom: lighting = RoomLightingOrOutdoor(front, session); break;
        case MarkBackRoom: lighting = RoomLightingOrOutdoor(back, session); break;
        // The rock wall marker is the one left for this case.
        default: lighting = session->GetDefaultLightControl(); break;
        }
        if (mesh->GetOverrideLighting() != lighting) mesh->SetOverrideLighting(lighting);
        mClumpFlags |= ClumpOverrideLighting;
    }
}

bool TEntityRenderClump::IsScenery() const { return mEntity && mEntity->IsKindOf(ET_Scenery); }

void TEntityRenderClump::SetShadows(bool on) {
    // The old shadow goes first in every case, so calling again after the shadow detail option
    // changed rebuilds the right kind.
    delete mShadow;
    mShadow = nullptr;
    mClumpFlags &= uint8_t(~ClumpStaticShadow);
    auto* d = mEntity ? dynamic_cast<TEntBuildingBlockDescription*>(mEntity->GetDescription()) : nullptr;
    if (!on || !d) return;
    int detail = GetGameOptions().ShadowDetail;
    // With both abilities in the description, detail 2 gives a static shadow, 1 a dynamic one and
    // 0 none. A description without the volumetric ability gets the dynamic one at 2 as well.
    if (d->mCanCastVolumetricShadow && detail > 1) {
        mShadow = new TShadowObject(TShadowObject::Static);
        mClumpFlags |= ClumpStaticShadow;
    } else if (d->mCanCastShadow && detail > 0) {
        mShadow = new TDynamicShadowObject;
    }
    if (mShadow) mShadow->SetClump(this);
}

// Takes ownership of the given shadow; null just removes the old one. With the static flag
// cleared, DrawShadow draws it without preparing silhouettes and SetShadowHeight passes heights on
// unchanged.
void TEntityRenderClump::ReplaceShadow(TShadowObject* shadow) {
    delete mShadow;
    mShadow = shadow;
    mClumpFlags &= uint8_t(~ClumpStaticShadow);
    if (mShadow) mShadow->SetClump(this);
}

void TEntityRenderClump::BindMeshTextures() {
    // Every dummy is offered once, with the first binding that has it.
    for (; mDummiesOffered < GetNumDummies(); ++mDummiesOffered) CreateClumpFXForDummy(this, *this, mDummiesOffered);
    // Needs the texture names of all meshes, since the third name carries the marker.
    ApplySpecialLighting();
    // Kept in step with the mesh headers by index; IsOverlayMesh and the precise hit test look
    // meshes up by that index.
    mOverlayMeshes.assign(mMeshHeaders.size(), false);
    for (size_t i = 0; i < mMeshHeaders.size(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mMeshHeaders[i]);
        mOverlayMeshes[i] = mesh && mesh->mTextureNames.size() > 2 &&
                            strcasecmp(mesh->mTextureNames[2].c_str(), "IsOverlayGeometry.tga") == 0;
    }
    // Told only after the loop above, when each effect has been offered all dummies present so
    // far.
    for (auto& [id, effect] : mEffects) effect->OnDummiesBound();
    mLevels.clear();
    // One entry per level number, holding the largest switch distance among its geometries: 20 and
    // 35 on the same level give 35.
    for (const TGeometry& geometry : mGeometry) {
        auto found = std::find_if(mLevels.begin(), mLevels.end(), [&](const std::pair<int32_t, float>& level) {
            return level.first == geometry.mLevel;
        });
        if (found == mLevels.end())
            mLevels.emplace_back(geometry.mLevel, geometry.mSwitchDistance);
        else
            found->second = std::max(found->second, geometry.mSwitchDistance);
    }
    // Sorted by level number, so the front is the finest level and the back the coarsest, as
    // ChooseDetailLevel and the shadow pass expect.
    std::sort(mLevels.begin(), mLevels.end());
    mClumpFlags |= ClumpGeometryBound;
    if (mLevels.size() >= 2)
        mClumpFlags |= ClumpDetailSwitching;
    else
        mClumpFlags &= uint8_t(~ClumpDetailSwitching);
}

bool TEntityRenderClump::IsOverlayMesh(int32_t index) const {
    return index >= 0 && size_t(index) < mOverlayMeshes.size() && mOverlayMeshes[size_t(index)];
}

void TEntityRenderClump::SetShadowHeight(float height) {
    // A static shadow is set 10 units lower than asked: a height of 3 becomes -7.
    if (mShadow) mShadow->SetHeight((mClumpFlags & ClumpStaticShadow) ? height - 10.0f : height);
}

void TEntityRenderClump::SetReflections(bool on) {
    auto* d = mEntity ? dynamic_cast<TEntBuildingBlockDescription*>(mEntity->GetDescription()) : nullptr;
    mClumpFlags &= uint8_t(~ClumpReflections);
    if (on && d && d->mCanBeReflected) mClumpFlags |= ClumpReflections;
    // GetSeenBox is larger while reflections are on, so a box worked out earlier no longer fits.
    SeenBoxChanged();
}

bool TEntityRenderClump::AreReflectionsSwitchedOff() const {
    auto* d = mEntity ? dynamic_cast<TEntBuildingBlockDescription*>(mEntity->GetDescription()) : nullptr;
    // True only where the description allows reflections but the flag is off; a model that cannot
    // reflect at all gives false.
    return d && d->mCanBeReflected && !(mClumpFlags & ClumpReflections);
}

void TEntityRenderClump::SetSkipEffects(bool skip) {
    if (skip)
        mClumpFlags |= ClumpSkipEffects;
    else
        mClumpFlags &= uint8_t(~ClumpSkipEffects);
}

void TEntityRenderClump::Draw(const TMatrix4* matrix) {
    // Cleared before anything else, so that neither a shadow pass nor a frame without reflection
    // reuses the last result.
    mClumpFlags &= uint8_t(~ClumpReflectedThisFrame);
    // A shadow pass draws geometry alone. Returning here also keeps this clump from drawing its
    // shadow and effects again from within the shadow.
    if (DrawingShadow()) {
        // The silhouette comes from the coarsest geometry.
        const int32_t chosen = mDetailLevel;
        // Set directly and put back afterwards, so the level chosen for the visible model survives
        // the pass.
        if (!mLevels.empty()) mDetailLevel = mLevels.back().first;
        TEntityElementClump::Draw(matrix);
        mDetailLevel = chosen;
        return;
    }
    if (mClumpFlags & ClumpDetailSwitching) SetDetailLevel(ChooseDetailLevel());
    // The grid search comes last because it costs most. On success it also leaves the mirror
    // height for the mesh headers.
    if ((mClumpFlags & ClumpReflections) && DF_Reflections.Value() && TestReflection())
        mClumpFlags |= ClumpReflectedThisFrame;
    const bool reflected = (mClumpFlags & ClumpReflectedThisFrame) != 0;
    if (reflected) SetReflectionDrawing(true);
    TEntityElementClump::Draw(matrix);
    if (reflected) SetReflectionDrawing(false);
    DrawShadow();
    if (!(mClumpFlags & ClumpSkipEffects))
        for (auto& [id, effect] : mEffects) effect->Draw();
}

namespace {
// The mirror image lies about a floor near the clump's own base: one far
// out of view has none in view either, without a look at the grid.
constexpr float kMirrorMargin = 4.0f;
} // namespace

// Mirrors about the clump's base instead of the real floor, which would need the grid. A floor d
// away from the base moves the image by 2d, so a margin of 4 covers floors up to 2 units off.
TVector3 TEntityRenderClump::MirrorOf(const TVector3& centre) const {
    const float base = GetWorldTrans().GetTranslate().z;
    return TVector3(centre.x, centre.y, 2.0f * base - centre.z);
}

bool TEntityRenderClump::IsInView(const TPyramid& view) {
    TVector3 centre;
    float radius = 0.0f;
    // Without a sphere to test, the clump counts as visible.
    if (!GetWorldSphere(centre, radius) || view.Intersects(centre, radius)) return true;
    if (!(mClumpFlags & ClumpReflections) || !DF_Reflections.Value()) return false;
    // The widened sphere is a cheap first test; TestReflection then settles it with the true
    // height.
    return view.Intersects(MirrorOf(centre), radius + kMirrorMargin) && TestReflection();
}

bool TEntityRenderClump::GetSeenBox(TVector3& low, TVector3& high) const {
    if (!TElementClump::GetSeenBox(low, high)) return false;
    // The box must hold the model and its mirror image together, or the image would vanish
    // whenever the model itself leaves the view.
    if (mClumpFlags & ClumpReflections) {
        const TVector3 centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
        const TVector3 mirrored = MirrorOf(centre);
        const float reach = (high.x - low.x) * 0.5f + kMirrorMargin;
        low = TVector3(std::min(low.x, mirrored.x - reach), std::min(low.y, mirrored.y - reach),
                       std::min(low.z, mirrored.z - reach));
        high = TVector3(std::max(high.x, mirrored.x + reach), std::max(high.y, mirrored.y + reach),
                        std::max(high.z, mirrored.z + reach));
    }
    return true;
}

bool TEntityRenderClump::CastsStencilShadow() const {
    return mShadow && (mClumpFlags & ClumpStaticShadow) && DF_Shadows.Value();
}

int32_t TEntityRenderClump::ChooseDetailLevel() const {
    if (mLevels.empty()) return 0;
    const TVector3& at = GetWorldTrans().GetTranslate();
    // Depth along the view direction, not straight-line distance, so objects side by side at the
    // same depth switch together. At or behind the eye, or with no view direction, the finest
    // level is used.
    const float distance = (at - gViewPoint).GetDot(gViewForward);
    if (distance <= 0.0f) return mLevels.front().first;
    // From the coarsest, finer while nearer than the level's own distance;
    // a level without one is passed over.
    size_t level = mLevels.size() - 1;
    while (level > 0 && (mLevels[level].second < 0.0f || distance < mLevels[level].second)) --level;
    return mLevels[level].first;
}

bool TEntityRenderClump::TestReflection() {
    if (!HasWorldGrid()) return false;
    TWorldLayout& grid = GetWorldGrid();
    const TVector3& at = GetWorldTrans().GetTranslate();
    const int column = int(std::lround(at.x / 2.0f)), row = int(std::lround(at.y / 2.0f));
    // Checked on the signed values before any tile is fetched; a clump off the grid has no
    // reflection.
    if (column < 0 || row < 0 || column >= grid.GetWidth() || row >= grid.GetHeight()) return false;
    TVector3 direction = at - gViewFocus;
    const float length = direction.GetLen();
    // A clump exactly at the focus keeps a zero direction, and ReflectionSpan then takes both
    // sides on each axis.
    if (length > 0.0f) direction = direction * (1.0f / length);
    int left, right, bottom, top;
    ReflectionSpan(direction.x, column, grid.GetWidth(), left, right);
    ReflectionSpan(direction.y, row, grid.GetHeight(), bottom, top);
    bool reflective = false;
    // One reflective tile in the span is enough, and the search ends there.
    for (int c = left; c <= right && !reflective; ++c)
        for (int r = bottom; r <= top && !reflective; ++r) {
            TGridTile* tile = grid.GetTile(c, r);
            reflective = tile && tile->mDescription && tile->mDescription->mIsReflective;
        }
    if (!reflective) return false;
    // The height comes from the tile under the clump, even if a neighbour is the reflective one.
    // Without a building block the floor is taken as 0; the tile description adds its offset.
    TGridTile* under = grid.GetTile(column, row);
    const float floor = under && under->mBuildingBlock ? under->mBuildingBlock->GetPosition().z : 0.0f;
    mReflectionHeight = floor + (under && under->mDescription ? under->mDescription->mReflectionHeightOffset : 0.0f);
    // Only a mirror image the camera sees is drawn.
    TCamera* camera = grid.GetSceneCamera();
    if (!camera) return true;
    const TMatrix4 mirrored = MirrorAbout(GetWorldTrans(), mReflectionHeight);
    const TVector3 centre((mBoundsMin.x + mBoundsMax.x) * 0.5f, (mBoundsMin.y + mBoundsMax.y) * 0.5f,
                          (mBoundsMin.z + mBoundsMax.z) * 0.5f);
    // Half the box diagonal, the sphere around the whole box: sides of 6, 8 and 0 give 5. It fits
    // the mirrored model as long as the transform does not scale.
    const float radius = (mBoundsMax - mBoundsMin).GetLen() * 0.5f;
    // A camera that keeps its view volume is asked for it; one that keeps
    // only its view-projection has it worked out here.
    if (camera->GetPyramid().mPlaneCount)
        return camera->GetPyramid().Intersects(TransformPoint(mirrored, centre), radius);
    return TPyramid::FromViewProjection(camera->GetViewProjection())
        .Intersects(TransformPoint(mirrored, centre), radius);
}

TVector3 TEntityRenderClump::ShadowLightDirection() const {
    TLightingBase* lighting = GetLighting();
    if (!lighting) lighting = GetGameSession()->GetLightingAtPosition(GetWorldTrans().GetTranslate());
    auto* control = lighting ? static_cast<TLightControl*>(lighting->GetAPI(TLightControl::CLASS_ID)) : nullptr;
    TVector3 direction(0.0f, 0.0f, -1.0f);
    // The direction is set again on failure, since the call may have written to it. Without any
    // light control the shadow falls straight down.
    if (control && !control->GetShadowCasterLightDirection(direction)) direction = TVector3(0.0f, 0.0f, -1.0f);
    return direction;
}

void TEntityRenderClump::DrawShadow() {
    if (!mShadow || !DF_Shadows.Value()) return;
    if (mClumpFlags & ClumpStaticShadow) {
        // Static shadows of anything but scenery are refreshed at every draw; dynamic ones skip
        // this block altogether.
        bool refresh = true;
        if (IsScenery()) {
            // Silhouettes are costly: spread their refreshes over frames,
            // and refresh distant ones half as often.
            if (mShadowStagger < 0) mShadowStagger = gShadowStaggerCounter++;
            TVector3 offset = GetWorldTrans().GetTranslate();
            offset.x -= gViewPoint.x;
            offset.y -= gViewPoint.y;
            offset.z -= gViewPoint.z;
            float distance2 = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            // Compared squared, so 400 means 20 units. A phase of 3 refreshes on frames 2, 7 and
            // 12 when near, and on frames 7 and 17 when far. In between, the last silhouette is
            // drawn again.
            uint32_t period = distance2 >= 400.0f ? 10u : 5u;
            refresh = (TScreen::GetFrameCounter() + uint32_t(mShadowStagger)) % period == 0;
        }
        if (refresh) {
            mShadow->SetLightDirection(ShadowLightDirection());
            // One mesh per description serves every entity that casts it.
            auto* block = dynamic_cast<TEntBuildingBlock*>(mEntity);
            auto* d = block ? dynamic_cast<TEntBuildingBlockDescription*>(block->GetDescription()) : nullptr;
            mShadow->PrepareSilhouette(d ? d->GetShadowMesh(block) : nullptr);
            ++mSilhouetteRefreshes;
        }
    }
    mShadow->Draw();
}

bool TEntityRenderClump::GetIntersection(const TVector3& from, const TVector3& to, float* distance) {
    // The box is the model's own: the segment is taken into its space, where
    // distances are those of the world while the transform does not scale.
    TMatrix4 inverse;
    inverse.SetInv(GetWorldTrans());
    return SegmentHitsBox(TransformPoint(inverse, from), TransformPoint(inverse, to), mBoundsMin, mBoundsMax, distance);
}

namespace {

// Where the segment a -> b meets the triangle, as a fraction of the segment.
bool SegmentHitsTriangle(const TVector3& a, const TVector3& b, const TVector3& p0, const TVector3& p1,
                         const TVector3& p2, float& t) {
    // The Moeller-Trumbore test. From (0.25, 0.25, 1) to (0.25, 0.25, -1) against the triangle
    // (0,0,0), (1,0,0), (0,1,0), det is 2, u and v are 0.25 and t is 0.5.
    const TVector3 d(b.x - a.x, b.y - a.y, b.z - a.z);
    const TVector3 e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const TVector3 e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    const TVector3 q(d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x);
    const float det = e1.x * q.x + e1.y * q.y + e1.z * q.z;
    // Close to zero means the segment runs parallel to the triangle or the triangle has no area.
    // The sign is not looked at, so both faces can be hit.
    if (std::fabs(det) < 1e-12f) return false;
    const TVector3 s(a.x - p0.x, a.y - p0.y, a.z - p0.z);
    const float u = (s.x * q.x + s.y * q.y + s.z * q.z) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const TVector3 r(s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x);
    const float v = (d.x * r.x + d.y * r.y + d.z * r.z) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    t = (e2.x * r.x + e2.y * r.y + e2.z * r.z) / det;
    return t >= 0.0f && t <= 1.0f;
}

} // namespace

bool TEntityRenderClump::GetIntersection(const TVector3& from, const TVector3& to, float* distance, bool precise) {
    float boxDistance = 0.0f;
    // The box is the cheap rejection: a segment that misses it is not tested against triangles.
    if (!GetIntersection(from, to, &boxDistance)) return false;
    if (!precise) {
        if (distance) *distance = boxDistance;
        return true;
    }
    TMatrix4 inverse;
    inverse.SetInv(GetWorldTrans());
    const TVector3 a = TransformPoint(inverse, from), b = TransformPoint(inverse, to);
    bool triangles = false, hit = false;
    float nearest = 1.0f;
    for (size_t i = 0; i < mMeshHeaders.size(); ++i) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mMeshHeaders[i]);
        // Only meshes of the current detail level count, so a hit agrees with what is drawn;
        // overlay meshes do not stop the segment.
        if (!mesh || mesh->mLevel != mDetailLevel || IsOverlayMesh(int32_t(i))) continue;
        const std::vector<TVector3>& p = mesh->mPositions;
        // Every three positions form one triangle; an incomplete one at the end is passed over.
        for (size_t v = 0; v + 2 < p.size(); v += 3) {
            triangles = true;
            float t = 0.0f;
            if (SegmentHitsTriangle(a, b, p[v], p[v + 1], p[v + 2], t) && t <= nearest) {
                nearest = t;
                hit = true;
            }
        }
    }
    // With no triangles to test, the box hit stands as the answer. Once there are some, missing
    // them all is a miss, even inside the box.
    if (!triangles) {
        if (distance) *distance = boxDistance;
        return true;
    }
    if (!hit) return false;
    // The fraction times the segment length: 0.5 on a segment of 10 gives 5. It is measured in
    // model space, so it equals the world distance while the transform does not scale.
    if (distance) *distance = nearest * TVector3(b.x - a.x, b.y - a.y, b.z - a.z).GetLen();
    return true;
}

void TEntityRenderClump::SaveRenderStates() {
    // A second save before a restore does nothing, so an override laid on top of another cannot
    // replace the original states.
    if (mSaved) return;
    mSavedState = GetRenderState();
    mSavedMeshes.clear();
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        mSavedMeshes.push_back(
            {header->GetRenderState(), header->GetShader(), mesh ? mesh->mTextureNames : std::vector<std::string>()});
    }
    mSaved = true;
}

void TEntityRenderClump::RestoreRenderStates() {
    if (!mSaved) return;
    // The model's own state first (it sets every mesh's), then each mesh's:
    // no part keeps the state that is being taken off, which its owner may
    // delete.
    TElementClump::SetRenderState(mSavedState);
    // Matched by index and bounded by both lists, in case the number of meshes changed since the
    // save.
    for (size_t i = 0; i < mMeshHeaders.size() && i < mSavedMeshes.size(); ++i) {
        mMeshHeaders[i]->SetRenderState(mSavedMeshes[i].mState);
        mMeshHeaders[i]->SetShader(mSavedMeshes[i].mShader);
        if (auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(mMeshHeaders[i]))
            if (mesh->IsTextured()) mesh->mTextureNames = mSavedMeshes[i].mTextureNames;
    }
    mSavedMeshes.clear();
    mSaved = false;
}

void TEntityRenderClump::SetMaterialTexture(uint32_t textureID) {
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        if (!mesh || !mesh->IsTextured()) continue;
        const char* name = textureID ? FindTextureName(textureID) : nullptr;
        // Leaves a single name, dropping further stages and any marker. An ID of 0 or one not
        // registered keeps the first name. SaveRenderStates must have run beforehand if the full
        // list is to come back.
        mesh->mTextureNames.assign(1, name ? std::string(name) : mesh->mTextureNames[0]);
    }
}

bool TEntityRenderClump::ReplaceInTextureNames(const char* from, const char* to) {
    bool any = false;
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        if (!mesh || !mesh->IsTextured()) continue;
        std::string name = ReplaceNoCase(mesh->mTextureNames[0], from, to);
        // A new name is taken only if it is registered, so a mesh with no matching variant keeps
        // its texture. For example, "Wall_Blue.tga" with "blue" replaced by "Red" needs
        // "Wall_Red.tga" to be known.
        if (name == mesh->mTextureNames[0] || !FindTextureName(TResource::StrToID(name.c_str()))) continue;
        mesh->mTextureNames[0] = name;
        any = true;
    }
    return any;
}

bool TEntityRenderClump::SwapTexturesContaining(const char* text, uint32_t textureID) {
    bool any = false;
    const char* name = FindTextureName(textureID);
    for (TElementMeshHeader* header : mMeshHeaders) {
        auto* mesh = dynamic_cast<TEntityRenderMeshHeader*>(header);
        // Unlike ReplaceInTextureNames, this search heeds case. An unregistered ID changes nothing
        // and the result is false.
        if (!mesh || !mesh->IsTextured() || !name || mesh->mTextureNames[0].find(text) == std::string::npos) continue;
        mesh->mTextureNames[0] = name;
        any = true;
    }
    return any;
}

void TEntityRenderClump::RegisterTextureName(const char* name) { TextureNames()[TResource::StrToID(name)] = name; }

// The pointer goes into the map's own string. It stays valid while other names are added, until
// the same ID is registered again.
const char* TEntityRenderClump::FindTextureName(uint32_t id) {
    auto found = TextureNames().find(id);
    return found == TextureNames().end() ? nullptr : found->second.c_str();
}

void TEntityRenderClump::SetViewPoint(const TVector3& eye, const TVector3& focus) {
    gViewPoint = eye;
    gViewFocus = focus;
    TVector3 forward = focus - eye;
    const float length = forward.GetLen();
    // A zero vector here makes ChooseDetailLevel see a distance of 0 and use the finest level.
    gViewForward = length > 0.0f ? forward * (1.0f / length) : TVector3(0.0f, 0.0f, 0.0f);
}
float TEntityRenderClump::GetSecondPassSpacing() { return gSecondPassSpacing; }
// Shared by all terrain meshes; the next terrain draw picks it up, as the transforms are worked
// out at each draw.
void TEntityRenderClump::SetSecondPassSpacing(float spacing) { gSecondPassSpacing = spacing; }
