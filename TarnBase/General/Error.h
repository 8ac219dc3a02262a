#pragma once
// TError: the 32-bit result code that operations return by value.
// Bit 0x10000 marks a failure; any other non-zero code is a qualified success.
#include <cstdint>

class TError {
public:
    enum TErrorBit : int32_t {
        Failure = 0x10000,
    };

    // A default-built TError is assigned before it is read.
    TError() = default;
    TError(long code) : mCode(static_cast<int32_t>(code)) {}

    int GetCode() const { return mCode; }
    int32_t Unsuccessful() const { return mCode; }
    explicit operator bool() const { return (mCode & Failure) == 0; }
    int32_t CheckError(TErrorBit bit) const { return mCode & bit; }

private:
    int32_t mCode;
};

// Codes the system gives a meaning of their own.
inline constexpr int32_t kErrOk = 0;
inline constexpr int32_t kErrFail = 0x10000;
inline constexpr int32_t kErrFileOpen = 0x10010;
inline constexpr int32_t kErrFileSeek = 0x10020;
inline constexpr int32_t kErrThreadResume = 0x30000;
inline constexpr int32_t kErrRegisterClass = 0x30001;
inline constexpr int32_t kErrCreateWindow = 0x30002;
