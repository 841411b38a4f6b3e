// The pictures of the sign-in screen and the shell (the mascot, the field
// icons, the error banner's icon) all show, drawn by the app itself: showing
// them loads none of the image-format plugins installed on the machine.
#include "screen_harness.h"
#include "test_waits.h"

#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

// The image-format plugins this process has loaded ("libqjpeg.so", ...).
QStringList loadedImagePlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps unreadable)")};
    QStringList found;
    static const QRegularExpression plugin(QStringLiteral("/imageformats/([^/\\s]+)$"));
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const auto match = plugin.match(QString::fromUtf8(line));
        if (match.hasMatch() && !found.contains(match.captured(1)))
            found << match.captured(1);
    }
    return found;
}

// Every picture under `root` drawn from the app's assets, with a note of any
// that did not show at its size.
QStringList assetPictures(QQuickItem *root, QStringList *notShown) {
    QStringList sources;
    const auto items = root->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        const QUrl source = item->property("source").toUrl();
        if (source.scheme() != QLatin1String("image") || source.host() != QLatin1String("asset"))
            continue;
        if (!item->isVisible())
            continue;
        sources << source.path();
        const QSize expected = item->property("sourceSize").toSize();
        if (item->property("status").toInt() != 1 /* Ready */ || item->property("paintedWidth").toReal() <= 0 ||
            (expected.isValid() && item->property("implicitWidth").toReal() != expected.width()))
            *notShown << source.toString();
    }
    return sources;
}

} // namespace

class TestLoginPictures : public QObject {
    Q_OBJECT

private slots:
    void picturesShowWithoutImagePlugins() {
        ScreenHarness h;
        QQuickItem *login = h.waitFor(QStringLiteral("loginScreen"));
        QVERIFY(login);
        h.settle(300);

        // The mascot and the field icons.
        QStringList notShown;
        QStringList shown = assetPictures(login, &notShown);
        QVERIFY2(shown.contains(QStringLiteral("/images/mascot.png")), qPrintable(shown.join(' ')));
        QVERIFY2(shown.contains(QStringLiteral("/icons/mail.svg")), qPrintable(shown.join(' ')));
        QVERIFY2(shown.contains(QStringLiteral("/icons/eye.svg")), qPrintable(shown.join(' ')));
        QVERIFY2(notShown.isEmpty(), qPrintable(notShown.join(' ')));

        // The error banner's icon, after a refused sign-in.
        QVERIFY(h.typeInto(QStringLiteral("emailField"), demoEmail(DemoUser::Teacher)));
        QVERIFY(h.typeInto(QStringLiteral("passwordField"), QStringLiteral("not the password")));
        QVERIFY(h.click(QStringLiteral("signInButton")));
        QVERIFY(h.waitFor(QStringLiteral("errorBannerText")));
        h.settle(300);
        shown = assetPictures(login, &notShown);
        QVERIFY2(shown.contains(QStringLiteral("/icons/error.svg")), qPrintable(shown.join(' ')));
        QVERIFY2(notShown.isEmpty(), qPrintable(notShown.join(' ')));

        QVERIFY2(loadedImagePlugins().isEmpty(), qPrintable(loadedImagePlugins().join(' ')));
        h.clearWarnings();
    }
};

QTEST_MAIN(TestLoginPictures)
#include "tst_login_pictures.moc"
