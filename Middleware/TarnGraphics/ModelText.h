#pragma once
// A model file's text taken apart once. Every ground tile of an island
// reads the same few model files; the lines are split and their numbers
// read once per text, and each clump then only applies them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TModelLine {
    enum TKind : uint8_t {
        Radius,
        Bounds,
        Mesh,
        Flags,
        Texture,
        Vertex,
        Dummy,
        DummyData,
        Animation,
        AnimEvent,
        Bone,
        Skinned,
        SwitchDistance
    };
    TKind mKind;
    int mCount = 0;        // the numbers read into mValues
    float mValues[6] = {}; // radius, bounds, vertex (and normal), dummy place and normal, or distance
    uint32_t mFlags = 0;   // a mesh's geometry flags
    std::string mText;     // mesh, texture, dummy or bone name; animation and event lines
    std::string mData;     // a dummy's extended data
};

// The lines of a model text that mean something to a clump, in order (a
// line the reader ignores is left out). The same text gives the same list,
// shared.
std::shared_ptr<const std::vector<TModelLine>> ParseModelText(const std::string& text);
