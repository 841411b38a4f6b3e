// The view of a router's page stack builds each page once: at start-up the
// window shows one login page (not a second copy sliding over the first),
// whether the stack reaches the view through a binding or as a property it is
// created with.
#include "qml_test_environment.h"

#include "core/router/router.h"
#include "test_waits.h"

#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QFloat16>
#include <QTest>

using namespace kestrin;
using namespace kestrin::test;

namespace {

QQuickItem *currentItem(QObject *view) { return view->property("currentItem").value<QQuickItem *>(); }

// Every page of the view (during a transition the old and the new one).
int pagesNamed(QObject *view, const QString &name) {
    int n = 0;
    for (QQuickItem *child : qobject_cast<QQuickItem *>(view)->childItems())
        n += child->objectName() == name ? 1 : 0;
    return n;
}

} // namespace

// Records every page a StackView shows, in order, and the most pages of one
// name it held at once (during a transition the old and the new one).
class ShownPages : public QObject {
    Q_OBJECT
public:
    ShownPages(QObject *view, QString watched) : m_view(view), m_watched(std::move(watched)) {
        QQmlProperty(view, QStringLiteral("currentItem")).connectNotifySignal(this, SLOT(record()));
        record();
    }
    QStringList shown;
    int mostAtOnce = 0;
    int made = 0; // distinct pages of the watched name

public slots:
    void record() {
        if (QQuickItem *item = currentItem(m_view))
            shown << item->objectName();
        look();
    }
    void look() {
        mostAtOnce = std::max(mostAtOnce, pagesNamed(m_view, m_watched));
        for (QQuickItem *child : qobject_cast<QQuickItem *>(m_view)->childItems()) {
            if (child->objectName() == m_watched && !m_seen.contains(child)) {
                m_seen << child;
                ++made;
            }
        }
    }

private:
    QObject *m_view;
    QString m_watched;
    QList<QPointer<QQuickItem>> m_seen;
};

class TestRouterView : public QObject {
    Q_OBJECT

private slots:
    void startUpShowsOneLoginPage() {
        QmlTestEnvironment env;
        env.window().resize(1280, 820);
        env.window().show();
        QObject *root = env.create(QUrl(QStringLiteral("qrc:/Kestrin/App/Main.qml")));
        QVERIFY2(root, qPrintable(env.warnings().join('\n')));
        QObject *view = root->findChild<QObject *>(QStringLiteral("rootRouterView"));
        QVERIFY(view);
        ShownPages pages(view, QStringLiteral("loginScreen"));
        // Every frame until the login page has stood alone for a while.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500) {
            QTest::qWait(5);
            pages.look();
        }
        QCOMPARE(pages.shown.last(), QStringLiteral("loginScreen"));
        QCOMPARE(pages.mostAtOnce, 1);
        QCOMPARE(pages.made, 1);
    }

    void aStackGivenAtCreationIsBuiltOnce() {
        QmlTestEnvironment env;
        env.window().show();
        RouterOptions o;
        o.routes.emplace_back(Route::screen(QStringLiteral("/login"), QStringLiteral("Kestrin.Features.Auth"),
                                            QStringLiteral("LoginScreen")));
        o.initialLocation = QStringLiteral("/login");
        Router router(std::move(o));
        QObject *view = env.create(QUrl(QStringLiteral("qrc:/Kestrin/App/core/router/RouterView.qml")),
                                   {{QStringLiteral("pageStack"), QVariant::fromValue<QObject *>(router.stack())}});
        QVERIFY(view);
        ShownPages pages(view, QStringLiteral("loginScreen"));
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(5);
            pages.look();
        }
        QCOMPARE(pages.mostAtOnce, 1);
        QCOMPARE(pages.made, 1);
        // A later change of the stack still reaches the view.
        router.pushPage(QStringLiteral("Kestrin.Features.Auth"), QStringLiteral("SignUpScreen"));
        KESTRIN_TRY_COMPARE(currentItem(view)->objectName(), QStringLiteral("signUpScreen"));
    }
};

QTEST_MAIN(TestRouterView)
#include "tst_router_view.moc"
