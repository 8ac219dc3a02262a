#pragma once
// TSecurityIcon: the small picture of a security network's number floating
// above a networked object. While a networked object is selected every
// networked object shows one (the shown icons); an object in network 0 also
// keeps a pulsing one of its own. Clicking the icon of a camera or tannoy
// opens the security-ID dialog.
//
// An icon carries a reference count; its holder (the shown-icons list or
// its object's own slot) owns the first reference. An icon whose object
// leaves the game lets go of itself: it is first taken off the list or the
// slot that holds it, so that it is released exactly once.
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "Middleware/TarnGraphics/WorldSprite.h"
#include "TarnBase/Maths/Rectangle.h"

#include <cstdint>
#include <string>
#include <vector>

class TEntObject;
class TImageSet;

class TSecurityIcon : public TSprite {
public:
    // Starts with one reference, held by the creator.
    explicit TSecurityIcon(TEntObject* object);
    TSecurityIcon(const TSecurityIcon&) = delete;
    TSecurityIcon& operator=(const TSecurityIcon&) = delete;

    void AddRef() { ++mRefCount; }
    void Release();
    int32_t GetRefCount() const { return mRefCount; }

    // The frame's work, run as the effects' 2D world renders the icon: lets
    // go of itself when the object is no longer active, else posts the
    // network's minimap blip, follows the object's network and position
    // and pulses while in network 0.
    void Update();
    void Render() override;

    // Opens the security-ID dialog for a camera or tannoy; nothing for any
    // other object.
    void OnClick();
    // Whether its click opens the security-ID dialog: the icon of a camera
    // or tannoy.
    bool OpensSecurityID() const;
    // Whether the device point (fractions of the screen) lies strictly
    // inside the icon's screen rectangle; never while it has none.
    bool HitTest(const TVector2& point) const;

    TEntObject* GetObject() const { return mObject; }
    int32_t GetNetwork() const { return mNetwork; }
    // The picture's label ("" when the image set has none of it).
    const std::string& GetLabel() const { return mLabel; }
    uint8_t GetAlpha() const { return uint8_t(GetColour(0) >> 24); }
    bool HasScreenRect() const { return mScreenRectValid; }
    const TRectangle& GetScreenRect() const { return mScreenRect; }
    const TSpriteUVRect& GetUV() const { return mUV; }
    // Test seam: the screen rectangle the renderer would report.
    void SetScreenRect(const TRectangle& rect, bool valid) {
        mScreenRect = rect;
        mScreenRectValid = valid;
    }

    // The icon label of network n ("Indicator_SecurityLink_X" for 0).
    static std::string GetLabelOfNetwork(int32_t network);
    // The alpha of an icon of the network at game time t (microseconds).
    static uint8_t GetPulseAlpha(int32_t network, int64_t microSeconds);
    // Every live icon, in creation order (holds no reference).
    static const std::vector<TSecurityIcon*>& GetRegister();

private:
    ~TSecurityIcon() override;
    void ChoosePicture();
    void Place();
    void FindScreenRect();

    TEntObject* mObject; // counted
    int32_t mNetwork = -1;
    int32_t mRefCount = 1;
    std::string mLabel;
    TSpriteUVRect mUV;
    TRectangle mScreenRect;
    bool mScreenRectValid = false;
};

// Creates an icon for every object that has a security network, appending
// each to the shown-icons list.
void ShowSecurityIcons();
// Releases every shown icon and empties the list.
void HideSecurityIcons();
const std::vector<TSecurityIcon*>& GetShownSecurityIcons();
// The first icon of the register under the device point, or null.
TSecurityIcon* FindSecurityIconAt(const TVector2& point);

// The object's own icon while it is in network 0: made when it joins
// network 0, released when it leaves it. Called as its network changes.
void UpdateOwnSecurityIcon(TEntObject* object, int32_t oldNetwork, int32_t newNetwork);
// Lets go of every shown and own icon (the level's end: the icons hold
// their objects).
void DropSecurityIcons();
