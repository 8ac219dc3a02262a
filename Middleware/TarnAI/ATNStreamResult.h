#pragma once
// The result of a streaming operation that streams nothing of its own: it
// fails only when the file or filter underneath is bad.
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Runtime/IOAdapter.h"

inline TError ATNStreamResult(bool bad) { return bad ? TError(TError::Failure) : TError(kErrOk); }
inline TError ATNStreamResult(TFileObj& file) { return ATNStreamResult(file.IsBad() != 0); }
inline TError ATNStreamResult(TAsciiInFilter& in) { return ATNStreamResult(TIOAdapter(&in).IsBad()); }
inline TError ATNStreamResult(TAsciiOutFilter& out) { return ATNStreamResult(TIOAdapter(&out).IsBad()); }

// Defines the four streaming operations of a class that streams nothing.
#define IMPLEMENT_ATN_EMPTY_STREAMING(Name)                                                                            \
    TError Name::ReadBinary(TFileObj& file) { return ATNStreamResult(file); }                                          \
    TError Name::WriteBinary(TFileObj& file) { return ATNStreamResult(file); }                                         \
    TError Name::ReadAscii(TAsciiInFilter& in) { return ATNStreamResult(in); }                                         \
    TError Name::WriteAscii(TAsciiOutFilter& out) { return ATNStreamResult(out); }
