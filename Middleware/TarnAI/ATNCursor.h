#pragma once
// The running state of one network.
//
// TATNCursor: runs one network (its one network cursor) with its threads.
// Initialise binds it to a network with the start objects (they fill the
// network's first slots, in order) and start integers; Act runs every
// unfinished thread until it waits, ends or suspends.
// TATNNetworkCursor: the network's slots and start integers; elements read
// their marshalled parameters and resources through it.
// TATNThreadCursor: one thread: the node it stands on, whether the node's
// effects have run, the user-event-handled and finished flags, and the
// node it waits on.
//
// A cursor's record (its streaming operations) holds the network's name,
// the start integers, each slot's object (container identifier and object
// ID; the object must be in a registered container) and each thread's node
// and flags.
#include "Middleware/TarnAI/ATNNetwork.h"

class TATNObject;
class TATNResource;
class TIOAdapter;

enum TATNActResult : int32_t { ATNActCarryOn = 0, ATNActFinished = 2, ATNActSuspend = 3 };

class TATNNetworkCursor : public TBaseAllocator {
public:
    explicit TATNNetworkCursor(TATNNetwork* network);
    TATNNetworkCursor(const TATNNetworkCursor&) = delete;
    TATNNetworkCursor& operator=(const TATNNetworkCursor&) = delete;
    ~TATNNetworkCursor();

    TATNNetwork* GetNetwork() const { return mNetwork; }
    // 0 for an index outside the element's parameters.
    int32_t GetMarshalledParameter(TATNCompoundedElement* element, TATNMarshall* marshall, int index, const char* name);
    // Null for an index outside the element's resources.
    TATNResource* GetMarshalledResource(TATNCompoundedElement* element, TATNMarshall* marshall, int index,
                                        const char* name);

    int GetNumSlots() const { return int(mSlots.size()); }
    TATNResource* GetSlot(int index) const { return mSlots[size_t(index)]; }
    TLibVector<int32_t>& GetIntegers() { return mIntegers; }

private:
    TATNNetwork* mNetwork;
    TLibVector<TATNResource*> mSlots;
    TLibVector<int32_t> mIntegers;
};

class TATNThreadCursor : public TBaseAllocator {
public:
    TATNThreadCursor(TATNNetworkCursor* network, int node) : mNetworkCursor(network), mNode(node) {}

    TATNNetworkCursor* GetNetworkCursor() const { return mNetworkCursor; }
    // The name of the node the thread started at.
    TString GetName() const;
    bool IsUserEventHandled() const { return mUserEventHandled; }
    // The thread has no children: only its own flag.
    void SetUserEventHandledRecurse(bool handled) { mUserEventHandled = handled; }
    bool IsFinished() const { return mFinished; }
    // Null while the thread does not wait.
    TATNNode* GetWaitNode() const { return mWaitNode; }
    TATNNode* GetNode() const;
    // The element being evaluated, during Act; 0 outside.
    uint32_t GetCurrentElementID() const { return mCurrentElement; }

private:
    friend class TATNCursor;

    TATNNetworkCursor* mNetworkCursor;
    int mStartNode = 0;
    int mNode;
    bool mEntered = false;
    bool mFinished = false;
    bool mUserEventHandled = false;
    TATNNode* mWaitNode = nullptr;
    uint32_t mCurrentElement = 0;
};

class TATNCursor : public TRootObject {
    DECLARE_RUNTIME_CLASS(TATNCursor)
public:
    TATNCursor() = default;
    TATNCursor(const TATNCursor&) = delete;
    TATNCursor& operator=(const TATNCursor&) = delete;

    TError ReadBinary(TFileObj& file) override;
    TError WriteBinary(TFileObj& file) override;
    TError ReadAscii(TAsciiInFilter& in) override;
    TError WriteAscii(TAsciiOutFilter& out) override;

    // Once per level, around every cursor's life.
    static void InitPools();
    static void ShutdownPools();

    using TRootObject::Initialise;
    void Initialise(TATNNetwork* network, TLibVector<TATNObject*>& objects, TLibVector<int32_t>& integers);
    // The controller is always null here.
    TATNActResult Act(void* controller);

    // The network's name; empty without a network.
    TString GetName() const;
    int GetUniqueID() const { return GetID(); }
    int GetNumNetworks() const { return mNetworkCursor ? 1 : 0; }
    TATNNetworkCursor* GetNetworkCursor(int index) const { return index == 0 ? mNetworkCursor : nullptr; }
    int GetNumThreads() const { return int(mThreads.size()); }
    TATNThreadCursor* GetThreadCursor(int index) const { return mThreads[size_t(index)]; }

protected:
    ~TATNCursor() override;

private:
    void Clear();
    void Bind(TATNNetwork* network);
    // Runs one thread until it waits or ends; false when it suspended.
    bool RunThread(TATNThreadCursor& thread);
    void RunEffects(TATNThreadCursor& thread, TATNNode& node);
    // The node index the thread moves to, or -1.
    int ChooseTransition(TATNThreadCursor& thread, TATNNode& node);
    void Stream(TIOAdapter& io);
    void StreamSlots(TIOAdapter& io);
    void StreamThreads(TIOAdapter& io);

    TATNNetworkCursor* mNetworkCursor = nullptr;
    TLibVector<TATNThreadCursor*> mThreads;
};
