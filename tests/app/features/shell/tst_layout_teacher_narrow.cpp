// Every screen the demo teacher reaches, and those met signed out and waiting
// for access, in the app's smallest window (720 × 560), light and dark,
// English and Afrikaans: nothing drawn over anything else, nothing out of its
// card (the walk is layout_walk.h).
#include "layout_walk.h"

using namespace layout_walk;

class TestLayoutTeacherNarrow : public QObject {
    Q_OBJECT

private slots:
    void screens_data() { addScreens({Who::SignedOut, Who::Waiting, Who::Teacher}); }
    void screens() { m_walk.check(); }
    void cleanupTestCase() { m_walk.close(); }

private:
    Walk m_walk{kNarrow};
};

QTEST_MAIN(TestLayoutTeacherNarrow)
#include "tst_layout_teacher_narrow.moc"
