#pragma once

#include "provider.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace kestrin {

// A provider's value as seen by QML: state ("loading", "data" or "error"),
// value and error, with one change signal. The watch holds a subscription,
// so the provider stays alive while the view that owns the watch exists.
class ProviderWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by view models")
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariant value READ value NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    QString state() const { return m_state; }
    bool isLoading() const { return m_loading; }
    QVariant value() const { return m_value; }
    QString error() const { return m_error; }

    // Watches an asynchronous provider; `toVariant` turns its value into what QML shows.
    template<class P, class F>
    static ProviderWatch *watchAsync(ProviderContainer &container, const P &provider, F toVariant, QObject *parent) {
        auto *w = new ProviderWatch(parent);
        using State = typename P::State;
        auto apply = [w, toVariant](const State &v) {
            w->set(v.isLoading(), v.hasError(), v.hasValue() ? QVariant(toVariant(v.value())) : QVariant(),
                   v.errorText());
        };
        w->m_sub = container.listen(provider, [apply](const State *, const State &next) { apply(next); });
        apply(container.read(provider));
        return w;
    }

    // Watches a synchronous provider or notifier.
    template<class P, class F>
    static ProviderWatch *watchValue(ProviderContainer &container, const P &provider, F toVariant, QObject *parent) {
        auto *w = new ProviderWatch(parent);
        using State = typename P::State;
        w->m_sub = container.listen(provider, [w, toVariant](const State *, const State &next) {
            w->set(false, false, QVariant(toVariant(next)), {});
        });
        try {
            w->set(false, false, QVariant(toVariant(container.read(provider))), {});
        } catch (...) {
            w->set(false, true, {}, userErrorText(std::current_exception()));
        }
        return w;
    }

signals:
    void changed();

private:
    explicit ProviderWatch(QObject *parent) : QObject(parent) {}
    void set(bool loading, bool hasError, QVariant value, QString error) {
        m_loading = loading;
        m_state = loading ? QStringLiteral("loading") : hasError ? QStringLiteral("error") : QStringLiteral("data");
        m_value = std::move(value);
        m_error = std::move(error);
        emit changed();
    }

    Subscription m_sub;
    QString m_state = QStringLiteral("loading");
    bool m_loading = true;
    QVariant m_value;
    QString m_error;
};

} // namespace kestrin
