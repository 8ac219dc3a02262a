#pragma once
// Justification codes shared by every captioned control: how a line sits
// across its bounds and how the block of lines sits down them.
#include <cstdint>

enum THorizJustification : int32_t {
    HJ_Left = 0,
    HJ_Centre = 1,
    HJ_Right = 2,
    HJ_Full = 3,    // left-aligned, spacing stretched to fill the line
    HJ_Clamped = 4, // the owner's width follows the text; laid out from the left
};

enum TVertJustification : int32_t {
    VJ_Top = 0,
    VJ_CentreLow = 1, // centred, then 0.3 font heights lower
    VJ_Centre = 2,
    VJ_Bottom = 3,
    VJ_Clamped = 4, // the owner's height follows the text; laid out from the top
};
