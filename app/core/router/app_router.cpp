#include "app_router.h"

#include "data/models/kestrin_role.h"
#include "features/auth/auth_providers.h"

#include <QCoreApplication>
#include <QFile>

namespace kestrin {

QUrl screenUrl(const QString &relativePath) {
    return QUrl(QStringLiteral("qrc:/Kestrin/App/") + relativePath);
}

Page screenPage(const QString &relativePath, const QString &title, QVariantMap args) {
    if (QFile::exists(QStringLiteral(":/Kestrin/App/") + relativePath))
        return Page{screenUrl(relativePath), std::move(args)};
    return Page{screenUrl(QStringLiteral("core/router/ComingSoonScreen.qml")),
                {{QStringLiteral("title"), title}, {QStringLiteral("arguments"), args}}};
}

namespace {

QString title(const char *text) { return QCoreApplication::translate("AppRoutes", text); }

// A route to a screen without arguments.
Route plain(const QString &path, const QString &file, const char *name) {
    return Route::page(path, [file, name](const RouterState &) { return screenPage(file, title(name)); });
}

QVariant optionalText(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

std::vector<RouteEntry> appRoutes() {
    std::vector<RouteEntry> t;
    t.emplace_back(Route::page(QStringLiteral("/splash"), screenUrl(QStringLiteral("features/auth/SplashScreen.qml"))));
    t.emplace_back(Route::page(QStringLiteral("/login"), screenUrl(QStringLiteral("features/auth/LoginScreen.qml"))));
    t.emplace_back(
        Route::page(QStringLiteral("/waiting"), screenUrl(QStringLiteral("features/auth/WaitingAccessScreen.qml"))));
    t.emplace_back(Route::page(QStringLiteral("/families/:familyId"), [](const RouterState &s) {
        return screenPage(QStringLiteral("features/families/FamilyDetailScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Family")),
                          {{QStringLiteral("familyId"), s.pathParameter(QStringLiteral("familyId"))}});
    }));
    t.emplace_back(plain(QStringLiteral("/billing"), QStringLiteral("features/billing/BillingHubScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Billing")));
    t.emplace_back(Route::redirectOnly(QStringLiteral("/billing/families"),
                                       [](const RouterState &) { return QStringLiteral("/families"); }));
    t.emplace_back(Route::redirectOnly(QStringLiteral("/billing/families/:familyId"), [](const RouterState &s) {
        return QStringLiteral("/families/") + s.pathParameter(QStringLiteral("familyId"));
    }));
    t.emplace_back(plain(QStringLiteral("/billing/templates"), QStringLiteral("features/billing/FeeTemplatesScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Fee templates")));
    t.emplace_back(plain(QStringLiteral("/billing/settings"),
                         QStringLiteral("features/billing/BillingSettingsScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Billing settings")));
    t.emplace_back(plain(QStringLiteral("/billing/invoices"), QStringLiteral("features/billing/InvoicesScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Invoices")));
    t.emplace_back(Route::page(QStringLiteral("/billing/invoices/:id"), [](const RouterState &s) {
        // The record the caller already holds, when it passed one.
        const QVariant record = s.extraMap() ? QVariant(*s.extraMap()) : QVariant();
        return screenPage(QStringLiteral("features/billing/InvoiceDetailScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Invoice")),
                          {{QStringLiteral("invoiceId"), s.pathParameter(QStringLiteral("id"))},
                           {QStringLiteral("initial"), record}});
    }));
    t.emplace_back(plain(QStringLiteral("/billing/overdue"), QStringLiteral("features/billing/OverdueScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Overdue accounts")));
    t.emplace_back(plain(QStringLiteral("/billing/generate"),
                         QStringLiteral("features/billing/GenerateInvoicesScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Generate invoices")));
    t.emplace_back(Route::page(QStringLiteral("/child/:childId"), [](const RouterState &s) {
        return screenPage(QStringLiteral("features/children/ChildProfileScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Child profile")),
                          {{QStringLiteral("childId"), s.pathParameter(QStringLiteral("childId"))}});
    }));
    t.emplace_back(Route::page(QStringLiteral("/daily-log/:classId"), [](const RouterState &s) {
        QVariant day, child;
        if (const auto dt = s.extraDateTime()) {
            day = *dt;
        } else if (const auto m = s.extraMap()) {
            if (const auto d = RouterState::dateTimeIn(*m, QStringLiteral("date")))
                day = *d;
            child = optionalText(RouterState::stringIn(*m, QStringLiteral("childId")));
        }
        return screenPage(QStringLiteral("features/daily_log/DailyLogScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Daily log")),
                          {{QStringLiteral("classId"), s.pathParameter(QStringLiteral("classId"))},
                           {QStringLiteral("day"), day},
                           {QStringLiteral("childId"), child}});
    }));
    t.emplace_back(Route::page(QStringLiteral("/weekly-content/:classId"), [](const RouterState &s) {
        return screenPage(QStringLiteral("features/weekly_content/WeeklyContentScreen.qml"),
                          title(QT_TRANSLATE_NOOP("AppRoutes", "Weekly content")),
                          {{QStringLiteral("classId"), s.pathParameter(QStringLiteral("classId"))}});
    }));
    t.emplace_back(Route::page(QStringLiteral("/child/:childId/incidents"), [](const RouterState &s) {
        return screenPage(QStringLiteral("features/incidents/ChildIncidentsScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Incidents")),
                          {{QStringLiteral("childId"), s.pathParameter(QStringLiteral("childId"))},
                           {QStringLiteral("childName"), s.extraString().value_or(QStringLiteral("Child"))}});
    }));
    t.emplace_back(Route::page(QStringLiteral("/incident/new"), [](const RouterState &s) {
        return screenPage(QStringLiteral("features/incidents/IncidentReportScreen.qml"),
                          title(QT_TRANSLATE_NOOP("AppRoutes", "Report incident")),
                          {{QStringLiteral("childId"), optionalText(s.queryParameter(QStringLiteral("childId")))}});
    }));
    t.emplace_back(Route::page(QStringLiteral("/add-child"), [](const RouterState &s) {
        return screenPage(QStringLiteral("features/admin/AddChildScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Add child")),
                          {{QStringLiteral("classId"), optionalText(s.queryParameter(QStringLiteral("classId")))}});
    }));
    t.emplace_back(plain(QStringLiteral("/photos/gallery"), QStringLiteral("features/photos/PhotoGalleryScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Photos")));
    t.emplace_back(Route::page(QStringLiteral("/photos/upload"), [](const RouterState &s) {
        return screenPage(QStringLiteral("features/photos/PhotoUploadScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Upload photos")),
                          {{QStringLiteral("classId"), optionalText(s.queryParameter(QStringLiteral("classId")))}});
    }));
    t.emplace_back(plain(QStringLiteral("/admin/staff"), QStringLiteral("features/admin/StaffInviteScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Staff")));
    t.emplace_back(plain(QStringLiteral("/admin/children"), QStringLiteral("features/admin/ManageChildrenScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Manage children")));
    t.emplace_back(plain(QStringLiteral("/admin/invite-codes"), QStringLiteral("features/admin/InviteCodesScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Invite codes")));
    t.emplace_back(plain(QStringLiteral("/admin/incidents"), QStringLiteral("features/admin/IncidentsListScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Incidents")));
    t.emplace_back(plain(QStringLiteral("/admin/audit"), QStringLiteral("features/admin/AuditLogScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "Audit log")));
    t.emplace_back(plain(QStringLiteral("/admin/school-settings"),
                         QStringLiteral("features/admin/SchoolSettingsScreen.qml"),
                         QT_TRANSLATE_NOOP("AppRoutes", "School settings")));
    t.emplace_back(Route::page(QStringLiteral("/messages/thread/:threadId"), [](const RouterState &s) {
        const QVariantMap m = s.extraMap().value_or(QVariantMap{});
        return screenPage(QStringLiteral("features/messages/ThreadScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Message")),
                          {{QStringLiteral("threadId"), s.pathParameter(QStringLiteral("threadId"))},
                           {QStringLiteral("subject"),
                            RouterState::stringIn(m, QStringLiteral("subject")).value_or(QStringLiteral("Message"))},
                           {QStringLiteral("isClosed"), RouterState::boolIn(m, QStringLiteral("isClosed")).value_or(false)}});
    }));
    t.emplace_back(Route::page(
        QStringLiteral("/admin/classes"),
        [](const RouterState &) {
            return screenPage(QStringLiteral("features/admin/ManageClassesScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Manage classes")));
        },
        {Route::page(QStringLiteral(":classId"), [](const RouterState &s) {
            return screenPage(QStringLiteral("features/classes/ClassDetailScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Class")),
                              {{QStringLiteral("classId"), s.pathParameter(QStringLiteral("classId"))},
                               {QStringLiteral("showBack"), true}});
        })}));

    ShellRoute shell;
    shell.builder = [](const RouterState &) {
        return Page{screenUrl(QStringLiteral("features/shell/MainShell.qml")), {}};
    };
    auto branch = [&shell](Route r) { shell.branches.push_back({{std::move(r)}, {}}); };
    branch(plain(QStringLiteral("/home"), QStringLiteral("features/dashboard/DashboardScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Home")));
    branch(Route::page(
        QStringLiteral("/classes"),
        [](const RouterState &) {
            return screenPage(QStringLiteral("features/classes/ClassListScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Classes")));
        },
        {Route::page(QStringLiteral(":classId"), [](const RouterState &s) {
            return screenPage(QStringLiteral("features/classes/ClassDetailScreen.qml"), title(QT_TRANSLATE_NOOP("AppRoutes", "Class")),
                              {{QStringLiteral("classId"), s.pathParameter(QStringLiteral("classId"))},
                               {QStringLiteral("showBack"), s.extraBool().value_or(false)}});
        })}));
    branch(plain(QStringLiteral("/calendar"), QStringLiteral("features/calendar/CalendarScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Calendar")));
    branch(plain(QStringLiteral("/families"), QStringLiteral("features/families/FamiliesScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Families")));
    branch(plain(QStringLiteral("/announcements"), QStringLiteral("features/announcements/AnnouncementsScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Notices")));
    branch(plain(QStringLiteral("/messages"), QStringLiteral("features/messages/MessagesScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Chat")));
    branch(plain(QStringLiteral("/gallery"), QStringLiteral("features/photos/PhotoGalleryScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Photos")));
    branch(plain(QStringLiteral("/admin"), QStringLiteral("features/admin/AdminScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Admin")));
    branch(plain(QStringLiteral("/profile"), QStringLiteral("features/profile/ProfileScreen.qml"),
                 QT_TRANSLATE_NOOP("AppRoutes", "Profile")));
    t.emplace_back(std::move(shell));
    return t;
}

