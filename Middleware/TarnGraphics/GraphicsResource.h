#pragma once
// Base of the renderer's resources (textures, image sets, fonts). The
// headless renderer builds them in memory; it reads and writes no file form,
// so every load and save reports failure.
#include "TarnBase/Resources/ResourceFactory.h"
#include "TarnBase/Resources/Resource.h"

class TGraphicsResource : public TResource {
public:
    TError LoadAscii(TFileObj*) override { return TError(kErrFail); }
    TError LoadBinary(TFileObj*) override { return TError(kErrFail); }
    TError SaveBinary(TFileObj*) override { return TError(kErrFail); }
    bool IsValidVersion(uint32_t, bool) override { return false; }
};

// The fixed answers of a renderer resource's factory.
template <class T, const char* Name>
struct TGraphicsResourceTraits {
    typedef T TResourceClass;
    static const char* TypeName() { return Name; }
    static constexpr int AsciiVersion = -1;
    static constexpr int BinaryVersion = -1;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = false;
    static constexpr bool Dependencies = false;
};
