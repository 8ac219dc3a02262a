#pragma once
// TImageSet: named pictures cut out of textures: for each, the UV rectangle
// on its texture, the texture's bank ID and the picture's size in pixels.
#include "Middleware/TarnGraphics/GraphicsResource.h"
#include "TarnBase/Maths/Rectangle.h"

#include <cstdint>
#include <vector>

struct TImageRecord {
    uint32_t mNameID = 0; // TResource::StrToID of the picture's name
    TRectangle mUVRect = TRectangle::Null;
    uint32_t mTextureID = 0; // the texture's ID in the texture bank
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

class TTexture;

class TImageSet : public TGraphicsResource {
public:
    static TResourceFactory* mFactory;
    // GetLabelID's answer for a name the set does not hold.
    static constexpr int NotFound = -1;

    TResourceFactory* GetFactory() override { return mFactory; }
    // The text form (ImageSetText.cpp): one picture a line,
    // "<name> <texture name> <u0> <v0> <u1> <v1> <width> <height>"; the
    // texture's bank ID is TResource::StrToID of its name.
    TError LoadAscii(TFileObj* file) override;
    bool IsValidVersion(uint32_t, bool ascii) override { return ascii; }

    int GetNumImages() const { return static_cast<int>(mRecords.size()); }
    // The record at that index; an empty record for an index out of range.
    const TImageRecord& GetImageRecord(int index) const;
    // The index of the picture of that name (case ignored), or NotFound.
    int GetLabelID(const char* name) const;
    int GetLabelID(uint32_t nameID) const;

    // The picture's texture coordinates; Null for an index out of range.
    TRectangle GetUVRect(int index) const { return GetImageRecord(index).mUVRect; }
    // The picture's texture from the texture bank; null when the bank has
    // none of its ID.
    TTexture* GetTexture(int index) const;

    // Builds the set in code; returns the new picture's index.
    int AddImage(const char* name, const TRectangle& uvRect, uint32_t textureID, int32_t width, int32_t height);

private:
    std::vector<TImageRecord> mRecords;
};
