// JSON that arrives over the network: text nested deeper than any real
// document is refused like text that is not JSON, before it is parsed, so
// that no later copy or print of the value can overflow the stack.
#include "support/network_json.h"

#include <QTest>

using namespace kestrin;

namespace {

QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

} // namespace

class TestNetworkJson : public QObject {
    Q_OBJECT

private slots:
    void depthLimit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a row") << QByteArray("[{\"id\":\"a\",\"tags\":[\"x\"],\"meta\":{\"k\":[1,{\"j\":null}]}}]") << true;
        QTest::newRow("arrays at the limit") << nestedArrays(kMaxNetworkJsonDepth) << true;
        QTest::newRow("arrays one past the limit") << nestedArrays(kMaxNetworkJsonDepth + 1) << false;
        QTest::newRow("100,000 nested arrays") << nestedArrays(100000) << false;
        QTest::newRow("100,000 unclosed brackets") << QByteArray(100000, '[') << false;
        QTest::newRow("brackets inside a string") << QByteArray("[\"" + QByteArray(100000, '[') + "\"]") << true;
        QTest::newRow("an escaped quote keeps the string open")
            << QByteArray("[\"a\\\"[[[[[[[[[[[[\", 1]") << true;
        QTest::newRow("not JSON") << QByteArray("{\"a\": [1, 2,") << false;
        QTest::newRow("an HTML page") << QByteArray("<html><body>Bad gateway</body></html>") << false;
    }
    void depthLimit() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const auto parsed = parseNetworkJson(text);
        QCOMPARE(!parsed.is_discarded(), accepted);
        if (accepted) // a value that parsed copies and prints
            QCOMPARE(nlohmann::ordered_json(parsed).dump(), nlohmann::ordered_json::parse(text.toStdString()).dump());
    }
};

QTEST_GUILESS_MAIN(TestNetworkJson)
#include "tst_network_json.moc"
