/*
 * Measures the machine, tests the block conditions of the defaults text against the result and
 * gathers the lines of the blocks that hold. BuildHardwareDefaults joins the file's lines into one
 * text, GetHardwareFacts fills in the facts, and SelectHardwareDefaults walks the text and has
 * HardwareConditionHolds judge each "if" line it meets outside a block. A console command prints
 * the two identifiers that device conditions compare. Nothing is kept between calls, so the file
 * is read anew each time.
 */
#include "DravexGame/System/HardwareDefaults.h"

#include <sstream>
#include <strings.h>

#include "DravexGame/System/GameConfig.h"
#include "DravexGame/System/GameConsole.h"
#include "DravexGame/System/GameOptions.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/SystemInfo.h"

namespace {

typedef TString TText;

const char* const kBlanks = " \t\r\n";

// Splits off the first word; the rest starts after the blanks that follow it.
std::string FirstWord(const std::string& line, std::string& rest) {
    size_t start = line.find_first_not_of(kBlanks);
    if (start == std::string::npos) {
        rest.clear();
        return std::string();
    }
    size_t end = line.find_first_of(kBlanks, start);
    std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t next = end == std::string::npos ? std::string::npos : line.find_first_not_of(kBlanks, end);
    // "if  Device 12 100 1FF" gives the word "if" and the rest "Device 12 100 1FF"; blanks at the
    // end of the rest stay.
    rest = next == std::string::npos ? std::string() : line.substr(next);
    return word;
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

float Number(const std::string& text) {
    float value = 0.0f;
    int next = 0;
    TText(text.c_str()).ReadNextNumber(&value, &next, 0);
    return value;
}

} // namespace

THardwareFacts GetHardwareFacts(int) {
    THardwareFacts facts;
    // Without a configuration the processor speed and physical memory stay 0, which is below any
    // positive limit.
    if (TGameConfig* config = GetGameConfig()) {
        TSystemInfo& info = config->GetSystemInfo();
        facts.mProcessorMHz = info.GetProcessorClockMHz(false);
        facts.mPhysicalMemory = info.GetTotalPhysicalMemory();
    }
    // The renderer stand-in reports no video memory and no adapter
    // identifier: device and video-memory conditions then never hold.
    return facts;
}

bool HardwareConditionHolds(const std::string& condition, const THardwareFacts& facts) {
    std::string argument;
    std::string name = FirstWord(condition, argument);
    // Turns bytes into megabytes: 536870912 bytes give 512, so "SystemRAMLessThan 512" fails there
    // and "SystemRAMLessThan 513" holds.
    const double kMB = 1.0 / 1048576.0;
    if (Same(name, "Default")) return true;
    if (Same(name, "CPUSpeedLessThan")) return facts.mProcessorMHz < Number(argument);
    if (Same(name, "SystemRAMLessThan")) return double(facts.mPhysicalMemory) * kMB < Number(argument);
    if (Same(name, "VRAMLessThan")) return double(facts.mVideoMemory) * kMB < Number(argument);
    // Takes three hexadecimal numbers: the vendor, then the first and last device of a range, both
    // included. "Device 12 100 1FF" holds for vendor 12 with device 180, not with device 200. A
    // missing number makes the condition false.
    if (Same(name, "Device")) {
        uint32_t ids[3] = {0, 0, 0};
        TText text(argument.c_str());
        int next = 0;
        for (uint32_t& id : ids)
            if (!text.ReadNextHexNumber(&id, &next, next)) return false;
        return facts.mVendorID == ids[0] && facts.mDeviceID >= ids[1] && facts.mDeviceID <= ids[2];
    }
    // An unknown condition counts as false, so its block is left out.
    return false;
}

std::string SelectHardwareDefaults(const std::string& fileText, const THardwareFacts& facts) {
    std::istringstream in(fileText);
    std::string line, out;
    bool inBlock = false, holds = false;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(kBlanks);
        if (start == std::string::npos) continue;
        std::string text = line.substr(start);
        size_t end = text.find_last_not_of(kBlanks);
        std::string trimmed = text.substr(0, end + 1);
        std::string rest;
        if (!inBlock) {
            // Blocks do not nest: inside a block, a line that starts with "if" is treated as an
            // option line like the others.
            if (Same(FirstWord(text, rest), "if")) {
                inBlock = true;
                holds = HardwareConditionHolds(rest, facts);
            }
            continue;
        }
        if (Same(trimmed, "<END>")) {
            inBlock = false;
            continue;
        }
        // Without a closing "<END>" the block runs to the end of the text.
        if (holds) out += trimmed + "\n";
    }
    return out;
}

std::string BuildHardwareDefaults(int adapter) {
    TLibVector<char*> lines;
    if (!ReadTextLines("defaultconfig.ini", lines)) return std::string();
    std::string text;
    // The copies come without their line ends, so one is put back for getline to split on; each
    // copy is ours to free.
    for (char* line : lines) {
        text += line;
        text += "\n";
        GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(line));
    }
    return SelectHardwareDefaults(text, GetHardwareFacts(adapter));
}

namespace {

// The identifiers device conditions of "defaultconfig.ini" are written with.
void ShowDeviceInfo(const TCCmd::TText&) {
    const THardwareFacts facts = GetHardwareFacts(GetGameOptions().Adapter);
    // Printed in hexadecimal, the form in which a "Device" condition reads them.
    ConsoleMsg(TConsoleText().SPrintf("VendorID: %X    DeviceID: %X", facts.mVendorID, facts.mDeviceID));
}

TGameCommand ShowDeviceInfoCommand("ShowDeviceInfo",
                                   "Show the vendor and device IDs for the current D3D device. Syntax: ShowDeviceInfo",
                                   ShowDeviceInfo);

} // namespace
