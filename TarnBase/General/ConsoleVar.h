#pragma once
// TCVar<T>: a console variable holding one value of type T (int, float, char,
// bool or TPackColour). Its owner reads and writes the value directly; the
// console reads and sets it as text through GetCVar and SetCVar, which answer
// a text they cannot use with a one-line message and keep the old value.
#include "TarnBase/General/Console.h"
#include "TarnBase/Maths/ColourPack.h"

template <class T>
class TCVar;

void SetCVar(TCVar<int>& variable, const TCCmd::TText& text);
void SetCVar(TCVar<float>& variable, const TCCmd::TText& text);
void SetCVar(TCVar<char>& variable, const TCCmd::TText& text);
void SetCVar(TCVar<bool>& variable, const TCCmd::TText& text);
void SetCVar(TCVar<TPackColour>& variable, const TCCmd::TText& text);
TCCmd::TText GetCVar(const TCVar<int>& variable);
TCCmd::TText GetCVar(const TCVar<float>& variable);
TCCmd::TText GetCVar(const TCVar<char>& variable);
TCCmd::TText GetCVar(const TCVar<bool>& variable);
TCCmd::TText GetCVar(const TCVar<TPackColour>& variable);

template <class T>
class TCVar : public TCVarBase {
public:
    TCVar(const char* name, const char* help, const T& initial) : TCVarBase(name, help), mValue(initial) {}

    TText GetValue() const override { return GetCVar(*this); }
    void SetValue(const TText& text) override { SetCVar(*this, text); }

    T& Value() { return mValue; }
    const T& Value() const { return mValue; }
    operator const T&() const { return mValue; }
    TCVar& operator=(const T& value) {
        mValue = value;
        return *this;
    }

private:
    T mValue;
};
