// The control base's placement and sizing against another control, and its
// interface sounds.
#include "TarnGUI/Framework/Control.h"

#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SoundWorlds.h"
#include "TarnGUI/Framework/UISoundPlayer.h"

// Other's translation is the starting point, so both controls should share a parent. With other at
// (10, 20) and 30 high, PlaceBelow and an offset of (0, 5) give (10, 55) before the two position
// adjustments, which are zero unless a derived control overrides them.
void TControl::SetRelativePosition(TControl* other, TVector2& offset, int flags) {
    if (!other) return;
    TVector2 position = other->GetControlTrans2D();
    // PlaceBelow wins over PlaceAbove, and below PlaceRight over PlaceLeft.
    if (flags & PlaceBelow)
        position.y += other->GetSize().y;
    else if (flags & PlaceAbove)
        position.y -= GetSize().y;
    if (flags & PlaceRight)
        position.x += other->GetSize().x;
    else if (flags & PlaceLeft)
        position.x -= GetSize().x;
    position.Add(offset);
    position.Add(GetPositionAdjust(flags, false));
    position.Add(other->GetPositionAdjust(flags, true));
    mControlTrans.x = position.x;
    mControlTrans.y = position.y;
    UpdateControlTrans(true);
}

void TControl::ResizeRelative(TControl* other, TVector2& extra, int flags) {
    if (!other) return;
    TVector2 size;
    // Measures from this control's origin to other's: a contained control's translation is taken
    // as that distance, a container lies at minus this control's translation, and otherwise both
    // are treated as siblings.
    if (Contains(other)) {
        size = other->GetControlTrans2D();
    } else if (other->Contains(this)) {
        size = TVector2(-mControlTrans.x, -mControlTrans.y);
    } else {
        size = other->GetControlTrans2D();
        size.Sub(GetControlTrans2D());
    }
    const bool keepWidth = (flags & KeepWidth) != 0;
    // KeepWidth wins when both Keep flags are set; the height is then computed.
    const bool keepHeight = !keepWidth && (flags & KeepHeight) != 0;
    if (keepWidth)
        size.x = GetSize().x;
    else if (keepHeight)
        size.y = GetSize().y;
    // Adding other's extent reaches its far edge: for siblings at x 10 and 200 with other 50 wide,
    // PlaceRight gives 190 + 50 = 240.
    if (!keepHeight && (flags & PlaceBelow)) size.y += other->GetSize().y;
    if (!keepWidth && (flags & PlaceRight)) size.x += other->GetSize().x;
    size.Add(other->GetResizeAdjust(flags));
    if (!keepWidth) size.x += extra.x;
    if (!keepHeight) size.y += extra.y;
    SetSize(size);
}

bool TControl::HasEditableSfx() const {
    const TElementType type = const_cast<TControl*>(this)->GetElementType();
    return type == eDialog || type == eSimpleButton;
}

TSfxProperties* TControl::MakeSoundID(const char* soundName, const char* event) const {
    if (!soundName || !*soundName) return nullptr;
    TUISoundPlayer* player = TUISoundPlayer::Get();
    if (!player) return nullptr;
    TText id;
    // "button" and "press" give "button-press"; a null event leaves the name ending in the hyphen.
    id.SPrintf("%s-%s", soundName, event ? event : "");
    return player->GetBestProperties(TResource::StrToID(id));
}

uint32_t TControl::PlayUISound(TSfxProperties* properties) {
    TUISoundPlayer* player = TUISoundPlayer::Get();
    if (!properties || !player) return 0;
    // A null world: the sound plays outside any 3D world.
    TSoundWorlds& worlds = player->GetSoundWorlds();
    worlds.Push(nullptr);
    const uint32_t tag = player->Play(properties);
    // Balances the Push above, so that later sounds find the earlier world current again.
    worlds.Pop();
    return tag;
}
