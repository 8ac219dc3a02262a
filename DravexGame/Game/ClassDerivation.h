/*
 * Provides a macro that defines four members of a class: its header name, its derivation test and
 * text, and its lookup by class ID. Each answer starts at the class and climbs through the bases'
 * own versions of the same functions. The definitions are not inline, so the macro belongs in one
 * source file for each class.
 */
#pragma once
// Class-ID answers of a class with three bases that carry IDs: its
// derivation text is "[ first | second | third ] -> Class".
#include "TarnBase/General/Runtime/UID.h"

// GetAPI lets the base that knows the ID produce the pointer, because with several bases each
// subobject can lie at its own address. The bases are asked in order, so an ID that two of them
// share is answered by the earlier one. Base3 is asked without a test, so its answer also stands
// for an unknown ID.
#define IMPLEMENT_CLASS_DERIVATION_3(Class, Base1, Base2, Base3, Header)                                               \
    TString Class::GetClassHeaderFile() const { return Header; }                                                       \
    bool Class::IsClassDerivedFrom(uint32_t classID) {                                                                 \
        return classID == CLASS_ID || Base1::IsClassDerivedFrom(classID) || Base2::IsClassDerivedFrom(classID) ||      \
               Base3::IsClassDerivedFrom(classID);                                                                     \
    }                                                                                                                  \
    TString Class::GetClassDerivation() const {                                                                        \
        TString text;                                                                                                  \
        text.SPrintf("[ %s | %s | %s ] -> %s", Base1::GetClassDerivation().GetData(),                                  \
                     Base2::GetClassDerivation().GetData(), Base3::GetClassDerivation().GetData(), #Class);            \
        return text;                                                                                                   \
    }                                                                                                                  \
    void* Class::GetAPI(uint32_t classID) const {                                                                      \
        if (classID == CLASS_ID) return const_cast<Class*>(this);                                                      \
        if (Base1::IsClassDerivedFrom(classID)) return Base1::GetAPI(classID);                                         \
        if (Base2::IsClassDerivedFrom(classID)) return Base2::GetAPI(classID);                                         \
        return Base3::GetAPI(classID);                                                                                 \
    }
