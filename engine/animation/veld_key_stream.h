#pragma once
// The raw-key block of a Veld controller's stream record: a has-keys byte, then,
// when keys are present, their count and their bytes.

#include <cstddef>
#include <memory>

#include "engine/animation/veld_key_list.h"

class Stream;

// Reads the block; keys change only when a whole list of key_size records was read.
// False when the stream failed.
bool ReadVeldKeys(Stream& stream, std::size_t key_size, std::unique_ptr<VeldKeyList>& keys);
// A missing list, or one of another key size, is written as absent.
void WriteVeldKeys(Stream& stream, const VeldKeyList* keys, std::size_t key_size);
int GetVeldKeysStreamSize(const VeldKeyList* keys, std::size_t key_size);
