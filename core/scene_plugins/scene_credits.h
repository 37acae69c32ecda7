#pragma once
// The credit texts of the built-in Scene classes.

constexpr const char* SCENE_CLASSES_AUTHOR = "SilverFathom developers";
constexpr const char* SCENE_CLASSES_COPYRIGHT = "Copyright (c) SilverFathom developers";
constexpr const char* SCENE_CLASSES_URL = "https://silverfathom.invalid/";
