#pragma once

#include <cstdint>

class OxaParamRegistryC;
class ParamC;

// The three operations of the scene player's parameter registry that images
// and textures use. The scene player installs them; with none installed a
// registry counts as absent.
struct HostParamRegistryHooks {
  // Key of the group of that name, made when absent.
  int (*find_or_add_group)(OxaParamRegistryC* registry, const char* name) = nullptr;
  // The parameter's new ID within the group, or -1 when the group does not exist.
  int (*bind_parameter)(OxaParamRegistryC* registry, int32_t object_id, int32_t param_id, int group_key,
                        ParamC* parameter, bool keep_flags) = nullptr;
  // The parameter bound under (object ID, parameter ID), or null.
  ParamC* (*find_parameter)(OxaParamRegistryC* registry, int32_t object_id, int32_t param_id) = nullptr;

  bool IsComplete() const { return find_or_add_group && bind_parameter && find_parameter; }
};

void SetHostParamRegistryHooks(const HostParamRegistryHooks& hooks);
const HostParamRegistryHooks& GetHostParamRegistryHooks();
