#pragma once

// The state of an asynchronous value as every screen reads it: loading (no
// value yet), data, error, or refreshing (a value is shown while a newer one
// loads), with the error's text and whether the value shown is the copy kept
// on this machine. One object per shown value, owned by its view model.
//
//   QML:  ShimmerList { visible: vm.classesState.loading }
//         KestrinEmptyState { visible: vm.classesState.status === AsyncState.Error }

#include "state/async_value.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kestrin {

class AsyncState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by view models")
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool fromCache READ isFromCache NOTIFY changed)

public:
    enum class Status {
        Loading,    // nothing to show yet
        Data,       // a value, settled
        Error,      // the last load failed (hasData tells whether an older value is still shown)
        Refreshing, // a value is shown while a newer one loads
    };
    Q_ENUM(Status)

    explicit AsyncState(QObject *parent = nullptr) : QObject(parent) {}

    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Status::Loading; }
    bool isRefreshing() const { return m_status == Status::Refreshing; }
    bool hasData() const { return m_hasData; }
    bool hasError() const { return m_status == Status::Error; }
    QString error() const { return m_error; }
    bool isFromCache() const { return m_fromCache; }

    template<class T>
    void set(const AsyncValue<T> &value) {
        Status status = Status::Data;
        if (value.isLoading())
            status = value.hasValue() ? Status::Refreshing : Status::Loading;
        else if (value.hasError())
            status = Status::Error;
        apply(status, value.hasValue(), value.hasError() ? value.errorText() : QString(), value.isFromCache());
    }

    // Sets the state directly (for values that are not providers').
    void apply(Status status, bool hasData, const QString &error = {}, bool fromCache = false);

signals:
    void changed();

private:
    Status m_status = Status::Loading;
    bool m_hasData = false;
    QString m_error;
    bool m_fromCache = false;
};

} // namespace kestrin
