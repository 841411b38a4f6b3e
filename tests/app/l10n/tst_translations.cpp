// Every English text of the code has its Afrikaans form in the catalogue, and
// every text with a count its English singular and plural forms. The texts
// are extracted afresh from the sources with lupdate, so a text added without
// running the update script fails here too.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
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
    QStringList forms; // of a plural translation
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
                if (!current.plural) {
                    current.translation = xml.readElementText();
                    continue;
                }
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"numerusform")
                        current.forms << xml.readElementText();
                    else
                        xml.skipCurrentElement();
                }
                current.translation = current.forms.join(QString());
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            inMessage = false;
            out << current;
        }
    }
    return out;
}

// The texts of the code as lupdate extracts them for `language`.
QList<Message> extract(const QString &language, bool pluralOnly, const QTemporaryDir &dir) {
    QStringList args{"-silent", "-locations", "none", "-source-language", "en", "-target-language", language};
    if (pluralOnly)
        args << "-pluralonly";
    const QString extracted = dir.filePath(QStringLiteral("extracted_%1.ts").arg(language));
    args << "app" << "kestrin_shared" << "-ts" << extracted;
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(KESTRIN_SOURCE_DIR));
    lupdate.start(QStringLiteral(KESTRIN_LUPDATE), args);
    if (!lupdate.waitForFinished(120000) || lupdate.exitCode() != 0)
        return {};
    return readTs(extracted);
}

// The texts of `texts` that `catalogue` lacks or leaves unfinished or empty
// (a plural needs `forms` non-empty forms).
QStringList missingIn(const QString &catalogue, const QList<Message> &texts, int forms) {
    QHash<QString, Message> known;
    for (const Message &m : readTs(catalogue))
        known.insert(m.context + QChar(0) + m.source, m);
    QStringList missing;
    for (const Message &m : texts) {
        const auto it = known.constFind(m.context + QChar(0) + m.source);
        bool complete = it != known.cend() && it->finished && !it->translation.trimmed().isEmpty();
        if (complete && m.plural) {
            complete = it->forms.size() == forms;
            for (const QString &form : it->forms)
                complete = complete && form.contains(QStringLiteral("%n"));
        }
        if (!complete)
            missing << QStringLiteral("%1: \"%2\"").arg(m.context, m.source);
    }
    return missing;
}

// The C++ sources of the app, with their paths relative to the source tree.
QList<QPair<QString, QString>> cppSources() {
    QList<QPair<QString, QString>> out;
    const QDir root(QStringLiteral(KESTRIN_SOURCE_DIR));
    for (const QString &top : {QStringLiteral("app"), QStringLiteral("kestrin_shared")}) {
        QDirIterator it(root.filePath(top), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                out.append({root.relativeFilePath(f.fileName()), QString::fromUtf8(f.readAll())});
        }
    }
    return out;
}

// Where a text would be filed under another context than the one it is looked
// up in, not filed as a plural although it has a count, or not read at all.
QStringList misfiledTexts() {
    static const QRegularExpression helperDef(
        QStringLiteral(R"(QString\s+(\w+)\s*\(\s*const\s+char\s*\*\s*\w+[^)]*\)\s*(?:const\s*)?\{\s*)"
                       R"(return\s+QCoreApplication::translate\()"));
    static const QRegularExpression pluralNoop(QStringLiteral(R"(QT_TRANSLATE_NOOP\(\s*"[^"]*"\s*,\s*"[^"]*%n)"));
    // lupdate does not finish on a count given as a call with two arguments.
    static const QRegularExpression nestedCount(
        QStringLiteral(R"(translate\(\s*"[^"]*"\s*,\s*"(?:[^"\\]|\\.)*"\s*,\s*nullptr\s*,\s*[\w:]+\([^();]*,)"));
    QStringList out;
    for (const auto &[path, text] : cppSources()) {
        auto defs = helperDef.globalMatch(text);
        while (defs.hasNext()) {
            const QString name = defs.next().captured(1);
            const QRegularExpression literalCall(
                QStringLiteral(R"((?<![\w:.>]))") + QRegularExpression::escape(name) + QStringLiteral(R"(\(\s*")"));
            if (literalCall.match(text).hasMatch())
                out << path + QStringLiteral(": ") + name +
                           QStringLiteral("(\"…\") is filed under the enclosing scope; wrap the text in "
                                          "QT_TRANSLATE_NOOP with the context it is looked up in");
        }
        if (pluralNoop.match(text).hasMatch())
            out << path + QStringLiteral(": a text with %n in QT_TRANSLATE_NOOP is not filed as a plural");
        if (nestedCount.match(text).hasMatch())
            out << path + QStringLiteral(": a count given as a call with several arguments stops lupdate");
    }
    return out;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // Texts looked up through a helper of a file reach the catalogue under the
    // helper's context, and texts with a count as plurals.
    void everyTextIsFiledWhereItIsLookedUp() {
        const QStringList misfiled = misfiledTexts();
        QVERIFY2(misfiled.isEmpty(), qPrintable(misfiled.join('\n')));
    }

    void everyTextHasItsAfrikaansForm() {
        QTemporaryDir dir;
        const QList<Message> texts = extract(QStringLiteral("af"), false, dir);
        QVERIFY2(!texts.isEmpty(), "lupdate found no texts");
        // Afrikaans, like English, has a singular and a plural.
        const QStringList missing = missingIn(QStringLiteral(KESTRIN_SOURCE_DIR "/app/l10n/kestrin_af.ts"), texts, 2);
        QVERIFY2(missing.isEmpty(),
                 qPrintable("Texts without an Afrikaans form (run scripts/update-translations.sh and translate):\n" +
                            missing.join('\n')));
    }

    void everyPluralHasItsEnglishForms() {
        QTemporaryDir dir;
        const QList<Message> texts = extract(QStringLiteral("en"), true, dir);
        QVERIFY2(!texts.isEmpty(), "lupdate found no texts with a count");
        for (const Message &m : texts)
            QVERIFY2(m.plural, qPrintable(m.source));
        const QStringList missing = missingIn(QStringLiteral(KESTRIN_SOURCE_DIR "/app/l10n/kestrin_en.ts"), texts, 2);
        QVERIFY2(missing.isEmpty(),
                 qPrintable("Texts with a count without their English forms (run scripts/update-translations.sh and "
                            "write them):\n" +
                            missing.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
