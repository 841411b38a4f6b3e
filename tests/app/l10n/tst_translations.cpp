// Every English text of the code has its Afrikaans form in the catalogue.
// The texts are extracted afresh from the sources with lupdate, so a text
// added without running the update script fails here too.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = true;
    bool plural = false;
};

QList<Message> readTs(const QString &path) {
    QList<Message> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    QString context;
    Message current;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"name" && !inMessage)
                context = xml.readElementText();
            else if (name == u"message") {
                inMessage = true;
                current = Message{context, {}, {}, true, xml.attributes().value("numerus") == u"yes"};
            } else if (name == u"source" && inMessage)
                current.source = xml.readElementText();
            else if (name == u"translation" && inMessage) {
                const auto type = xml.attributes().value("type");
                current.finished = type != u"unfinished" && type != u"vanished" && type != u"obsolete";
                current.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            inMessage = false;
            out << current;
        }
    }
    return out;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void everyTextHasItsAfrikaansForm() {
        const QString root = QStringLiteral(KESTRIN_SOURCE_DIR);
        const QString catalogue = root + "/app/l10n/kestrin_af.ts";
        QTemporaryDir dir;
        const QString extracted = dir.filePath("extracted.ts");
        QProcess lupdate;
        lupdate.setWorkingDirectory(root);
        lupdate.start(QStringLiteral(KESTRIN_LUPDATE),
                      {"-silent", "-locations", "none", "-source-language", "en", "-target-language", "af", "app",
                       "kestrin_shared", "-ts", extracted});
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);

        QHash<QString, Message> known;
        for (const Message &m : readTs(catalogue))
            known.insert(m.context + QChar(0) + m.source, m);

        QStringList missing;
        const QList<Message> texts = readTs(extracted);
        QVERIFY2(!texts.isEmpty(), "lupdate found no texts");
        for (const Message &m : texts) {
            const auto it = known.constFind(m.context + QChar(0) + m.source);
            if (it == known.cend() || !it->finished || it->translation.trimmed().isEmpty())
                missing << QStringLiteral("%1: \"%2\"").arg(m.context, m.source);
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable("Texts without an Afrikaans form (run scripts/update-translations.sh and translate):\n" +
                            missing.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
