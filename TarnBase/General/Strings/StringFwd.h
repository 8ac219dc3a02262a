#pragma once
// The text type's names without its definition, for headers that only pass
// strings by reference or pointer. TString is the heap string, the one
// nearly all code uses; StringInt.h defines the template.
template <class S>
class TStringInt;
class TDynamicStringAllocationStrategy;

typedef TStringInt<TDynamicStringAllocationStrategy> TString;
