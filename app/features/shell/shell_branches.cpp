/*
 * Holds the shell's one list of branch order and the mapping between a branch and its router name.
 * Names are written only in shellBranchName(); the reverse lookup walks the order and compares
 * those names, so a branch left out of the order could not be found by its name.
 */
#include "shell_branches.h"

namespace kestrin {

const std::array<MainShellBranch, 9> &shellBranches() {
    // Built on the first call and kept, so the returned reference stays valid for callers.
    static const std::array<MainShellBranch, 9> order{
        MainShellBranch::Home,   MainShellBranch::Classes, MainShellBranch::Calendar,
        MainShellBranch::Families, MainShellBranch::Notices, MainShellBranch::Chat,
        MainShellBranch::Photos, MainShellBranch::Admin,   MainShellBranch::Profile,
    };
    return order;
}

QString shellBranchName(MainShellBranch branch) {
    switch (branch) {
    case MainShellBranch::Home:
        return QStringLiteral("home");
    case MainShellBranch::Classes:
        return QStringLiteral("classes");
    case MainShellBranch::Calendar:
        return QStringLiteral("calendar");
    case MainShellBranch::Families:
        return QStringLiteral("families");
    case MainShellBranch::Notices:
        return QStringLiteral("notices");
    case MainShellBranch::Chat:
        return QStringLiteral("chat");
    case MainShellBranch::Photos:
        return QStringLiteral("photos");
    case MainShellBranch::Admin:
        return QStringLiteral("admin");
    case MainShellBranch::Profile:
        return QStringLiteral("profile");
    }
    return {};
}

// The match is exact and case-sensitive: "chat" gives Chat, "Chat" gives none.
std::optional<MainShellBranch> shellBranchNamed(const QString &name) {
    for (MainShellBranch b : shellBranches())
        if (shellBranchName(b) == name)
            return b;
    return std::nullopt;
}

} // namespace kestrin
