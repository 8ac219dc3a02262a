/*
 * Draws the turning map and turns a click on it into a camera flight. Render drives each frame:
 * UpdateView reads the camera first, then the layers go down from back to front, from the radar
 * picture through rooms, entities and blips to the border. What UpdateView stores (view, position,
 * heading, texture rectangle) places the layers after it, and the mouse methods read it later to
 * turn a pressed point back into a world position. An icon takes two steps in a fixed order:
 * Select leaves a texture and rectangle behind, and DrawIconAtTile uses them.
 */
#include "DravexGame/GUI/Dialogs/MiniMapControl.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/RadarBitmap.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Tracewell/Tracewell.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr float kPi = 3.1415927f;
// The top byte, alpha, is zero here and FF in the room colours, so texels without a room let the
// radar picture show through.
constexpr uint32_t kOverlayClear = 0x00777777u;

// Used as a divisor throughout, so a screen without a size counts as 1 high instead of dividing by
// zero.
float ScreenHeight() { return TScreen::m_vScreenSize.y > 0.0f ? TScreen::m_vScreenSize.y : 1.0f; }

// Null while there is no GUI controller; the callers test for it before each use.
TGameCamera* Camera() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller ? &controller->GetCamera() : nullptr;
}

// "MiniMap_Background_<level>.tga" of the level the game was first made
// from; a name taken from a saved game keeps only its last component, as
// the picture's folder is fixed.
std::string BackgroundName() {
    std::string level;
    if (HasWorldGrid()) {
        TWorldLayout& grid = GetWorldGrid();
        level = grid.GetOriginalLayoutName().GetData() ? grid.GetOriginalLayoutName().GetData() : "";
        // The current layout's name stands in only when the original one is null or empty.
        if (level.empty() && grid.GetLayoutName().GetData()) level = grid.GetLayoutName().GetData();
    }
    // Either kind of slash ends the folder part: "Saves/Isle" gives "MiniMap_Background_Isle.tga".
    // A name without a slash is used whole.
    const size_t slash = level.find_last_of("/\\");
    if (slash != std::string::npos) level = level.substr(slash + 1);
    return "MiniMap_Background_" + level + ".tga";
}

// The caller owns the reference that comes with the texture. A resource of another type is
// released here, because the caller only sees null and could not release it.
TTexture* LoadTexture(const char* name) {
    TResource* resource = GetResourceManager().GetResource(name, 0);
    auto* texture = dynamic_cast<TTexture*>(resource);
    if (resource && !texture) resource->ReleaseRef();
    return texture;
}

// The first tile of a room type the overlay leaves out: ocean, unmined
// dirt, rock, outdoors and type 30.
bool IsOverlayRoomType(int type) { return type != 21 && type != 22 && type != 23 && type != 24 && type != 30; }

} // namespace

// The radar picture is looked up by name first and generated only when that fails and a world grid
// exists; the generated one is then loaded under the same name. If both fail, mBackground stays
// null and the default texture size of 512 remains.
TMiniMap::TMiniMap() {
    const std::string name = BackgroundName();
    mBackground = LoadTexture(name.c_str());
    if (mBackground)
        TracewellDebugPrintf("Mini map: radar picture %s reused\n", name.c_str());
    else if (HasWorldGrid() && GenerateRadarBitmap(name.c_str(), 1))
        mBackground = LoadTexture(name.c_str());
    mIcons = GetResourceAs<TImageSet>("MiniMapIcons.is");
    static const char* const kNames[kPictures] = {"MiniMap_FOV", "MiniMap_Screen", "MiniMap_Border",
                                                  "Icon_Blip",   "Icon_Trap",      "Icon_Depot"};
    for (int i = 0; i < kPictures; ++i) mPictures[i] = LookUp(kNames[i]);
    for (int kind = 0; kind < kMiniMapBlipKindCount; ++kind)
        mBlipPictures[kind] = LookUp(GetMiniMapBlipKind(kind).mPicture);
    if (mBackground) {
        mTextureWidth = mBackground->GetWidth();
        mTextureHeight = mBackground->GetHeight();
    }
    if (HasWorldGrid()) {
        // Centres the grid in the texture: 512 texels and 200 columns give an offset of 156. The
        // map rectangle and the room overlay both add this offset, so they must keep using the
        // same one.
        mOffsetX = (mTextureWidth - GetWorldGrid().GetWidth()) / 2;
        mOffsetY = (mTextureHeight - GetWorldGrid().GetHeight()) / 2;
    }
}

