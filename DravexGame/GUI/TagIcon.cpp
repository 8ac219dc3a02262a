#include "DravexGame/GUI/TagIcon.h"

#include "DravexGame/WorldMap/TagManager.h"

#include <cmath>

TTagIcon::TTagIcon(TEntity* entity, uint32_t textureID) : mEntity(entity), mTextureID(textureID) {
    TEntTagManager::AddTag(this);
}

TTagIcon::TTagIcon(TEntity* entity, const std::vector<uint32_t>& textures, float rate, bool pingPong)
    : mEntity(entity), mTextureID(textures.empty() ? 0 : textures.front()), mTextures(textures), mRate(rate),
      mPingPong(pingPong) {
    TEntTagManager::AddTag(this);
}

void TTagIcon::Update(float dt) {
    mElapsed += dt;
    if (mTextures.empty()) return;
    const int64_t count = int64_t(mTextures.size());
    int64_t frame = int64_t(std::floor(mElapsed * mRate));
    if (frame < 0) frame = 0;
    if (!mPingPong) {
        frame %= count;
    } else {
        // Up to the last picture and back down again.
        frame %= 2 * count - 1;
        if (frame >= count) frame = 2 * (count - 1) - frame;
    }
    SetTexture(mTextures[size_t(frame)]);
}

TTagIcon::~TTagIcon() { TEntTagManager::RemoveTag(this); }

void TTagIcon::Release() {
    if (--mRefCount <= 0) delete this;
}
