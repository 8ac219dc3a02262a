/*
 * Exercises run-time class identity: object numbering, lookup and creation of classes by name,
 * derivation queries, name holders and reference counting. The sample classes enter the class
 * registry through the IMPLEMENT macros at namespace scope, and the tests reach them through
 * TClassIDFactory. The registry and the object counter are shared by the whole program, so a test
 * that changes either must leave it as it was.
 */
#include "TarnBase/General/Runtime/UID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Win32/windows.h"
#include "TarnBase/General/Runtime/ParametersUID.h"
#include "TarnBase/General/Runtime/RefCount.h"

namespace {

// Registered as abstract, so CreateClass gives null for it, while its ID still serves as a step in
// TIDDog's derivation.
class TIDAnimal : public TUID {
    DECLARE_CLASS_ID(TIDAnimal)
};
class TIDDog : public TIDAnimal {
    DECLARE_CLASS_ID(TIDDog)
};
// Two bases with IDs: the second base's part sits at another address.
class TIDTracked : public TParametersUID {
    DECLARE_CLASS_ID(TIDTracked)
protected:
    void RegisterParameters() override {}
};
// Derives from TUID alone, which gives CreateClassAs a registered class that it must turn down
// when TParameters is asked for.
class TIDNotAParameterSet : public TUID {
    DECLARE_CLASS_ID(TIDNotAParameterSet)
};

} // namespace

IMPLEMENT_ABSTRACT_CLASS_ID(TIDAnimal)
IMPLEMENT_CLASS_DERIVATION_1(TIDAnimal, TUID, "TarnBase/Tests/ClassIDTests.cpp")
IMPLEMENT_CLASS_ID(TIDDog)
IMPLEMENT_CLASS_DERIVATION_1(TIDDog, TIDAnimal, "TarnBase/Tests/ClassIDTests.cpp")
IMPLEMENT_CLASS_ID(TIDTracked)
IMPLEMENT_CLASS_DERIVATION_1(TIDTracked, TParametersUID, "TarnBase/Tests/ClassIDTests.cpp")
IMPLEMENT_CLASS_ID(TIDNotAParameterSet)
IMPLEMENT_CLASS_DERIVATION(TIDNotAParameterSet, "TarnBase/Tests/ClassIDTests.cpp")

TEST(TUID, CounterStartsAtOneAndSkipsZeroWhenItWraps) {
    // The counter is static, so it is saved and put back. EXPECT checks do not leave the function,
    // so the last line runs even after a failed one.
    uint32_t saved = TUID::ms_uNextID;
    TUID::ms_uNextID = 0; // as when the library is loaded
    TUID first;
    EXPECT_EQ(1u, first.GetID());
    // The counter holds the next ID to give: this object gets 0xFFFFFFFF, the step after it
    // overflows to 0, and 0 is passed over for 1.
    TUID::ms_uNextID = 0xFFFFFFFFu;
    TUID last;
    TUID wrapped;
    EXPECT_EQ(0xFFFFFFFFu, last.GetID());
    EXPECT_EQ(1u, wrapped.GetID());
    // A copy carries its source's ID, so an ID alone does not tell an object from its copies.
    TUID copy(wrapped);
    EXPECT_EQ(1u, copy.GetID());
    TUID::ms_uNextID = saved;
}

TEST(TClassIDFactory, LookupsByIDAndName) {
    // 0 stands for "no such class", so no registered class may have it as its ID.
    EXPECT_EQ(0u, TClassIDFactory::GetClassID("NoSuchClass"));
    EXPECT_EQ(nullptr, TClassIDFactory::GetClassNameA(0));
    EXPECT_EQ(TIDDog::CLASS_ID, TClassIDFactory::GetClassID("TIDDog"));
    EXPECT_EQ(0u, TClassIDFactory::GetClassID("tiddog")); // names compare exactly
    EXPECT_STREQ("TIDDog", TClassIDFactory::GetClassName(TIDDog::CLASS_ID));
    EXPECT_NE(TIDDog::CLASS_ID, TIDAnimal::CLASS_ID);

    EXPECT_EQ(nullptr, TClassIDFactory::CreateClass("NoSuchClass"));
    EXPECT_EQ(nullptr, TClassIDFactory::CreateClass("TIDAnimal")); // abstract
    // The caller owns the new object. The cast is unchecked, so its type must match the class
    // named in the string.
    auto* dog = static_cast<TIDDog*>(TClassIDFactory::CreateClass("TIDDog"));
    ASSERT_NE(nullptr, dog);
    EXPECT_STREQ("TIDDog", dog->GetClassName());
    delete dog;
}

