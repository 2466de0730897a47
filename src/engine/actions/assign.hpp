// The assign-project arm, which carries its own requests.
#pragma once

#include "engine/actions/action_reader.hpp"
#include "engine/core/shared.hpp"

namespace engine {

// Creates a rule per qualifying target, then reloads the projects.
void assign_project(const Shared& shared, const Action::AssignProject& action);

}  // namespace engine
