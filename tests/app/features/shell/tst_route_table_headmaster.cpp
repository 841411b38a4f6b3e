// Every route the demo headmaster reaches, opened through the app as the headmaster
// in English and Afrikaans (the table is route_table_check.h).
#include "route_table_check.h"

using namespace route_table;

class TestRouteTableHeadmaster : public QObject {
    Q_OBJECT

private slots:
    void routes_data() { addRows({Who::Headmaster}); }
    void routes() { openRow(m_session); }
    void cleanupTestCase() { m_session.close(); }

private:
    Session m_session;
};

QTEST_MAIN(TestRouteTableHeadmaster)
#include "tst_route_table_headmaster.moc"
