#pragma once
// Class IDs and unique IDs.
//
// Every class that takes part declares two statics: CLASS_ID, a 32-bit value
// made from the address of CLASS_ID itself (unique within one run, different
// between runs: saved data names classes by name, never by ID), and
// CLASS_NAME, a TClassNameHolder that registers name, ID and creator with
// TClassIDFactory during static initialisation. Objects answer the six
// class-ID queries of TClassIDObject; IsDerivedFrom and GetAPI take the place
// of casts that test a type.
//
// Declaring a class takes one line in its body and two in its source:
//   class TFoo : public TBar { DECLARE_CLASS_ID(TFoo) ... };
//   IMPLEMENT_CLASS_ID(TFoo)                                   // or IMPLEMENT_ABSTRACT_CLASS_ID
//   IMPLEMENT_CLASS_DERIVATION_1(TFoo, TBar, "TarnBase/.../Foo.h")
// (IMPLEMENT_CLASS_DERIVATION for a class whose bases carry no ID, which
// then derives from TClassIDObject; IMPLEMENT_CLASS_DERIVATION_2 for a class
// with two such bases.) CLASS_ID is set during static initialisation: read
// it from code that runs after that, not from another static's constructor.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TUID;

typedef void* (*TClassCreator)();
// Whether the class is, or derives from, the class with the given ID; answered
// without an instance.
typedef bool (*TClassDerivationTest)(uint32_t classID);
// The part of an object (made by the class's creator) that implements the
// class with the given ID, or null.
typedef void* (*TClassAPIQuery)(void* object, uint32_t classID);

struct TClassIDData {
    const char* mName = nullptr;      // not copied: the holder's text
    TClassCreator mCreator = nullptr; // null for an abstract class
    TClassDerivationTest mIsDerivedFrom = nullptr;
    TClassAPIQuery mGetAPI = nullptr;
};

class TClassIDFactory {
public:
    typedef TLibMap<uint32_t, TClassIDData> TClassList;

    // Sets the entry for id, replacing an existing one.
    static void RegisterClassID(uint32_t id, const TClassIDData& data);
    // Removes the first entry (ascending ID) whose name equals name exactly.
    static void UnregisterClassID(const char* name);
    // Removes the entry for id only while it still holds this name text.
    static void UnregisterClassID(uint32_t id, const char* name);
    static const char* GetClassNameA(uint32_t id);
    static const char* GetClassName(uint32_t id) { return GetClassNameA(id); }
    // The lowest ID registered under exactly this name; 0 when none.
    static uint32_t GetClassID(const char* name);
    // Null for an unknown ID or name and for an abstract class.
    static void* CreateClass(uint32_t id);
    static void* CreateClass(const char* name);
    // Creates an object by name only when its class is, or derives from, the
    // class baseID, and returns its baseID part; null otherwise (nothing is
    // created then). This is how objects named by data are made.
    static void* CreateClassAs(const char* name, uint32_t baseID);
    static const TClassList& GetClassList();
    // One line per class to the debugger output.
    static void OutputRegisteredClasses();

    // The ID of a class whose CLASS_ID lives at address: the address folded
    // to 32 bits, moved on past 0 and past IDs already handed out.
    static uint32_t MakeClassID(const void* address);

private:
    static TClassList& Singleton();
};

class TClassNameHolder {
public:
    TClassNameHolder(const char* name, uint32_t id, TClassCreator creator, TClassDerivationTest isDerivedFrom = nullptr,
                     TClassAPIQuery getAPI = nullptr);
    // Removes the class's entry, but only while that entry is still the one
    // this holder made: a later class registered under the same ID or name
    // keeps its entry.
    ~TClassNameHolder();
    TClassNameHolder(const TClassNameHolder&) = delete;
    TClassNameHolder& operator=(const TClassNameHolder&) = delete;

    operator const char*() const { return mName; }
    const char* GetName() const { return mName; }

private:
    const char* mName;
    uint32_t mID;
};

// The six class-ID queries every class with an ID answers.
class TClassIDObject : public TBaseAllocator {
public:
    virtual ~TClassIDObject() = default;
    virtual uint32_t GetClassID() const = 0;
    virtual const char* GetClassNameA() const = 0;
    virtual TString GetClassHeaderFile() const = 0;
    virtual bool IsDerivedFrom(uint32_t classID) const = 0;
    virtual TString GetClassDerivation() const = 0;
    virtual void* GetAPI(uint32_t classID) const = 0;

    const char* GetClassName() const { return GetClassNameA(); }
};

// --- Declaring and implementing class IDs ---

#define DECLARE_CLASS_ID(Class)                                                                                        \
public:                                                                                                                \
    static const uint32_t CLASS_ID;                                                                                    \
    static const TClassNameHolder CLASS_NAME;                                                                          \
    [[maybe_unused]] static void* CreateClassInstance();                                                               \
    static bool IsClassDerivedFrom(uint32_t classID);                                                                  \
    static void* GetClassAPI(void* object, uint32_t classID);                                                          \
    uint32_t GetClassID() const override { return CLASS_ID; }                                                          \
    const char* GetClassNameA() const override { return CLASS_NAME; }                                                  \
    const char* GetClassName() const { return GetClassNameA(); }                                                       \
    TString GetClassHeaderFile() const override;                                                                       \
    bool IsDerivedFrom(uint32_t classID) const override { return IsClassDerivedFrom(classID); }                        \
    TString GetClassDerivation() const override;                                                                       \
    void* GetAPI(uint32_t classID) const override;                                                                     \
                                                                                                                       \
