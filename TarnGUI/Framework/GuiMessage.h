#pragma once
// TGuiMessage: what controls tell each other: a 32-bit type code and the
// element it comes from. Types with bit 31 set are deleted by the GUI frame
// once dispatched.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>

class TGuiElement;

class TGuiMessage : public TBaseAllocator {
public:
    using GuiMessageID = uint32_t;

    TGuiMessage(GuiMessageID type, TGuiElement* source) : mType(type), mSource(source) {}
    TGuiMessage(const TGuiMessage&) = default;
    TGuiMessage& operator=(const TGuiMessage&) = default;
    virtual ~TGuiMessage() = default;

    GuiMessageID GetMessageID() const { return mType; }
    TGuiElement* GetFrom() const { return mSource; }
    bool IsFrom(const TGuiElement* element) const { return mSource == element; }
    bool IsDeleteable() const { return (mType & 0x80000000u) != 0; }

private:
    GuiMessageID mType;
    TGuiElement* mSource;
};
