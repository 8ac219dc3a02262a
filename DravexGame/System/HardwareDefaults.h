#pragma once
// The hardware-dependent default options: the blocks of "defaultconfig.ini"
// whose condition holds on this machine ("if <condition>" up to "<END>"),
// copied in file order as option lines.
#include <cstdint>
#include <string>

struct THardwareFacts {
    float mProcessorMHz = 0.0f;
    uint64_t mPhysicalMemory = 0; // bytes
    uint64_t mVideoMemory = 0;    // bytes
    uint32_t mVendorID = 0;
    uint32_t mDeviceID = 0;
};

// The facts of this machine and the options' adapter.
THardwareFacts GetHardwareFacts(int adapter);
bool HardwareConditionHolds(const std::string& condition, const THardwareFacts& facts);
// The option lines the file's true blocks give.
std::string SelectHardwareDefaults(const std::string& fileText, const THardwareFacts& facts);
// The same from "defaultconfig.ini" through the resource manager; empty
// when the file is missing.
std::string BuildHardwareDefaults(int adapter);
