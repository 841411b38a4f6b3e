#pragma once

// The form of a new announcement: title, message, photos, urgent, and who
// it goes to (the whole school, the class it is locked to, or a class of the
// writer's choice), sent with its photos uploaded first.

#include "announcement_rules.h"

#include "data/models/school_class.h"
#include "viewmodel/choice_list_model.h"
#include "viewmodel/view_model.h"

#include <QQmlEngine>
#include <QList>
#include <QUrl>

namespace kestrin {

class PhotoRepository;

// Uploads the files one after another, in order; a file that gives no photo
// id is left out. Answers the ids in the files' order.
QCoro::Task<QStringList> uploadAnnouncementPhotos(std::shared_ptr<PhotoRepository> photos, QStringList files,
                                                  QString schoolId);

struct AnnouncementDraft {
    QString title;
    QString body;
    std::optional<QString> classId;
    bool urgent = false;
    QStringList photoFiles;
};

// Publishes the draft for the signed-in user's first school: its photos
// first, then the announcement (at the top of the held list). False without
// a user or a school role: nothing is stored.
QCoro::Task<bool> publishAnnouncement(ProviderContainer *container, AnnouncementDraft draft);

class CreateAnnouncementViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY formChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY textsChanged)
    Q_PROPERTY(QString message MEMBER m_message NOTIFY textsChanged)
    Q_PROPERTY(bool urgent MEMBER m_urgent NOTIFY formChanged)
    Q_PROPERTY(bool schoolWide READ schoolWide WRITE setSchoolWide NOTIFY formChanged)
    Q_PROPERTY(QString selectedClassId READ selectedClassId WRITE setSelectedClassId NOTIFY formChanged)
    Q_PROPERTY(QStringList photos READ photos NOTIFY photosChanged)
    Q_PROPERTY(bool classLocked READ classLocked NOTIFY formChanged)
    Q_PROPERTY(bool showSchoolWideSwitch READ showSchoolWideSwitch NOTIFY formChanged)
    Q_PROPERTY(bool showClassPicker READ showClassPicker NOTIFY formChanged)
    Q_PROPERTY(bool classesLoading READ classesLoading NOTIFY classesChanged)
    Q_PROPERTY(QString classesError READ classesError NOTIFY classesChanged)
    Q_PROPERTY(kestrin::ChoiceListModel *classChoices READ classChoices CONSTANT)
    Q_PROPERTY(QString titleError READ titleError NOTIFY errorsChanged)
    Q_PROPERTY(QString messageError READ messageError NOTIFY errorsChanged)
    Q_PROPERTY(QString classError READ classError NOTIFY errorsChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    using ViewModel::ViewModel;

    QString classId() const { return m_lockedClass.value_or(QString()); }
    void setClassId(const QString &id);
    bool schoolWide() const { return m_schoolWide; }
    void setSchoolWide(bool on);
    QString selectedClassId() const { return m_selected.value_or(QString()); }
    void setSelectedClassId(const QString &id);
    QStringList photos() const { return m_photos; }
    bool classLocked() const { return m_lockedClass.has_value(); }
    bool showSchoolWideSwitch() const { return kestrin::showsSchoolWideSwitch(m_role, classLocked()); }
    bool showClassPicker() const { return kestrin::showsClassPicker(m_role, classLocked(), m_schoolWide); }
    bool classesLoading() const { return m_classesState == ClassListState::Loading; }
    QString classesError() const { return m_classesError; }
    ChoiceListModel *classChoices() { return &m_classChoices; }
    QString titleError() const { return m_titleError; }
    QString messageError() const { return m_messageError; }
    QString classError() const { return m_classError; }
    bool sending() const { return m_sending; }

    // Picked files (local paths or file URLs) go after those already there.
    Q_INVOKABLE void addPhotos(const QList<QUrl> &files);
    Q_INVOKABLE void removePhoto(int index);
    Q_INVOKABLE void send();

    // For tests: the role the form was opened with.
    std::optional<KestrinRole> role() const { return m_role; }

signals:
    void formChanged();
    void textsChanged();
    void photosChanged();
    void classesChanged();
    void errorsChanged();
    void sendingChanged();
    // A floating snack bar.
    void notice(const QString &text);
    // Sent: the screen closes.
    void done();

protected:
    void attached() override;
    void showError(const QString &text) override { emit notice(text); }

private:

    std::optional<QString> m_lockedClass;
    std::optional<KestrinRole> m_role;
    bool m_roleKnown = false;
    bool m_schoolWide = false;
    bool m_schoolWideTouched = false;
    std::optional<QString> m_selected;
    QString m_title;
    QString m_message;
    bool m_urgent = false;
    QStringList m_photos;
    ClassListState m_classesState = ClassListState::Loading;
    QString m_classesError;
    ChoiceListModel m_classChoices;
    QString m_titleError;
    QString m_messageError;
    QString m_classError;
    // From the click until the announcement is stored and the form closes.
    BusyFlag m_sending{this, &CreateAnnouncementViewModel::sendingChanged};
};

} // namespace kestrin
