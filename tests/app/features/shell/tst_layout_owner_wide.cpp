// Every screen the demo owner reaches in a wide window (1400 × 950), light and
// dark, English and Afrikaans: nothing drawn over anything else, nothing out
// of its card (the walk is layout_walk.h).
#include "layout_walk.h"

using namespace layout_walk;

class TestLayoutOwnerWide : public QObject {
    Q_OBJECT

private slots:
    void screens_data() { addScreens({Who::Owner}); }
    void screens() { m_walk.check(); }
    void cleanupTestCase() { m_walk.close(); }

private:
    Walk m_walk{kWide};
};

QTEST_MAIN(TestLayoutOwnerWide)
#include "tst_layout_owner_wide.moc"
