/*
 * Turns arbitrary text into forms that Qt Quick labels and controls display literally. Markup is
 * assembled in one direction: runs() converts QML values to TextRun, styledRuns() wraps each in
 * tags, and escapedForMarkup() has already neutralised its text. showAsWritten() works on live
 * items instead, walking their visual children.
 */
#include "plain_text.h"

#include <QQuickItem>
#include <QVariantMap>

namespace kestrin {

QString escapedForMarkup(const QString &text) {
    QString out = text.toHtmlEscaped();
    // Follows toHtmlEscaped(), which leaves single quotes alone; done earlier, the & of this
    // entity would itself be escaped.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    // The pair goes before the lone \n, or each Windows line break would leave a stray \r.
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    out.replace(QChar::LineSeparator, QLatin1String("<br>"));
    return out;
}

QString styledRuns(const QList<TextRun> &runs) {
    QString out;
    for (const TextRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        // Escaped before any tag is added, so only the tags written here act as markup.
        QString part = escapedForMarkup(run.text);
        if (run.italic)
            part = QLatin1String("<i>") + part + QLatin1String("</i>");
        if (run.bold)
            part = QLatin1String("<b>") + part + QLatin1String("</b>");
        // Opaque red gives #ff0000, at alpha 128 #80ff0000. Both arguments go into one arg() call,
        // so a "%1" within the text is not replaced.
        if (run.colour.isValid())
            part = QStringLiteral("<font color=\"%1\">%2</font>")
                       .arg(run.colour.name(run.colour.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb), part);
        out += part;
    }
    return out;
}

QString literalAmpersands(const QString &text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

// Recurses through the descendants; the item passed in is itself neither changed nor counted.
int showAsWritten(QQuickItem *item) {
    if (!item)
        return 0;
    int changed = 0;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        // Text and its kinds (a hint, a control's label); TextInput is always plain.
        if (child->inherits("QQuickText") || child->inherits("QQuickTextEdit")) {
            if (child->property("textFormat").toInt() != 0) {
                child->setProperty("textFormat", 0); // PlainText
                ++changed;
            }
        }
        changed += showAsWritten(child);
    }
    return changed;
}

QString KestrinText::runs(const QVariantList &runs) const {
    QList<TextRun> parts;
    for (const QVariant &value : runs) {
        const QVariantMap map = value.toMap();
        // An entry that is no map, such as a bare string, becomes an unstyled run.
        if (map.isEmpty()) {
            TextRun run;
            run.text = value.toString();
            parts.append(run);
            continue;
        }
        TextRun run;
        run.text = map.value(QStringLiteral("text")).toString();
        run.bold = map.value(QStringLiteral("bold")).toBool();
        run.italic = map.value(QStringLiteral("italic")).toBool();
        const QVariant colour = map.value(QStringLiteral("color"));
        if (colour.isValid())
            run.colour = colour.value<QColor>();
        parts.append(run);
    }
    return styledRuns(parts);
}

} // namespace kestrin

#include "moc_plain_text.cpp"