// Each of the three may be null, as its loading or creation can fail; the overlay is also null
// until the first drawing.
TMiniMap::~TMiniMap() {
    if (mBackground) mBackground->ReleaseRef();
    if (mRoomOverlay) mRoomOverlay->ReleaseRef();
    if (mIcons) mIcons->ReleaseRef();
}

// A missing icon set or an unknown name yields the label NotFound with a default rectangle, which
// Select turns into a null texture.
TMiniMap::TPicture TMiniMap::LookUp(const char* name) const {
    TPicture picture;
    picture.mLabel = mIcons ? mIcons->GetLabelID(name) : TImageSet::NotFound;
    if (picture.mLabel != TImageSet::NotFound) {
        const TRectangle uv = mIcons->GetUVRect(picture.mLabel);
        picture.mUV = TUVRect{uv.XMin, uv.YMin, uv.XMax, uv.YMax};
    }
    return picture;
}

// The rectangle kept in mSelectedUV holds until the next Select, so one call serves a whole run of
// icons with the same picture.
void TMiniMap::Select(TSpriteFactory& factory, const TPicture& picture) {
    TTexture* texture = mIcons && picture.mLabel != TImageSet::NotFound ? mIcons->GetTexture(picture.mLabel) : nullptr;
    factory.GetCurrentSprite()->SetSpriteTexture(0, texture);
    mSelectedUV = picture.mUV;
}

// A quad centred at (x, y) of the size, in sprite units (pixels over the
// screen height); the factory takes fractions of the screen's width and
// height.
void TMiniMap::DrawQuad(TSpriteFactory& factory, const TVector2& centre, const TVector2& size, const TUVRect& uv,
                        float angle) const {
    const TVector2& screen = TScreen::m_vScreenSize;
    // Sprite units are fractions of the height, so only x needs converting: on a 1024 by 768
    // screen the factor is 0.75, and a width of 0.2 becomes 0.15 of the screen's width.
    const float toX = screen.x > 0.0f ? ScreenHeight() / screen.x : 1.0f;
    factory.DrawSprite2D_UVRot(TVector2(centre.x * toX, centre.y), TVector2(size.x * toX, size.y), uv, angle);
}

void TMiniMap::UpdateView() {
    TGameCamera* camera = Camera();
    // Without a camera the values of the last drawing stay in place.
    if (!camera) return;
    TVector3 from = camera->GetFrom();
    TVector3 low, high;
    camera->GetBounds(low, high);
    // Holds the centre at least one world unit inside the camera's bounds: with bounds from 0 to
    // 200, an x of -5 becomes 1 and 250 becomes 199. Only x and y are held; the zoom below takes
    // the height as it is.
    from.x = from.x <= low.x + 1.0f ? low.x + 1.0f : (from.x >= high.x - 1.0f ? high.x - 1.0f : from.x);
    from.y = from.y <= low.y + 1.0f ? low.y + 1.0f : (from.y >= high.y - 1.0f ? high.y - 1.0f : from.y);
    const float h = ScreenHeight();
    const TVector2 min = GetWorldClipRegion()->GetBL();
    const TVector2 size = GetWorldClipRegion()->GetSize();
    mPosition = TVector2(min.x / h, min.y / h);
    // "MinHeight" and "MaxHeight" of the "GameCamera" section; the
    // section's defaults when no configuration gives a range.
    TGameConfig* config = GetGameConfig();
    // An equal or reversed pair of heights counts as not configured, so the zoom is never worked
    // out over an empty range.
    const bool configured = config && config->GameCamera.MaxHeight > config->GameCamera.MinHeight;
    const TCameraConfig& limits = configured ? config->GameCamera : TGameCamera::DefaultSettings();
    const float zoom = GetMiniMapZoom(camera->GetFrom().z, limits.MinHeight, limits.MaxHeight);
    mHeading = camera->GetGoalHeading() + kPi / 2.0f;
    mView = TMiniMapView::Make(GetMiniMapTile(from.x), GetMiniMapTile(from.y), zoom, mHeading, size.x, size.y, h);
    // Half the control's pixels times the grid squares per pixel: 200 pixels at a zoom of 0.5
    // reach 50 tiles from the centre.
    const float right = mView.mCentreX + zoom * size.x * 0.5f, bottom = mView.mCentreY + zoom * size.y * 0.5f;
    // Converted to float so that the divisions keep their fractions: an offset of 156 and a right
    // edge at tile 100 give 256 / 512 = 0.5.
    const float w = float(mTextureWidth), th = float(mTextureHeight);
    // Mirrored in x, as the view is.
    mMapUV = TUVRect{(float(mOffsetX) + right) / w, (float(mOffsetY) + mView.mTop) / th,
                     (float(mOffsetX) + mView.mLeft) / w, (float(mOffsetY) + bottom) / th};
}

