// The string types the library builds for every deliverable.
#include "TarnBase/General/Strings/StringInt.h"

template class TStringInt<TDynamicStringAllocationStrategy>;
template class TStringInt<TStaticStringAllocationStrategy<16>>;
template class TStringInt<TStaticStringAllocationStrategy<32>>;
template class TStringInt<TStaticStringAllocationStrategy<64>>;
template class TStringInt<TStaticStringAllocationStrategy<128>>;
template class TStringInt<TStaticStringAllocationStrategy<256>>;
template class TStringInt<TStaticStringAllocationStrategy<512>>;
template class TStringInt<TStaticStringAllocationStrategy<1024>>;
template class TStringInt<TStaticStringAllocationStrategy<2048>>;
template class TStringInt<TStaticStringAllocationStrategy<4096>>;
