#pragma once
// The four functions a plug-in module exports, and the API version it must answer.
//
// A module defines them with C++ linkage (found by their mangled names) or as
// extern "C" (found by their plain names); both are tried, in that order.
// Modules must be built with the same compiler and standard library as the
// program, since descriptors are C++ objects.

namespace PluginClass {
class ClassDescC;
}

constexpr int PLUGIN_API_VERSION = 7;

using GetClassDescCountFn = int (*)();
using GetApiVersionFn = int (*)();
using GetDllNameFn = char* (*)();
using GetClassDescFn = PluginClass::ClassDescC* (*)(int);

// Mangled names of
//   int get_classdesc_count(); int get_api_version(); char* get_dll_name();
//   PluginClass::ClassDescC* get_classdesc(int);
constexpr const char* PLUGIN_CLASSDESC_COUNT_DECORATED = "_Z19get_classdesc_countv";
constexpr const char* PLUGIN_API_VERSION_DECORATED = "_Z15get_api_versionv";
constexpr const char* PLUGIN_DLL_NAME_DECORATED = "_Z12get_dll_namev";
constexpr const char* PLUGIN_CLASSDESC_DECORATED = "_Z13get_classdesci";

constexpr const char* PLUGIN_CLASSDESC_COUNT_PLAIN = "get_classdesc_count";
constexpr const char* PLUGIN_API_VERSION_PLAIN = "get_api_version";
constexpr const char* PLUGIN_DLL_NAME_PLAIN = "get_dll_name";
constexpr const char* PLUGIN_CLASSDESC_PLAIN = "get_classdesc";