// Relies on UpdateView for the view and on Select for the picture. It changes the factory's
// diffuse colour and leaves it changed; Render puts the old one back at its end.
bool TMiniMap::DrawIconAtTile(TSpriteFactory& factory, int32_t tileX, int32_t tileY, uint32_t colour, float widthTiles,
                              float heightTiles, bool turnWithMap, bool keepAtEdge) {
    TVector2 at;
    if (!mView.PlaceAtTile(float(tileX), float(tileY), widthTiles, heightTiles, keepAtEdge, at)) return false;
    // Tiles in one sprite unit: 768 pixels at a zoom of 0.5 make 384, so an icon 8 tiles wide
    // becomes about 0.021 units, or 16 pixels.
    const float scale = mView.mScreenHeight * mView.mZoom;
    factory.SetQuadColours(colour, factory.GetSpecularColour());
    // PlaceAtTile answers relative to the control's corner, so the control's own position is added
    // here.
    DrawQuad(factory, TVector2(mPosition.x + at.x, mPosition.y + at.y),
             TVector2(widthTiles / scale, heightTiles / scale), mSelectedUV, turnWithMap ? mHeading : 0.0f);
    return true;
}

void TMiniMap::RebuildRoomOverlay() {
    // Made once, at the radar picture's size, so that the same texture rectangle fits both. If
    // this fails, the pointer stays null and Render tries again on its next call.
    if (!mRoomOverlay) mRoomOverlay = TTextureUtils::CreateBlank(mTextureWidth, mTextureHeight);
    if (!mRoomOverlay) return;
    // Wiping the whole picture first removes the tiles of rooms that have gone since the last
    // painting.
    TTextureUtils::Clear(mRoomOverlay, TPackColour(kOverlayClear));
    for (TEntRoom* room : GetAllRooms()) {
        const int type = room->GetRoomType();
        if (!IsOverlayRoomType(type)) continue;
        const uint32_t colour = type == 0 ? 0xFF222222u : 0xFF000000u;
        for (TGridTile* tile : room->GetTiles()) {
            int column = 0, row = 0;
            tile->GetCoords(column, row);
            TTextureUtils::DrawPixel(mRoomOverlay, mOffsetX + column, mOffsetY + row, TPackColour(colour));
        }
    }
    // Cleared only after the painting, so an early return for want of a texture leaves the mark
    // set.
    ClearMiniMapRoomsChanged();
}

