#pragma once

// The administration hub (/admin): a list of tiles in sections, each leading
// to one administration screen. Only the Billing tile depends on who looks
// and on the school's billing module.

#include "data/models/kestrin_role.h"
#include "features/school/school_modules.h"
#include "viewmodel/view_model.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace kestrin {

struct AdminTile {
    QString route;      // the screen the tile pushes; also its id
    QString section;    // "SCHOOL", "PEOPLE" or "OPERATIONS" (English in both languages)
    bool firstOfSection = false;
    QString iconName;
    QString title;
    QString subtitle;
    int accent = 0;     // 0 primary, 1 secondary, 2 tertiary, 3 warning, 4 destructive
    bool operator==(const AdminTile &) const = default;
};

// The tiles in order; Billing only for an administrative role with the
// billing module on.
QList<AdminTile> adminTiles(std::optional<KestrinRole> role, const SchoolModules &modules);

class AdminHubViewModel : public kestrin::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *tiles READ tiles CONSTANT)

public:
    explicit AdminHubViewModel(QObject *parent = nullptr);
    QAbstractItemModel *tiles() { return &m_tiles; }

protected:
    void attached() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    std::optional<KestrinRole> m_role;
    SchoolModules m_modules;
    RecordListModel<AdminTile> m_tiles{{{"route", &AdminTile::route},
                                        {"section", &AdminTile::section},
                                        {"firstOfSection", &AdminTile::firstOfSection},
                                        {"iconName", &AdminTile::iconName},
                                        {"title", &AdminTile::title},
                                        {"subtitle", &AdminTile::subtitle},
                                        {"accent", &AdminTile::accent}},
                                       &AdminTile::route};
};

} // namespace kestrin
