// Every screen the demo owner reaches in the app's smallest window (720 ×
// 560), light and dark, English and Afrikaans: nothing drawn over anything
// else, nothing out of its card (the walk is layout_walk.h).
#include "layout_walk.h"

using namespace layout_walk;

class TestLayoutOwnerNarrow : public QObject {
    Q_OBJECT

private slots:
    void screens_data() { addScreens({Who::Owner}); }
    void screens() { m_walk.check(); }
    void cleanupTestCase() { m_walk.close(); }

private:
    Walk m_walk{kNarrow};
};

QTEST_MAIN(TestLayoutOwnerNarrow)
#include "tst_layout_owner_narrow.moc"
