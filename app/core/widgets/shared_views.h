#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace kestrin {

// The rules of the shared list views (empty state and loading placeholders).
class SharedViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static constexpr int kShimmerPeriodMs = 1500;
    static constexpr qreal kShimmerBandHalfWidth = 0.3;

    // The three gradient stops of a placeholder at animation value `v` (0..1):
    // v - 0.3, v and v + 0.3, each clamped to 0..1.
    static QList<qreal> shimmerStopsAt(qreal v);
    Q_INVOKABLE QVariantList shimmerStops(qreal v) const {
        QVariantList out;
        for (qreal stop : shimmerStopsAt(v))
            out << stop;
        return out;
    }

    // The empty state's add button shows only with both a label and an action.
    static bool showsActionFor(const QString &label, bool hasAction) { return !label.isEmpty() && hasAction; }
    Q_INVOKABLE bool showsAction(const QString &label, const QJSValue &action) const {
        return showsActionFor(label, action.isCallable());
    }
};

} // namespace kestrin
