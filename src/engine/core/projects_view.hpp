// The account's projects and rules as the page shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records.hpp"

struct ProjectsView {
  std::optional<std::int64_t> fetchedAt;
  std::vector<Project> projects;
  std::vector<Rule> rules;
  std::optional<std::string> error;
  bool busy = false;
};
