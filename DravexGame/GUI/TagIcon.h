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
    // The animated icon: it steps through the textures at the rate (a
    // second), back and forth with pingPong; it starts on the first.
    TTagIcon(TEntity* entity, const std::vector<uint32_t>& textures, float rate, bool pingPong);
    TTagIcon(const TTagIcon&) = delete;
    TTagIcon& operator=(const TTagIcon&) = delete;

    void AddRef() { ++mRefCount; }
    void Release();
    void SetTexture(uint32_t textureID) { mTextureID = textureID; }
    // Takes the icon off the display.
    void Stop() { mStopped = true; }

    // One frame: the elapsed time grows and an animated icon shows the
    // picture of that time.
    void Update(float dt);

    uint32_t GetTexture() const { return mTextureID; }
    bool IsAnimated() const { return !mTextures.empty(); }
    float GetElapsed() const { return mElapsed; }
    TEntity* GetEntity() const { return mEntity; }
    bool IsShown() const { return !mStopped; }

private:
    ~TTagIcon();

    TEntity* mEntity;
    uint32_t mTextureID;
    std::vector<uint32_t> mTextures; // an animated icon's pictures, in order
    float mRate = 0.0f;
    bool mPingPong = false;
    float mElapsed = 0.0f;
    int mRefCount = 1;
    bool mStopped = false;
};
