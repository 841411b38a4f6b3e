// What a list pays for its avatars: N avatars that only show initials, made
// and destroyed, beside N plain circles with initials (a rectangle and a
// label) in the same window, in the same run, the two interleaved. Also the
// objects each one holds, and an editable avatar before its first edit.

#include "qml_test_environment.h"

#include "bench_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>

#include <cstdio>

using namespace kestrin;

namespace {

constexpr int kCount = 400;
constexpr int kSamples = 15;

QByteArray page(const char *delegate) {
    return QByteArray(R"(import QtQuick
import QtQuick.Controls
import Kestrin.Shared
Column {
    Repeater {
        objectName: "repeater"
        model: )") + QByteArray::number(kCount) + "\n        delegate: " + delegate + "\n    }\n}\n";
}

// A circle with initials as a list would draw it without the avatar.
const char *kPlain = R"(Rectangle {
            required property int index
            width: 40; height: 40; radius: 20
            color: KestrinTheme.avatar.fill
            Label {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "AB" + parent.index
                color: KestrinTheme.avatar.tint
                font.family: KestrinTheme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        })";
const char *kShown = R"(KestrinAvatar { required property int index; radius: 20; initials: "AB" + index })";
const char *kEditable = R"(KestrinAvatar {
            required property int index
            radius: 20; initials: "AB" + index
            editable: true; uploadType: "user"; targetId: "u" + index
        })";

struct Figures {
    double ms = 0;
    int objects = 0;
};

// Makes the page of N in the window (the time taken), counts the objects of
// its items, and destroys it.
Figures makeOnce(QQmlComponent &component, QQuickWindow &window) {
    // What earlier pages left for the collector is collected before, not during.
    component.engine()->collectGarbage();
    QElapsedTimer timer;
    timer.start();
    QObject *object = component.create();
    auto *root = qobject_cast<QQuickItem *>(object);
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    root->setParentItem(window.contentItem());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    int objects = 0;
    for (QQuickItem *item : root->childItems())
        if (item->objectName() != QLatin1String("repeater"))
            objects += 1 + int(item->findChildren<QObject *>().size());
    delete root;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return {ms, objects};
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    test::QmlTestEnvironment env;
    env.window().show();

    QQmlComponent plain(&env.engine());
    plain.setData(page(kPlain), QUrl(QStringLiteral("file:///bench/PlainCircles.qml")));
    QQmlComponent shown(&env.engine());
    shown.setData(page(kShown), QUrl(QStringLiteral("file:///bench/ShownAvatars.qml")));
    QQmlComponent editable(&env.engine());
    editable.setData(page(kEditable), QUrl(QStringLiteral("file:///bench/EditableAvatars.qml")));
    for (QQmlComponent *c : {&plain, &shown, &editable})
        if (!c->isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(c->errorString()));
            return 1;
        }
    // Types loaded and caches warm before timing.
    for (int i = 0; i < 2; ++i)
        for (QQmlComponent *c : {&plain, &shown, &editable})
            makeOnce(*c, env.window());

    std::vector<double> plainMs, shownMs, editableMs, shownRatio, editableRatio;
    Figures plainF, shownF, editableF;
    for (int s = 0; s < kSamples; ++s) {
        // The order turns each sample, so neither side always goes first.
        Figures p, a, e;
        if (s % 2 == 0) {
            p = makeOnce(plain, env.window());
            a = makeOnce(shown, env.window());
            e = makeOnce(editable, env.window());
        } else {
            e = makeOnce(editable, env.window());
            a = makeOnce(shown, env.window());
            p = makeOnce(plain, env.window());
        }
        plainMs.push_back(p.ms);
        shownMs.push_back(a.ms);
        editableMs.push_back(e.ms);
        shownRatio.push_back(a.ms / p.ms);
        editableRatio.push_back(e.ms / p.ms);
        plainF = p;
        shownF = a;
        editableF = e;
    }
    const auto ps = bench::stats(plainMs), as = bench::stats(shownMs), es = bench::stats(editableMs);
    const auto ar = bench::stats(shownRatio), er = bench::stats(editableRatio);
    std::printf("%d items, %d samples, ms per item (min / median)\n", kCount, kSamples);
    std::printf("  plain circle      %.4f / %.4f  objects per item %.1f\n", ps.min / kCount, ps.median / kCount,
                double(plainF.objects) / kCount);
    std::printf("  shown avatar      %.4f / %.4f  objects per item %.1f\n", as.min / kCount, as.median / kCount,
                double(shownF.objects) / kCount);
    std::printf("  editable, no edit %.4f / %.4f  objects per item %.1f\n", es.min / kCount, es.median / kCount,
                double(editableF.objects) / kCount);
    std::printf("ratio shown avatar / plain circle:    min %.2f  median %.2f\n", ar.min, ar.median);
    std::printf("ratio editable avatar / plain circle: min %.2f  median %.2f\n", er.min, er.median);
    return 0;
}
