// The account's projects and rules as the page shows them. The account's own
// records are declared with the server link; building or copying a view needs
// them complete, naming one does not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Project;
struct Rule;

struct ProjectsView {
  std::optional<std::int64_t> fetchedAt;
  std::vector<Project> projects;
  std::vector<Rule> rules;
  std::optional<std::string> error;
  bool busy = false;
};
