/*
 * Holds image records addressed by index, finds them by hashed name, and looks up their textures
 * in the texture bank by ID on each request. Indices come from AddImage or GetLabelID, and a bad
 * one yields an empty record or a null texture.
 */
#include "Middleware/TarnGraphics/ImageSet.h"

#include "Middleware/TarnGraphics/Texture.h"

#include "Middleware/TarnGraphics/TextResource.h"

namespace {
constexpr char ImageSetName[] = "TImageSet";
class TImageSetFactory : public TResourceFactoryOf<TTextGraphicsResourceTraits<TImageSet, ImageSetName>> {};
TImageSetFactory ImageSetFactory;
// A lasting object, because GetImageRecord returns a reference even for an index out of range.
const TImageRecord EmptyRecord;
} // namespace

TResourceFactory* TImageSet::mFactory = &ImageSetFactory;

const TImageRecord& TImageSet::GetImageRecord(int index) const {
    if (index < 0 || index >= GetNumImages()) return EmptyRecord;
    return mRecords[static_cast<size_t>(index)];
}

TTexture* TImageSet::GetTexture(int index) const {
    if (index < 0 || index >= GetNumImages()) return nullptr;
    TTextureCacheNode* node = TTexBank::GetTex(mRecords[static_cast<size_t>(index)].mTextureID);
    // The bank may have no node for the ID, which gives null just as a bad index does.
    return node ? node->GetTexture() : nullptr;
}

int TImageSet::GetLabelID(const char* name) const { return name ? GetLabelID(TResource::StrToID(name)) : NotFound; }

int TImageSet::GetLabelID(uint32_t nameID) const {
    // A linear search in order of adding, so of two images with the same name the first is found.
    for (size_t i = 0; i < mRecords.size(); ++i)
        if (mRecords[i].mNameID == nameID) return static_cast<int>(i);
    return NotFound;
}

int TImageSet::AddImage(const char* name, const TRectangle& uvRect, uint32_t textureID, int32_t width, int32_t height) {
    // A null name is stored as the ID of the empty string.
    mRecords.push_back({TResource::StrToID(name ? name : ""), uvRect, textureID, width, height});
    return GetNumImages() - 1;
}