// Later groups cover earlier ones, with the avatar on top. Agents, henchmen and the avatar share
// the one blip picture and differ by colour and size.
void TMiniMap::DrawEntities(TSpriteFactory& factory) {
    Select(factory, mPictures[kDepot]);
    TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
        int minColumn = 0, maxColumn = 0, minRow = 0, maxRow = 0;
        // Inside the lambda, return skips just this depot and the walk goes on.
        if (!depot->IsActive() || !depot->GetTileBounds(minColumn, maxColumn, minRow, maxRow)) return;
        // The middle tile, rounded down by the integer division: columns 10 to 13 give 11.
        DrawIconAtTile(factory, (minColumn + maxColumn) / 2, (minRow + maxRow) / 2, kDepotColour, 8.0f, 8.0f, true,
                       false);
    });
    Select(factory, mPictures[kTrap]);
    TEntTrap::GetTrapTable().ForEach([&](TEntTrap* trap) {
        const TVector3& at = trap->GetPosition();
        DrawIconAtTile(factory, GetMiniMapTile(at.x), GetMiniMapTile(at.y), kDepotColour, 4.0f, 4.0f, false, false);
    });
    Select(factory, mPictures[kBlip]);
    TEntAgent::GetInstances().ForEach([&](TEntAgent* agent) {
        if (!agent->IsActive() || !agent->IsInGame()) return;
        const TVector3& at = agent->GetPosition();
        DrawIconAtTile(factory, GetMiniMapTile(at.x), GetMiniMapTile(at.y),
                       agent->IsInAgentTypeGroup() ? kAgentColour : kVisitorColour, 4.0f, 4.0f, true, false);
    });
    for (TEntHenchman* henchman : GetAllHenchmen()) {
        if (!henchman->IsActive() || !henchman->IsInGame()) continue;
        const TVector3& at = henchman->GetPosition();
        DrawIconAtTile(factory, GetMiniMapTile(at.x), GetMiniMapTile(at.y), kOwnColour, 2.0f, 2.0f, true, false);
    }
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    // An entity ID of 0 means the player has no avatar, so no search is made; a search that finds
    // nothing draws nothing either.
    TEntity* avatar = player && player->GetDravexEntityID() ? FindEntity(player->GetDravexEntityID()) : nullptr;
    if (avatar) {
        const TVector3& at = avatar->GetPosition();
        DrawIconAtTile(factory, GetMiniMapTile(at.x), GetMiniMapTile(at.y), kOwnColour, 4.0f, 4.0f, true, false);
    }
}

void TMiniMap::DrawBlips(TSpriteFactory& factory) {
    for (const MiniMapBlip& blip : GetMiniMapBlips()) {
        // Both arrays indexed by kind have 22 entries, so a kind outside 0 to 21 is pulled to the
        // nearer end: 30 becomes 21.
        const int32_t kind = std::clamp(blip.mKind, 0, int32_t(kMiniMapBlipKindCount) - 1);
        Select(factory, mBlipPictures[kind]);
        DrawIconAtTile(factory, blip.mTileX, blip.mTileY, 0xFFFFFFFFu, 2.0f, 2.0f, false,
                       GetMiniMapBlipKind(kind).mKeepAtEdge);
    }
    // Ageing comes after the loop so that a blip with a life of 0 is still drawn once, and so that
    // no element is removed from the list while it is being walked.
    AgeMiniMapBlips(GetRealTimeTimer().GetFrameStepSeconds());
}

void TMiniMap::Render(const TLightingBase*) {
    TGuiController* controller = GetParentGC();
    TSpriteFactory* factory = controller ? controller->GetSpriteFactory() : nullptr;
    // A map without a layout has no extent and draws nothing.
    const TVector2 extent = GetWorldClipRegion()->GetSize();
    // Written as a negated "greater than" so that an extent that is not a number is turned away as
    // well.
    if (!factory || !Camera() || !(extent.x > 0.0f && extent.y > 0.0f)) return;
    UpdateView();
    const TVector2 size(mView.mWidth, mView.mHeight);
    const TVector2 centre(mPosition.x + size.x * 0.5f, mPosition.y + size.y * 0.5f);
    // The factory is shared with whatever draws next, so its quad colours are saved here and
    // restored at the end.
    const uint32_t diffuse = factory->GetDiffuseColour(), specular = factory->GetSpecularColour();
    factory->SetQuadColours(0xFFFFFFFFu, specular);
    factory->GetCurrentSprite()->SetSpriteTexture(0, mBackground);
    DrawQuad(*factory, centre, size, mMapUV, mHeading);
    // These two pictures lie upright over the turned map, so their angle is 0.
    for (int picture : {int(kFov), int(kScreen)}) {
        Select(*factory, mPictures[picture]);
        DrawQuad(*factory, centre, size, mSelectedUV, 0.0f);
    }
    if (AreMiniMapRoomsChanged() || !mRoomOverlay) RebuildRoomOverlay();
    factory->GetCurrentSprite()->SetSpriteTexture(0, mRoomOverlay);
    // Must use the same centre, size, rectangle and heading as the radar picture, or the rooms
    // would drift off the ground beneath them.
    DrawQuad(*factory, centre, size, mMapUV, mHeading);
    DrawEntities(*factory);
    DrawBlips(*factory);
    // Drawn last, over icons held at the rim. White is set again because the icons left their own
    // colours on the factory.
    Select(*factory, mPictures[kBorder]);
    factory->SetQuadColours(0xFFFFFFFFu, specular);
    DrawQuad(*factory, centre, size, mSelectedUV, 0.0f);
    factory->SetQuadColours(diffuse, specular);
}

