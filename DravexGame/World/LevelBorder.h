#pragma once
// TLevelBorder: the four strips that close the level's 3D scene at its
// edges (south, east, north, west), each a model of description 21000 lit
// by the session's outdoor lighting and stretched along its side of the
// world's bounds. The world layout owns one while a level exists.
#include <cstdint>
#include <vector>

class TEntityElementClump;
class TRenderState;

class TLevelBorder {
public:
    static constexpr uint32_t kDescriptionID = 21000;

    TLevelBorder() = default;
    ~TLevelBorder();
    TLevelBorder(const TLevelBorder&) = delete;
    TLevelBorder& operator=(const TLevelBorder&) = delete;

    // Removes earlier strips, then makes the four from the world's bounds.
    void Build();
    // Takes the strips out of the scene and deletes them.
    void RemoveAll();
    const std::vector<TEntityElementClump*>& GetStrips() const { return mStrips; }
    static TRenderState* GetRenderState();

private:
    std::vector<TEntityElementClump*> mStrips; // owned
};
