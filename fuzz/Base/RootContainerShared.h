#pragma once
// Root-container save files in one of their forms (0 binary, 1 text,
// 2 compressed), holding objects of a small class with a number and a text.
#include <cstddef>
#include <cstdint>

int FuzzRootContainer(const uint8_t* data, size_t size, int form);
