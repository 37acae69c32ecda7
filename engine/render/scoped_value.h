#pragma once

#include <utility>

// Gives a variable a value for the scope's lifetime and puts the old value
// back on leaving, also when an exception leaves: for the renderer's flags and
// current-state pointers that a drawing sets while it runs.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& variable, T value) : m_variable(variable), m_saved(std::exchange(variable, std::move(value))) {}
  ~ScopedValue() { m_variable = std::move(m_saved); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& m_variable;
  T m_saved;
};
