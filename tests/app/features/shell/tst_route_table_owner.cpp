// Every route the demo owner reaches, opened through the app as the owner
// in English and Afrikaans (the table is route_table_check.h).
#include "route_table_check.h"

using namespace route_table;

class TestRouteTableOwner : public QObject {
    Q_OBJECT

private slots:
    void routes_data() { addRows({Who::Owner}); }
    void routes() { openRow(m_session); }
    void cleanupTestCase() { m_session.close(); }

private:
    Session m_session;
};

QTEST_MAIN(TestRouteTableOwner)
#include "tst_route_table_owner.moc"
