#pragma once

// Text from the school's data, the local store or a person is shown exactly
// as written. Views draw it with a plain label (KestrinPlainLabel, or any
// label with `textFormat: Text.PlainText`); the helpers here serve the few
// places where that is not enough:
//  - a fixed sentence that styles some of its parts (a bold name) is built
//    from runs whose text is escaped, never by pasting data into markup;
//  - a toolkit control that reads "&" as a shortcut marker gets it doubled;
//  - a toolkit item with a text of its own (a field's hint) is told to draw
//    it plainly.

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

class QQuickItem;

namespace kestrin {

// One part of a styled sentence.
struct TextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    QColor colour; // invalid: the label's own colour
};

// `text` with every character that markup would read (<, >, &, quotes)
// escaped and line breaks kept: safe inside styled or rich text.
QString escapedForMarkup(const QString &text);

// The runs as styled text (for `textFormat: Text.StyledText`): each run's
// text escaped, bold, italic and colour as asked.
QString styledRuns(const QList<TextRun> &runs);

// `text` for a control that reads "&" as a shortcut marker: every "&" doubled,
// so that it shows as written ("Wet & Dirty").
QString literalAmpersands(const QString &text);

// Makes every text item inside `item` (a field's hint, a control's own label)
// draw plain text. Answers how many it changed.
int showAsWritten(QQuickItem *item);

// The helpers above for QML (singleton `KestrinText` of Kestrin.Shared).
class KestrinText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Runs as maps {text, bold, italic, color}.
    Q_INVOKABLE QString runs(const QVariantList &runs) const;
    Q_INVOKABLE QString escaped(const QString &text) const { return escapedForMarkup(text); }
    Q_INVOKABLE QString literalAmpersands(const QString &text) const { return kestrin::literalAmpersands(text); }
    Q_INVOKABLE int showAsWritten(QQuickItem *item) const { return kestrin::showAsWritten(item); }
};

} // namespace kestrin
