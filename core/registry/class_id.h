#pragma once
// Identity of classes (ClassIdC) and of roles (SuperClassIdC), and the IDs
// shared by the core and the built-in plug-ins.

#include <cstdint>

// Two words naming a class across documents and plug-ins; (0, 0) is null.
class ClassIdC {
 public:
  constexpr ClassIdC() = default;
  constexpr ClassIdC(std::uint32_t word1, std::uint32_t word2) : m_word1(word1), m_word2(word2) {}
  constexpr ClassIdC(const ClassIdC&) = default;
  ClassIdC& operator=(const ClassIdC&) = default;
  virtual ~ClassIdC() = default;

  bool operator==(const ClassIdC& other) const { return m_word1 == other.m_word1 && m_word2 == other.m_word2; }
  bool operator!=(const ClassIdC& other) const { return !(*this == other); }

  std::uint32_t get_word1() const { return m_word1; }
  std::uint32_t get_word2() const { return m_word2; }

  std::uint32_t m_word1 = 0;
  std::uint32_t m_word2 = 0;
};

// One word naming a role; 0 is null.
class SuperClassIdC {
 public:
  constexpr SuperClassIdC() = default;
  constexpr SuperClassIdC(std::uint32_t value) : m_value(value) {}  // implicit: compares with the constants
  constexpr SuperClassIdC(const SuperClassIdC&) = default;
  SuperClassIdC& operator=(const SuperClassIdC&) = default;
  virtual ~SuperClassIdC() = default;

  std::uint32_t get_value() const { return m_value; }
  bool operator==(const SuperClassIdC& other) const { return m_value == other.m_value; }
  bool operator!=(const SuperClassIdC& other) const { return m_value != other.m_value; }

 private:
  std::uint32_t m_value = 0;
};

// Roles.
constexpr std::uint32_t NULL_SUPERCLASS = 0;
constexpr std::uint32_t SUPERCLASS_EFFECT = 0x1000000;
constexpr std::uint32_t SUPERCLASS_IMPORT = 0x2000000;
constexpr std::uint32_t SUPERCLASS_IMAGEIMPORT = 0x2000001;
constexpr std::uint32_t SUPERCLASS_IMAGEMAP = 0x2020305;
constexpr std::uint32_t SUPERCLASS_DEVICEDRIVER = 0x3000001;
constexpr std::uint32_t SUPERCLASS_VIEWPORT = 0x3000002;
constexpr std::uint32_t SUPERCLASS_GUIDRAW = 0x3000003;
constexpr std::uint32_t SUPERCLASS_GRAPHICSBUFFER = 0x3000004;

// Classes of the core and the OpenGL device (constant-initialised, so usable
// from other static initialisers).
inline const ClassIdC NULL_CLASSID{0, 0};
inline const ClassIdC CLASS_SCENE_EFFECT{0, 10};
inline const ClassIdC CLASS_SCENE_IMPORT{0, 11};
inline const ClassIdC CLASS_SCENETOIMAGE_IMPORT{0, 12};
inline const ClassIdC CLASS_OPENGL_DEVICEDRIVER{0, 10000};
inline const ClassIdC CLASS_OPENGL_VIEWPORT{0, 10001};
inline const ClassIdC CLASS_OPENGL_GUIDRAW{0, 10002};
inline const ClassIdC CLASS_OPENGL_GRAPHICSBUFFER{0, 10003};
