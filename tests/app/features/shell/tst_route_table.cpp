// The route table test's own rows: every route of the app's table has a row
// (a new route without one fails here), and the routes met before a school
// role, signed out or waiting for access, in English and Afrikaans. The
// rows of the owner, the headmaster and the teacher run in programs of
// their own (tst_route_table_<who>), side by side.
#include "route_table_check.h"

using namespace route_table;

class TestRouteTable : public QObject {
    Q_OBJECT

private slots:
    void everyRouteHasARow() { checkEveryRouteHasARow(); }

    // Every row names people who reach it and a screen.
    void rowsAreWhole() {
        for (const Row &row : rows()) {
            QVERIFY2(!row.who.isEmpty() && !row.screen.isEmpty(), qPrintable(row.pattern));
            QVERIFY2((row.kind == Kind::Pushed) == !row.from.isEmpty(), qPrintable(row.pattern));
            QVERIFY2((row.kind == Kind::Redirect) == !row.lands.isEmpty(), qPrintable(row.pattern));
        }
    }

    void routes_data() { addRows({Who::SignedOut, Who::Waiting}); }
    void routes() { openRow(m_session); }
    void cleanupTestCase() { m_session.close(); }

private:
    Session m_session;
};

QTEST_MAIN(TestRouteTable)
#include "tst_route_table.moc"
