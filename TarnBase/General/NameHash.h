#pragma once
// The name hash: FNV-1 over the name with ASCII letters lower-cased, so that
// names match without regard to case. It names resources, classes, console
// commands, events and sounds, and its values are stored in files and tables,
// so it must stay the same byte for byte. A null name hashes to the basis.
#include <cstdint>

constexpr uint32_t kFnv32Basis = 0x811c9dc5u;
constexpr uint32_t kFnv32Prime = 16777619u;

// The byte with an ASCII capital lowered, as the hashes of names see it.
inline unsigned char LowerAsciiByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

uint32_t StrToID(const char* name);
