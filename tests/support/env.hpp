// The process's environment, changed the same way on every system the tests
// run on (the C library of Windows has no setenv).
#pragma once

#include <cstdlib>
#include <string>

namespace support {

// On Windows an empty value removes the variable: tests that need a variable
// set but empty are POSIX-only.
inline void set_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_env(const std::string& name) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), "");
#else
  ::unsetenv(name.c_str());
#endif
}

// Sets the variable only where the environment has none.
inline void default_env(const std::string& name, const std::string& value) {
  if (std::getenv(name.c_str()) == nullptr) set_env(name, value);
}

}  // namespace support
