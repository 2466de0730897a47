// The update flow's one error: a text meant for the user, shown as it is.
#pragma once

#include <expected>
#include <string>

namespace updater {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

}  // namespace updater
