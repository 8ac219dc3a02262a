#include "DravexGame/GUI/TagIcon.h"

#include <algorithm>

namespace {

std::vector<TTagIcon*>& Icons() {
    static std::vector<TTagIcon*> icons;
    return icons;
}

} // namespace

TTagIcon::TTagIcon(TEntity* entity, uint32_t textureID) : mEntity(entity), mTextureID(textureID) {
    Icons().push_back(this);
}

TTagIcon::~TTagIcon() { Icons().erase(std::remove(Icons().begin(), Icons().end(), this), Icons().end()); }

void TTagIcon::Release() {
    if (--mRefCount <= 0) delete this;
}

const std::vector<TTagIcon*>& TTagIcon::GetAll() { return Icons(); }
