#pragma once

// Whether a text-input dialog may answer with what is typed: with
// `requireText`, only when something other than white space is typed. The
// answer is the text as typed; its caller trims it if it wants to.

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kestrin {

bool textInputAcceptable(const QString &text, bool requireText);

// The rule above for KestrinTextInputDialog.
class TextInputRule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool requireText READ requireText WRITE setRequireText NOTIFY changed)
    Q_PROPERTY(bool acceptable READ acceptable NOTIFY changed)

public:
    using QObject::QObject;
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool requireText() const { return m_requireText; }
    void setRequireText(bool require);
    bool acceptable() const { return textInputAcceptable(m_text, m_requireText); }

signals:
    void changed();

private:
    QString m_text;
    bool m_requireText = true;
};

} // namespace kestrin
