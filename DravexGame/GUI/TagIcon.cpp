#include "DravexGame/GUI/TagIcon.h"

#include "DravexGame/WorldMap/TagManager.h"

TTagIcon::TTagIcon(TEntity* entity, uint32_t textureID) : mEntity(entity), mTextureID(textureID) {
    TEntTagManager::AddTag(this);
}

TTagIcon::~TTagIcon() { TEntTagManager::RemoveTag(this); }

void TTagIcon::Release() {
    if (--mRefCount <= 0) delete this;
}
