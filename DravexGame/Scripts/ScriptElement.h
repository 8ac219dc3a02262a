#pragma once
// What every percept and effect of the game has in common.
//
// An element class is its runtime base plus one logic operation and a
// run-time class record under its name, which the network data uses. One
// small file defines each, in DravexGame/Scripts/Elements/:
//
//   ATN_PERCEPT(TATNPerceptSomething) {
//       ... return 1.0f;   // cursor, thread, resources, parameters
//   }
//   ATN_EFFECT(TATNEffectSomething) {
//       ... return kEffectDone;
//   }
//
// Those files are linked whole into the program and its tests, so their
// records are made at program start without anything naming them.
//
// Elements keep no state between calls. They read parameters and resources
// through the thread's network cursor (ReadParameter, ReadResource,
// GetTypedResource), throw TATNException for a resource that is missing,
// of the wrong class or bad, and return percept values (1.0 / 0.0 tests,
// 0.0 / 1.0 / 2.0 comparisons) or effect codes (2 done, 1 not done, 0
// refused).
#include "DravexGame/Scripts/ATNAgent.h"
#include "Middleware/TarnAI/ATNElement.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <exception>

class TATNResource;
class TCATNResource;
class TCNumberATNResource;

constexpr int32_t kEffectRefused = 0;
constexpr int32_t kEffectNotDone = 1;
constexpr int32_t kEffectDone = 2;

// The game's one exception: thrown by logic operations, caught by the
// runtime.
class TATNException : public std::exception {
public:
    TATNException(TATNCursor* cursor, const char* message) : mCursor(cursor), mMessage(message) {}
    const char* what() const noexcept override { return mMessage.GetData() ? mMessage.GetData() : ""; }
    TATNCursor* GetCursor() const { return mCursor; }

private:
    TATNCursor* mCursor;
    TString mMessage;
};

// The frame of one call of a logic operation, with the reads every element
// makes.
struct TATNCall {
    TATNCompoundedElement* mElement;
    TATNCursor* mCursor;
    TATNThreadCursor* mThread;
    TATNMarshall* mResources;
    TATNMarshall* mParameters;

    int32_t ReadParameter(int index, const char* name) const;
    // The parameter when the element was given that many, else the default.
    int32_t ReadOptionalParameter(int index, const char* name, int32_t defaultValue) const;
    // The slot; throws "resource %s not found" when the element has none.
    TATNResource* ReadResource(int index, const char* name) const;
    // The held object as the class, or null for an empty slot; throws for a
    // missing slot, an object of another class or a bad object.
    TCATNResource* GetTypedResource(int index, const char* name, TRuntimeClass* resourceClass) const;
    // The same, but an empty slot throws "resource %s not found".
    TCATNResource* GetRequiredResource(int index, const char* name, TRuntimeClass* resourceClass) const;
    // The agent that runs the network (null outside the game's cursors).
    TATNAgent* GetAgent() const;
    [[noreturn]] void Throw(const char* format, const char* first, const char* second = nullptr) const;
};

// A new number object with value 0 in the ATN manager's container.
TCNumberATNResource* MakeNumberObject();
// The number the slot holds (without class test), or a new one stored in it.
TCNumberATNResource* FillNumberResource(TATNResource* slot);
// The event wait of the event percepts: 1.0 once for a thread when the
// agent handles the event and the extra condition holds; otherwise the wait
// is registered and the value is 0.0.
float PerceiveEventWait(const TATNCall& call, uint32_t eventID, bool condition = true);

#define ATN_ELEMENT_CLASS(Name, Base, Result, Operation)                                                               \
    class Name : public Base {                                                                                         \
        DECLARE_RUNTIME_CLASS(Name)                                                                                    \
    public:                                                                                                            \
        Result Operation(TATNCursor* cursor, TATNThreadCursor* thread, TATNMarshall* resources,                        \
                         TATNMarshall* parameters) override {                                                          \
            return Logic(TATNCall{this, cursor, thread, resources, parameters});                                       \
        }                                                                                                              \
                                                                                                                       \
    private:                                                                                                           \
        static Result Logic(const TATNCall& call);                                                                     \
    };                                                                                                                 \
    IMPLEMENT_RUNTIME_CLASS(Name, Base)                                                                                \
    Result Name::Logic(const TATNCall& call)

#define ATN_PERCEPT(Name) ATN_ELEMENT_CLASS(Name, TATNPercept, float, Perceive)
#define ATN_EFFECT(Name) ATN_ELEMENT_CLASS(Name, TATNEffect, int32_t, Execute)
