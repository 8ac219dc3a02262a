#pragma once
// The tag model shown above a tagged entity. Headless there is no model to
// draw: an icon remembers its entity and texture, and whether it was
// stopped, so that tests and the debug overlay can see what is shown. The
// tag manager keeps the list of live icons.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <vector>

class TEntity;

class TTagIcon : public TBaseAllocator {
public:
    // Starts shown, with one reference held by the creator.
    TTagIcon(TEntity* entity, uint32_t textureID);
    TTagIcon(const TTagIcon&) = delete;
    TTagIcon& operator=(const TTagIcon&) = delete;

    void AddRef() { ++mRefCount; }
    void Release();
    void SetTexture(uint32_t textureID) { mTextureID = textureID; }
    // Takes the icon off the display.
    void Stop() { mStopped = true; }

    uint32_t GetTexture() const { return mTextureID; }
    TEntity* GetEntity() const { return mEntity; }
    bool IsShown() const { return !mStopped; }

private:
    ~TTagIcon();

    TEntity* mEntity;
    uint32_t mTextureID;
    int mRefCount = 1;
    bool mStopped = false;
};
