/*
 * Holds what is typed and whether text is required, and emits changed only when either differs;
 * acceptable is worked out anew at each read.
 */
#include "text_input_rule.h"

namespace kestrin {

bool textInputAcceptable(const QString &text, bool requireText) {
    return !requireText || !text.trimmed().isEmpty();
}

void TextInputRule::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void TextInputRule::setRequireText(bool require) {
    if (require == m_requireText)
        return;
    m_requireText = require;
    emit changed();
}

} // namespace kestrin

#include "moc_text_input_rule.cpp"