static bool under(const QString &location, const QString &root) {
    return location == root || location.startsWith(root + QLatin1Char('/'));
}

bool roleMayOpen(std::optional<KestrinRole> role, const QString &matchedLocation) {
    const bool administrative = role && canViewAllClasses(*role);
    if (under(matchedLocation, QStringLiteral("/billing/families")))
        return administrative; // only forwards to the families screens
    if (under(matchedLocation, QStringLiteral("/billing")))
        return role && (*role == KestrinRole::SuperAdmin || *role == KestrinRole::Admin);
    if (under(matchedLocation, QStringLiteral("/families")) || under(matchedLocation, QStringLiteral("/admin")))
        return administrative;
    return true;
}

std::optional<QString> appRedirect(AuthGate gate, std::optional<KestrinRole> role, const QString &matchedLocation) {
    if (auto to = authRedirect(gate, matchedLocation))
        return to;
    if (gate == AuthGate::HasRole && !roleMayOpen(role, matchedLocation))
        return QStringLiteral("/home");
    return std::nullopt;
}

AuthRefreshNotifier::AuthRefreshNotifier(Ref ref, QObject *parent) : ChangeNotifier(parent) {
    ref.listen(authStateStreamProvider,
               [this](const AsyncValue<AuthState> *, const AsyncValue<AuthState> &) { notifyListeners(); });
    ref.listen(authNotifierProvider, [this](const AsyncValue<MaybeUser> *, const AsyncValue<MaybeUser> &next) {
        if (!next.isLoading())
            notifyListeners();
    });
}

const Provider<std::shared_ptr<Router>> routerProvider("routerProvider", [](Ref ref) {
    auto *refresh = new AuthRefreshNotifier(ref);
    RouterOptions options;
    options.routes = appRoutes();
    options.initialLocation = QStringLiteral("/splash");
    options.refreshListenable = refresh;
    ProviderContainer *container = &ref.container();
    options.redirect = [container](const RouterState &state) {
        const AsyncValue<MaybeUser> auth = container->read(authNotifierProvider);
        const MaybeUser *held = auth.valueOrNull();
        const std::optional<KestrinRole> role = held && held->has_value() ? (*held)->role() : std::nullopt;
        return appRedirect(authGateOf(auth), role, state.matchedLocation());
    };
    auto router = std::make_shared<Router>(std::move(options));
    refresh->setParent(router.get());
    return router;
});

} // namespace kestrin
