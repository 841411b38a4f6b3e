// Every route the demo teacher reaches, opened through the app as the teacher
// in English and Afrikaans (the table is route_table_check.h).
#include "route_table_check.h"

using namespace route_table;

class TestRouteTableTeacher : public QObject {
    Q_OBJECT

private slots:
    void routes_data() { addRows({Who::Teacher}); }
    void routes() { openRow(m_session); }
    void cleanupTestCase() { m_session.close(); }

private:
    Session m_session;
};

QTEST_MAIN(TestRouteTableTeacher)
#include "tst_route_table_teacher.moc"
