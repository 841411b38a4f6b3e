#pragma once

// The notices branch: the school's announcements split into the active ones
// and those cleared on this device ("Past"), clearing and moving back,
// deleting (administrators), the detail of one, and the photos of a notice.

#include "announcement_providers.h"
#include "announcement_rules.h"

#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QQmlEngine>
#include <QVariantMap>

namespace kestrin {

struct AnnouncementRow {
    QString announcementId;
    QString title;
    QString body;
    bool urgent = false;
    bool cleared = false;
    bool schoolWide = true;
    QString audience;
    QString age;
    QString status;
    bool sent = false;
    int photoCount = 0;
    QStringList photoKeys;
    bool operator==(const AnnouncementRow &) const = default;
};

AnnouncementRow announcementRow(const Announcement &a, bool cleared, const QDateTime &now);

class AnnouncementsViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *active READ active CONSTANT)
    Q_PROPERTY(QAbstractItemModel *past READ past CONSTANT)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY listsChanged)
    Q_PROPERTY(int pastCount READ pastCount NOTIFY listsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY listsChanged)
    Q_PROPERTY(QString pastHeader READ pastHeader NOTIFY listsChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY rightsChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY rightsChanged)
    // The class a new announcement is locked to ("" for none).
    Q_PROPERTY(QString createClassId READ createClassId NOTIFY rightsChanged)

public:
    using ViewModel::ViewModel;

    AsyncState *state() { return &m_state; }
    QAbstractItemModel *active() { return &m_active; }
    QAbstractItemModel *past() { return &m_past; }
    int activeCount() const { return int(m_active.rowCount()); }
    int pastCount() const { return int(m_past.rowCount()); }
    int totalCount() const { return activeCount() + pastCount(); }
    QString pastHeader() const { return pastHeaderText(pastCount()); }
    bool canCreate() const { return m_canCreate; }
    bool canDelete() const { return m_canDelete; }
    QString createClassId() const { return m_createClass.value_or(QString()); }

    // The refresh button and the pull: loads the list again.
    Q_INVOKABLE void refresh();
    // The screen is shown (again): the list is read again, the one held
    // staying on show until the new one arrives. The first showing reads it
    // only when it was loaded before the screen opened (by the home page).
    Q_INVOKABLE void shown();
    Q_INVOKABLE void clear(const QString &id);
    Q_INVOKABLE void unclear(const QString &id);
    // Deletes it (administrators only); a failure shows nothing.
    Q_INVOKABLE void remove(const QString &id);
    // What the detail sheet shows of one announcement: title, body, urgent,
    // time, audience, schoolWide, creator, status, sent, photoKeys; empty
    // when it is not in the list.
    Q_INVOKABLE QVariantMap detail(const QString &id) const;

signals:
    void listsChanged();
    void rightsChanged();

protected:
    void attached() override;

private:
    void show();

    AsyncState m_state;
    std::optional<QList<Announcement>> m_announcements;
    QStringList m_cleared;
    bool m_canCreate = false;
    bool m_shownBefore = false;
    bool m_heldBeforeOpening = false;
    bool m_canDelete = false;
    std::optional<QString> m_createClass;
    RecordListModel<AnnouncementRow> m_active{{{"announcementId", &AnnouncementRow::announcementId},
                                              {"title", &AnnouncementRow::title},
                                              {"body", &AnnouncementRow::body},
                                              {"urgent", &AnnouncementRow::urgent},
                                              {"cleared", &AnnouncementRow::cleared},
                                              {"schoolWide", &AnnouncementRow::schoolWide},
                                              {"audience", &AnnouncementRow::audience},
                                              {"age", &AnnouncementRow::age},
                                              {"status", &AnnouncementRow::status},
                                              {"sent", &AnnouncementRow::sent},
                                              {"photoCount", &AnnouncementRow::photoCount},
                                              {"photoKeys", &AnnouncementRow::photoKeys}},
                                             &AnnouncementRow::announcementId};
    RecordListModel<AnnouncementRow> m_past{{{"announcementId", &AnnouncementRow::announcementId},
                                            {"title", &AnnouncementRow::title},
                                            {"body", &AnnouncementRow::body},
                                            {"urgent", &AnnouncementRow::urgent},
                                            {"cleared", &AnnouncementRow::cleared},
                                            {"schoolWide", &AnnouncementRow::schoolWide},
                                            {"audience", &AnnouncementRow::audience},
                                            {"age", &AnnouncementRow::age},
                                            {"status", &AnnouncementRow::status},
                                            {"sent", &AnnouncementRow::sent},
                                            {"photoCount", &AnnouncementRow::photoCount},
                                            {"photoKeys", &AnnouncementRow::photoKeys}},
                                           &AnnouncementRow::announcementId};
};

// The signed URLs of a notice's photos, looked up one after another in key
// order (the photo's storage key, then its URL); a key that fails is left
// out. `limit` 0: every key.
class AnnouncementPhotoUrls : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList photoKeys READ photoKeys WRITE setPhotoKeys NOTIFY photoKeysChanged)
    Q_PROPERTY(int limit MEMBER m_limit NOTIFY photoKeysChanged)
    Q_PROPERTY(QStringList urls READ urls NOTIFY urlsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY urlsChanged)
    // Loaded without any URL: the strip shows nothing, not even "+N".
    Q_PROPERTY(bool empty READ empty NOTIFY urlsChanged)
    // The "+N" box after a preview's thumbnails (a `limit` of 4); empty when none shows.
    Q_PROPERTY(QString moreText READ moreText NOTIFY urlsChanged)

public:
    using ViewModel::ViewModel;
    QStringList photoKeys() const { return m_keys; }
    void setPhotoKeys(const QStringList &keys);
    QStringList urls() const { return m_urls; }
    bool loaded() const { return m_loaded; }
    bool empty() const;
    QString moreText() const;

signals:
    void photoKeysChanged();
    void urlsChanged();

protected:
    void attached() override;

private:
    void loadFrom(int index);

    QStringList m_keys;
    int m_limit = 0;
    QStringList m_urls;
    bool m_loaded = false;
};

} // namespace kestrin
