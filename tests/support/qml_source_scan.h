#pragma once

// Reading the project's QML sources as text, for the checks that scan every
// view for a pattern (literal styles, plain toolkit buttons).

#include "qml_test_environment.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace kestrin::test {

// `text` with its comments blanked out (line breaks kept, so line numbers
// stay); strings untouched, a "//" inside one included.
inline QString withoutComments(const QString &text) {
    QString out = text;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            quote = c;
        } else if (c == u'/' && next == u'/') {
            while (i < out.size() && out.at(i) != u'\n')
                out[i++] = u' ';
        } else if (c == u'/' && next == u'*') {
            for (; i < out.size() && !(out.at(i) == u'*' && i + 1 < out.size() && out.at(i + 1) == u'/'); ++i)
                if (out.at(i) != u'\n')
                    out[i] = u' ';
            if (i + 1 < out.size())
                out[i] = out[i + 1] = u' ';
            ++i;
        }
    }
    return out;
}

struct QmlSource {
    QString relativePath; // from the source tree's root, e.g. "app/features/…/X.qml"
    QStringList lines;    // comments blanked out
};

// Every QML file of the project, read; a file that cannot be read is named in
// `unreadable` (the caller fails on it).
inline std::vector<QmlSource> projectQmlSourceLines(QStringList *unreadable) {
    const QDir root(QStringLiteral(KESTRIN_SOURCE_DIR));
    std::vector<QmlSource> sources;
    for (const QString &path : QmlTestEnvironment::projectQmlSources()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (unreadable)
                *unreadable << path;
            continue;
        }
        sources.push_back({root.relativeFilePath(path), withoutComments(QString::fromUtf8(file.readAll())).split(u'\n')});
    }
    return sources;
}

} // namespace kestrin::test
