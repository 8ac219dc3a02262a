#pragma once
// TRootContainerBank: the registry that turns a container ID (the
// TResource::StrToID of a container's identifier) back into a container, and
// lets one container ID stand for another while containers are merged or
// copied. The bank does not own its containers. One bank is current at a
// time: the one built last, or the one set with SetBank.
#include <cstdint>

#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TRootContainer;
class TRootObject;

class TRootContainerBank : public TBaseAllocator {
public:
    typedef TRootContainer* (*TMapContainerCallback)(TRootObject* object);

    // Becomes the current bank.
    TRootContainerBank();
    TRootContainerBank(const TRootContainerBank& other) = default;
    TRootContainerBank& operator=(const TRootContainerBank& other) = default;
    // Leaves no current bank, whichever bank was current; registered
    // containers are left alone.
    ~TRootContainerBank();

    static void SetBank(TRootContainerBank* bank) { Bank = bank; }
    static TRootContainerBank* GetBank() { return Bank; }

    // Moves the container from its old ID (if any) to StrToID of the name,
    // replacing whatever container was there; returns the new ID.
    int Register(TRootContainer* container, const TString& name);
    // Erases the entry under the container's ID, whichever container it holds.
    void DeRegister(TRootContainer* container);
    // Follows the bank mapping first; null when nothing is registered.
    TRootContainer* GetContainer(uint32_t id, bool unused = true);
    // All bits set for null or an object outside any container.
    static uint32_t ObjectToContainerID(TRootObject* object);
    void SetBankMapping(int from, int to) { mMapping[from] = to; }
    void ClearBankMapping(int from) { mMapping.erase(from); }
    TLibMap<uint32_t, TRootContainer*>* GetContainers() { return &mContainers; }
    void Construct() {}

    static TRootContainerBank* Bank;
    static TMapContainerCallback MapContainerCallback;

protected:
    void InsertContainer(uint32_t id, TRootContainer* container);

private:
    TLibMap<uint32_t, TRootContainer*> mContainers;
    TLibMap<int, int> mMapping;
};

// A bank built on the first call (and made current then), destroyed at exit.
TRootContainerBank& GetRootContainerBank();
