// Sub-band sound resources in their binary form, every frame decoded.
#include "TarnSound/SubBand/SubBandResource.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TSubBandResource* sound = static_cast<TSubBandResource*>(TSubBandResource::mFactory.Create());
    sound->LoadBinary(input.Get());
    TSubBandResource::mFactory.Destroy(sound);
    return 0;
}
