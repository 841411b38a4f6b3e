#pragma once

// The branches of the main shell. Their order (how the router keeps them and
// how the shell lists its destinations) is shellBranches(), and nowhere else.

#include <QString>

#include <array>
#include <optional>

namespace kestrin {

enum class MainShellBranch { Home, Classes, Calendar, Families, Notices, Chat, Photos, Admin, Profile };

// Every branch, in the shell's order.
const std::array<MainShellBranch, 9> &shellBranches();

// The name the router knows a branch by ("home", "classes", ...).
QString shellBranchName(MainShellBranch branch);
// The branch of a name; none for a name that is no branch.
std::optional<MainShellBranch> shellBranchNamed(const QString &name);

} // namespace kestrin