// Takes the point in pixels, unlike mPosition. The two virtual mouse methods also call it, so a
// hidden map or one marked for deletion accepts no press or release.
TControl* TMiniMap::GetPointOver(TVector2& point) {
    if (IsMarkedForDeletion() || IsHidden() || !IsVisible()) return nullptr;
    return GetWorldClipRegion()->IntersectI(point) ? this : nullptr;
}

bool TMiniMap::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiMouseClickMessage::Type) {
        TMouseState* mouse = GetMouseState();
        if (GetEnabled() && mouse && mouse->LeftButtonClick()) {
            mouse->mVirtualMouseControl = this;
            mouse->mVirtualMouseButton = 0;
        }
        // The parent sees the click first and can end its handling by returning false. The test
        // against this keeps the map from calling itself without end.
        if (mParent && mParent != this && !mParent->EventHandler(message)) return false;
    }
    return TControl::EventHandler(message);
}

// Stores the point only for a press over the map. Any other press clears mPressed, so the
// following release does nothing.
void TMiniMap::VirtualMouseDown(int) {
    TMouseState* mouse = GetMouseState();
    TVector2 at = mouse ? mouse->GetPosition() : TVector2(0.0f, 0.0f);
    mPressed = mouse && GetPointOver(at) == this;
    if (mPressed) mPress = TVector2(at.x / ScreenHeight(), at.y / ScreenHeight());
}

void TMiniMap::VirtualMouseUp(int) {
    if (!mPressed) return;
    // Cleared before the other tests, so a release that is turned down cannot leave a press
    // waiting.
    mPressed = false;
    TMouseState* mouse = GetMouseState();
    TVector2 at = mouse ? mouse->GetPosition() : TVector2(0.0f, 0.0f);
    TGameCamera* camera = Camera();
    // The release must also be over the map, but the target below comes from the point of the
    // press.
    if (!mouse || !camera || GetPointOver(at) != this) return;
    const float dx = mPress.x - mPosition.x - mView.mWidth * 0.5f;
    const float dy = mPress.y - mPosition.y - mView.mHeight * 0.5f;
    // World units in one sprite unit; the 2 is there because a tile spans two world units. With
    // 768 pixels and a zoom of 0.5, g is 768, so a press 0.1 from the centre lies 76.8 units away.
    const float g = ScreenHeight() * mView.mZoom * 2.0f;
    const float u = g * dx, v = g * dy;
    const TVector3& from = camera->GetFrom();
    // Turns the offset by the view's angle. The x part is subtracted because the map is mirrored
    // in x; a press at the exact centre gives the camera's own x and y.
    const TVector3 target(from.x - (u * mView.mCos - v * mView.mSin), from.y + (v * mView.mCos + u * mView.mSin), 0.0f);
    // In other camera modes the click neither moves the camera nor posts the event.
    if (camera->GetMode() != TGameCamera::ModeFree) return;
    camera->FocusOnPoint(target);
    PostGameEvent(TGameEvent(TEventID("EVENT_CLICKED_ON_MINIMAP")));
}
