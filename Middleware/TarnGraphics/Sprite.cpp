/*
 * Manages the texture reference behind a sprite stage. Source 0 owns one reference; source 1 only
 * points to a bank entry and asks it for the texture at each call. Release reads the old source to
 * decide what to give back, so it must run before the source changes.
 */
#include "Middleware/TarnGraphics/Sprite.h"

#include "Middleware/TarnGraphics/Texture.h"

TSpriteTextureStage::TSpriteTextureStage(const TSpriteTextureStage& other) : mSource(other.mSource) {
    if (mSource == 0) {
        mTexture = other.mTexture;
        if (mTexture) mTexture->AcquireRef();
    } else {
        mBankEntry = other.mBankEntry;
    }
}

TSpriteTextureStage& TSpriteTextureStage::operator=(const TSpriteTextureStage& other) {
    if (this == &other) return *this;
    TSpriteTextureStage copy(other);
    Release();
    mSource = copy.mSource;
    mTexture = copy.mTexture;
    mBankEntry = copy.mBankEntry;
    copy.mTexture = nullptr; // the reference moves into this stage
    return *this;
}

TSpriteTextureStage::~TSpriteTextureStage() { Release(); }

void TSpriteTextureStage::Release() {
    if (mSource == 0 && mTexture) mTexture->ReleaseRef();
    mTexture = nullptr;
}

void TSpriteTextureStage::SetTexture(TTexture* texture) {
    // Acquired before the release, so setting the texture already held cannot drop its last
    // reference in between.
    if (texture) texture->AcquireRef();
    Release();
    mTexture = texture;
    mBankEntry = nullptr;
    mSource = 0;
}

void TSpriteTextureStage::SetBankEntry(TTextureCacheNode* entry) {
    Release();
    mBankEntry = entry;
    mSource = 1;
}

TTexture* TSpriteTextureStage::GetTexture() const {
    if (mSource == 1) return mBankEntry ? mBankEntry->GetTexture() : nullptr;
    return mTexture;
}