TEST(TClassIDFactory, DerivationQueries) {
    TIDDog dog;
    // Asking through the base reference shows that the answers come from the object's real class,
    // not from the type of the reference.
    TUID& asUID = dog;
    EXPECT_STREQ("TIDDog", asUID.GetClassName());
    EXPECT_STREQ("TUID->TIDAnimal->TIDDog", asUID.GetClassDerivation());
    EXPECT_TRUE(asUID.IsDerivedFrom(TIDAnimal::CLASS_ID));
    EXPECT_TRUE(asUID.IsDerivedFrom(TUID::CLASS_ID));
    EXPECT_FALSE(asUID.IsDerivedFrom(TFindID_API::CLASS_ID));
    EXPECT_EQ(&dog, asUID.GetAPI(TIDAnimal::CLASS_ID));
    EXPECT_EQ(nullptr, asUID.GetAPI(TParameters::CLASS_ID));

    TIDTracked tracked;
    EXPECT_STREQ("[ TParameters | TFindID_API ] -> TParametersUID->TIDTracked", tracked.GetClassDerivation());
    EXPECT_TRUE(tracked.IsDerivedFrom(TFindID_API::CLASS_ID));
    EXPECT_EQ(static_cast<TParameters*>(&tracked), tracked.GetAPI(TParameters::CLASS_ID));
    EXPECT_EQ(static_cast<TFindID_API*>(&tracked), tracked.GetAPI(TFindID_API::CLASS_ID));
    // GetAPI returns the address of the base that was asked for, so its result must be cast to
    // that base. Cast to TIDTracked, this pointer would be off by the distance between the two
    // parts.
    EXPECT_NE(static_cast<void*>(&tracked), tracked.GetAPI(TFindID_API::CLASS_ID));
    EXPECT_EQ(nullptr, tracked.GetAPI(TUID::CLASS_ID));
}

TEST(TClassIDFactory, ObjectsNamedByDataMustDeriveFromTheExpectedBase) {
    EXPECT_EQ(nullptr, TClassIDFactory::CreateClassAs("TIDNotAParameterSet", TParameters::CLASS_ID));
    EXPECT_EQ(nullptr, TClassIDFactory::CreateClassAs("TParameters", TParameters::CLASS_ID)); // abstract
    // The pointer already points at the TFindID_API part, hence the cast to just that type.
    // Deleting through it depends on a virtual destructor in that base.
    void* api = TClassIDFactory::CreateClassAs("TIDTracked", TFindID_API::CLASS_ID);
    ASSERT_NE(nullptr, api);
    auto* found = static_cast<TFindID_API*>(api);
    EXPECT_STREQ("TIDTracked", found->GetClassName());
    delete found;
}

TEST(TClassNameHolder, EntriesGoOnlyWithTheHolderThatMadeThem) {
    // The text is the same but the arrays are distinct, and EXPECT_EQ on char pointers compares
    // addresses, so the checks can tell whose entry is registered.
    static char first[] = "TIDHolderTest", second[] = "TIDHolderTest";
    const uint32_t id = 0x7EEE0001u;
    {
        TClassNameHolder a(first, id, nullptr);
        {
            TClassNameHolder b(second, id, nullptr); // replaces a's entry
            EXPECT_EQ(second, TClassIDFactory::GetClassNameA(id));
        }
        EXPECT_EQ(nullptr, TClassIDFactory::GetClassNameA(id)); // b removed its own entry
        TClassNameHolder c(second, id + 1, nullptr);
        { TClassNameHolder d(first, id, nullptr); }
        // d's destructor took its own entry, not c's of the same name.
        EXPECT_EQ(second, TClassIDFactory::GetClassNameA(id + 1));
    }
    // c and then a have been destroyed by now. a's entry was replaced long before, so its
    // destructor had nothing of its own left to remove.
    EXPECT_EQ(0u, TClassIDFactory::GetClassID("TIDHolderTest"));
}

TEST(TClassIDFactory, OutputListsEveryClass) {
    std::string text;
    // The hook refers to the local text, so it must be removed before this function ends.
    int hook = Win32AddDebugOutputHook([&](const char* line) { text += line; });
    TClassIDFactory::OutputRegisteredClasses();
    Win32RemoveDebugOutputHook(hook);
    char line[128];
    std::snprintf(line, sizeof line, "\t[%x] TIDAnimal [abstract]\n", TIDAnimal::CLASS_ID);
    EXPECT_NE(std::string::npos, text.find(line));
    // The space before the newline stays even when no [abstract] follows it.
    std::snprintf(line, sizeof line, "\t[%x] TIDDog \n", TIDDog::CLASS_ID);
    EXPECT_NE(std::string::npos, text.find(line));
    EXPECT_EQ(0u, text.find("\nTClassIDFactory : Registered Class IDs\n"));
}

namespace {
// Reports its destruction through an outside int, which can still be read once the object is gone
// and must outlive it.
struct TCounted : public TRefCount {
    explicit TCounted(int* deleted) : mDeleted(deleted) {}
    ~TCounted() override { ++*mDeleted; }
    int* mDeleted;
};
} // namespace

TEST(TRefCount, LastReleaseDeletes) {
    int deleted = 0;
    TCounted* object = new TCounted(&deleted);
    // The creator holds the first reference, so the count runs 1, 2, 1 and the second Release
    // takes it to 0.
    EXPECT_EQ(1, object->GetRefCount());
    object->AddRef();
    object->Release();
    EXPECT_EQ(1, object->GetRefCount());
    EXPECT_EQ(0, deleted);
    object->Release();
    EXPECT_EQ(1, deleted);
}
