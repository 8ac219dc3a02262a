#pragma once
// TRuntimeClass: the static record of a persistent class (name, ID, parent
// record, creator), registered at static initialisation in one process-wide
// registry keyed by TResource::StrToID of the name, so lookups by name ignore
// case. The first record of an ID stays registered; a record removes only
// the entry that names itself.
//
// A persistent class declares its record in one line and defines it in one:
//   class TFoo : public TRootObject { DECLARE_RUNTIME_CLASS(TFoo) ... };
//   IMPLEMENT_RUNTIME_CLASS(TFoo, TRootObject)          // concrete
//   IMPLEMENT_ABSTRACT_RUNTIME_CLASS(TFoo, TRootObject) // no creator
#include <cstdint>

#include "TarnBase/General/Strings/StringInt.h"

class TRootObject;

typedef TRootObject* (*TRootObjectCreator)();

class TRuntimeClass {
public:
    TRuntimeClass(const char* name, TRuntimeClass* parent, TRootObjectCreator creator);
    // A copy is never registered.
    TRuntimeClass(const TRuntimeClass& other);
    TRuntimeClass& operator=(const TRuntimeClass& other);
    virtual ~TRuntimeClass();

    // Null for an abstract class (no creator).
    TRootObject* CreateObject() const;
    // The name, byte for byte.
    bool IsClass(const char* name) const;
    bool IsClass(const TRuntimeClass* other) const { return this == other; }
    // This record or one of its parents is other.
    bool IsSubclass(const TRuntimeClass* other) const;
    // The same walk, comparing IDs, so the name's case does not matter.
    bool IsSubclass(const char* name) const;

    static TRuntimeClass* GetRuntimeClass(uint32_t id);
    static TRuntimeClass* GetRuntimeClass(const TString& name);

    uint32_t mID;
    TString mName;
    TRuntimeClass* mParent;
    TRootObjectCreator mCreator;
};

// Registers a second name for an existing class (replacing whatever record
// that name's entry held); the entry goes again with this object.
class TRuntimeClassAlternative {
public:
    TRuntimeClassAlternative(TRuntimeClass* runtimeClass, const char* name);
    ~TRuntimeClassAlternative();
    TRuntimeClassAlternative(const TRuntimeClassAlternative&) = delete;
    TRuntimeClassAlternative& operator=(const TRuntimeClassAlternative&) = delete;

private:
    TRuntimeClass* mClass;
    uint32_t mID;
};

#define DECLARE_RUNTIME_CLASS(Name)                                                                                    \
public:                                                                                                                \
    static TRuntimeClass Class##Name;                                                                                  \
    static TRuntimeClass* GetRuntimeClassStatic() { return &Class##Name; }                                             \
    TRuntimeClass* GetRuntimeClass() const override { return &Class##Name; }                                           \
                                                                                                                       \
private:

#define IMPLEMENT_RUNTIME_CLASS(Name, Parent)                                                                          \
    TRuntimeClass Name::Class##Name(#Name, Parent::GetRuntimeClassStatic(), []() -> TRootObject* { return new Name; });

#define IMPLEMENT_ABSTRACT_RUNTIME_CLASS(Name, Parent)                                                                 \
    TRuntimeClass Name::Class##Name(#Name, Parent::GetRuntimeClassStatic(), nullptr);
