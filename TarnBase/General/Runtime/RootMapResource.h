/*
 * Lets a root map be handled as a resource. The traits give the factory template its type name,
 * versions and flags, and GetFactory returns the one static factory shared by the class.
 * GetRootMap gives out the embedded map itself, so its pointer must not be kept beyond the
 * resource.
 */
#pragma once
// TRootMapResource: a resource that embeds one TRootMap, which lives as long
// as the resource.
#include <cstdint>

#include "TarnBase/General/Runtime/RootMap.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnBase/Resources/ResourceFactory.h"

// Declared ahead because the traits name it, while GetFactory needs the factory type complete to
// convert its address to the base pointer.
class TRootMapResource;

struct TRootMapResourceTraits {
    typedef TRootMapResource TResourceClass;
    static const char* TypeName() { return "TRootMapResource"; }
    static constexpr int AsciiVersion = 1;
    static constexpr int BinaryVersion = 1;
    static constexpr bool AsciiVersioned = true;
    static constexpr bool Compilable = true;
    static constexpr bool Dependencies = false;
};

class TRootMapResourceFactory : public TResourceFactoryOf<TRootMapResourceTraits> {};

class TRootMapResource : public TResource {
public:
    TRootMapResource() = default;
    TRootMapResource(const TRootMapResource&) = delete;
    TRootMapResource& operator=(const TRootMapResource&) = delete;
    ~TRootMapResource() override = default;

    TError LoadAscii(TFileObj* file) override;
    TError SaveAscii(TFileObj* file) override;
    TError LoadBinary(TFileObj* file) override;
    TError SaveBinary(TFileObj* file) override;
    bool IsValidVersion(uint32_t version, bool ascii) override { return true; }
    TResourceFactory* GetFactory() override { return &mFactory; }

    TRootMap* GetRootMap() { return &mMap; }

    static TRootMapResourceFactory mFactory;

private:
    TRootMap mMap;
};