private:

#define TARN_IMPLEMENT_CLASS_STATICS(Class, CreatorBody, Creator)                                                      \
    const uint32_t Class::CLASS_ID = TClassIDFactory::MakeClassID(&Class::CLASS_ID);                                   \
    void* Class::CreateClassInstance() { CreatorBody }                                                                 \
    void* Class::GetClassAPI(void* object, uint32_t classID) { return static_cast<Class*>(object)->GetAPI(classID); }  \
    const TClassNameHolder Class::CLASS_NAME(#Class, Class::CLASS_ID, Creator, &Class::IsClassDerivedFrom,             \
                                             &Class::GetClassAPI);

// A class that can be created by ID or name (default constructor, library heap).
#define IMPLEMENT_CLASS_ID(Class) TARN_IMPLEMENT_CLASS_STATICS(Class, return new Class;, &Class::CreateClassInstance)
// An interface or abstract base: registered without a creator, so creating
// it gives null and the class list marks it abstract.
#define IMPLEMENT_ABSTRACT_CLASS_ID(Class) TARN_IMPLEMENT_CLASS_STATICS(Class, return nullptr;, nullptr)

// A class whose bases carry no class ID.
#define IMPLEMENT_CLASS_DERIVATION(Class, Header)                                                                      \
    TString Class::GetClassHeaderFile() const { return Header; }                                                       \
    bool Class::IsClassDerivedFrom(uint32_t classID) { return classID == CLASS_ID; }                                   \
    TString Class::GetClassDerivation() const { return #Class; }                                                       \
    void* Class::GetAPI(uint32_t classID) const { return classID == CLASS_ID ? const_cast<Class*>(this) : nullptr; }

// A class with one base that carries an ID: "Base->...->Class".
#define IMPLEMENT_CLASS_DERIVATION_1(Class, Base, Header)                                                              \
    TString Class::GetClassHeaderFile() const { return Header; }                                                       \
    bool Class::IsClassDerivedFrom(uint32_t classID) {                                                                 \
        return classID == CLASS_ID || Base::IsClassDerivedFrom(classID);                                               \
    }                                                                                                                  \
    TString Class::GetClassDerivation() const { return Base::GetClassDerivation().Plus("->").Plus(#Class); }           \
    void* Class::GetAPI(uint32_t classID) const {                                                                      \
        if (classID == CLASS_ID) return const_cast<Class*>(this);                                                      \
        return Base::GetAPI(classID);                                                                                  \
    }

// A class with two bases that carry IDs: "[ first | second ] -> Class".
#define IMPLEMENT_CLASS_DERIVATION_2(Class, Base1, Base2, Header)                                                      \
    TString Class::GetClassHeaderFile() const { return Header; }                                                       \
    bool Class::IsClassDerivedFrom(uint32_t classID) {                                                                 \
        return classID == CLASS_ID || Base1::IsClassDerivedFrom(classID) || Base2::IsClassDerivedFrom(classID);        \
    }                                                                                                                  \
    TString Class::GetClassDerivation() const {                                                                        \
        TString text;                                                                                                  \
        text.SPrintf("[ %s | %s ] -> %s", Base1::GetClassDerivation().GetData(),                                       \
                     Base2::GetClassDerivation().GetData(), #Class);                                                   \
        return text;                                                                                                   \
    }                                                                                                                  \
    void* Class::GetAPI(uint32_t classID) const {                                                                      \
        if (classID == CLASS_ID) return const_cast<Class*>(this);                                                      \
        if (Base1::IsClassDerivedFrom(classID)) return Base1::GetAPI(classID);                                         \
        return Base2::GetAPI(classID);                                                                                 \
    }

// An object with an identity: a 32-bit ID from one process-wide counter that
// starts at 1 and never gives 0. Copies keep the ID they were copied from.
class TUID : public TClassIDObject {
    DECLARE_CLASS_ID(TUID)

public:
    TUID();
    TUID(const TUID&) = default;
    TUID& operator=(const TUID&) = default;
    ~TUID() override = default;

    uint32_t GetID() const { return mUniqueID; }

    // The next ID to give; 0 when the library is loaded. The task framework
    // saves and restores it.
    static uint32_t ms_uNextID;

protected:
    uint32_t mUniqueID;
};

// Objects that can find one of their members by class ID and unique ID.
class TFindID_API : public TClassIDObject {
    DECLARE_CLASS_ID(TFindID_API)

public:
    TFindID_API() = default;
    TFindID_API(const TFindID_API&) = default;
    TFindID_API& operator=(const TFindID_API&) = default;
    ~TFindID_API() override = default;

    virtual TUID* FindID(uint32_t classID, uint32_t uniqueID) = 0;
};
