/*
 * Builds the translated tile list of the administration hub and keeps it current. The signed-in
 * user and the school's modules are followed from attached(), fill m_role and m_modules, and each
 * delivery rebuilds the whole list through update(). A language change of the application takes
 * the same path, because the texts are translated while the tiles are built, not when they are
 * shown.
 */
#include "admin_hub.h"

#include "features/auth/auth_providers.h"

#include <QCoreApplication>
#include <QEvent>

namespace kestrin {

namespace {
// The context must stay the same as in the QT_TRANSLATE_NOOP marks below, or the lookup finds
// nothing and the English source text is shown.
QString hubText(const char *text) { return QCoreApplication::translate("AdminHub", text); }
} // namespace

QList<AdminTile> adminTiles(std::optional<KestrinRole> role, const SchoolModules &modules) {
    const QString school = QStringLiteral("SCHOOL");
    const QString people = QStringLiteral("PEOPLE");
    const QString operations = QStringLiteral("OPERATIONS");
    QList<AdminTile> tiles{
        {QStringLiteral("/admin/school-settings"), school, false, QStringLiteral("school"), hubText(QT_TRANSLATE_NOOP("AdminHub", "School Settings")),
         hubText(QT_TRANSLATE_NOOP("AdminHub", "School details, operating days, closures")), 0},
        {QStringLiteral("/admin/children"), people, false, QStringLiteral("child_care"), hubText(QT_TRANSLATE_NOOP("AdminHub", "Manage Children")),
         hubText(QT_TRANSLATE_NOOP("AdminHub", "Add, view and edit enrolled children")), 1},
        {QStringLiteral("/admin/classes"), people, false, QStringLiteral("class"), hubText(QT_TRANSLATE_NOOP("AdminHub", "Manage Classes")),
         hubText(QT_TRANSLATE_NOOP("AdminHub", "View and configure classes")), 2},
        {QStringLiteral("/admin/staff"), people, false, QStringLiteral("badge"), hubText(QT_TRANSLATE_NOOP("AdminHub", "Staff Management")),
         hubText(QT_TRANSLATE_NOOP("AdminHub", "Invite staff and manage access")), 0},
    };
    // Without a role the tile stays out, so Billing is absent until a user with a fitting role is
    // there.
    if (role && canViewAllClasses(*role) && modules.billing)
        tiles << AdminTile{QStringLiteral("/billing"), operations, false, QStringLiteral("payments"), hubText(QT_TRANSLATE_NOOP("AdminHub", "Billing")),
                           hubText(QT_TRANSLATE_NOOP("AdminHub", "Invoices, fees, families and payments")), 3};
    tiles << AdminTile{QStringLiteral("/admin/incidents"), operations, false, QStringLiteral("warning"),
                       hubText(QT_TRANSLATE_NOOP("AdminHub", "Incident Reports")), hubText(QT_TRANSLATE_NOOP("AdminHub", "View all incident reports")), 4};
    tiles << AdminTile{QStringLiteral("/admin/audit"), operations, false, QStringLiteral("history"), hubText(QT_TRANSLATE_NOOP("AdminHub", "Audit Log")),
                       hubText(QT_TRANSLATE_NOOP("AdminHub", "View system audit trail")), 1};
    // Worked out on the finished list because Billing may be absent: OPERATIONS then opens with
    // Incident Reports instead. The tiles of a section must stand next to each other, or the
    // section is marked twice.
    QString previous;
    for (AdminTile &t : tiles) {
        t.firstOfSection = t.section != previous;
        previous = t.section;
    }
    return tiles;
}

AdminHubViewModel::AdminHubViewModel(QObject *parent) : ViewModel(parent) {
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool AdminHubViewModel::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application object also sees events sent to other objects, so the receiver
    // is checked before the list is rebuilt.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        update();
    return ViewModel::eventFilter(watched, event);
}

void AdminHubViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        const MaybeUser *held = state.valueOrNull();
        // No loaded value and a value without a user both leave the role unset.
        m_role = held && *held ? (*held)->role() : std::nullopt;
        update();
    });
    follow(schoolModulesProvider, [this](const AsyncValue<SchoolModules> &state) {
        const SchoolModules *modules = state.valueOrNull();
        m_modules = modules ? *modules : SchoolModules::defaults();
        update();
    });
}

void AdminHubViewModel::update() { m_tiles.setRecords(adminTiles(m_role, m_modules)); }

} // namespace kestrin

#include "moc_admin_hub.cpp"
