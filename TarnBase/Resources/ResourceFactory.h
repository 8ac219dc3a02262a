#pragma once
// TResourceFactory: one static object per resource class (its member
// mFactory). It makes and destroys the objects of its class with the library
// heap and answers what the banks ask about the class's file forms.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"

class TResource;
#include "TarnBase/General/Strings/StringFwd.h"

class TResourceFactory : public TBaseAllocator {
public:
    TResourceFactory() = default;
    TResourceFactory(const TResourceFactory&) = default;
    TResourceFactory& operator=(const TResourceFactory&) = default;

    // Virtual operations, in slot order.
    virtual TResource* Create() = 0;
    virtual void Destroy(TResource* resource) = 0;
    virtual uint32_t GetTypeID() = 0;
    virtual TString GetTypeName() = 0;
    // The current version of the ascii (true) or binary (false) form; -1 when
    // the class has no such form.
    virtual int GetVersion(bool ascii) = 0;
    virtual bool IsAsciiVersioned() = 0;
    virtual bool HasAsciiForm() = 0;
    virtual bool IsCompilable() = 0;
    virtual bool HasDependencies() = 0;

protected:
    ~TResourceFactory() = default;
};

// The common body of the per-class factories (TIniFileFactory and the rest):
// TTraits names the class and gives its fixed answers.
//   typedef ... TResourceClass;  static const char* TypeName();
//   static constexpr int AsciiVersion, BinaryVersion;
//   static constexpr bool AsciiVersioned, Compilable, Dependencies;
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Resources/Resource.h"

template <class TTraits>
class TResourceFactoryOf : public TResourceFactory {
public:
    TResource* Create() override { return new typename TTraits::TResourceClass; }
    void Destroy(TResource* resource) override { delete resource; }
    uint32_t GetTypeID() override {
        static const uint32_t id = TResource::StrToID(TTraits::TypeName());
        return id;
    }
    TString GetTypeName() override {
        static const TString name(TTraits::TypeName());
        return name;
    }
    int GetVersion(bool ascii) override { return ascii ? TTraits::AsciiVersion : TTraits::BinaryVersion; }
    bool IsAsciiVersioned() override { return TTraits::AsciiVersioned; }
    bool HasAsciiForm() override {
        static const bool has = !(IsAsciiVersioned() && GetVersion(true) == -1);
        return has;
    }
    bool IsCompilable() override { return TTraits::Compilable; }
    bool HasDependencies() override { return TTraits::Dependencies; }
};
