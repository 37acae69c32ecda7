#pragma once
// Identity of the scene player's two classes.

#include "core/registry/class_id.h"

inline const ClassIdC CLASS_OXA_SCENE_IMPORTER{0x66600009, 0x10};
inline const ClassIdC CLASS_OXA_PLAYER_EFFECT{0x6660000a, 0x10};
constexpr const char OXA_SCENE_NAME[] = "KVR OXA Scene";
constexpr const char OXA_PLAYER_NAME[] = "KVR OXA Player";
