/*
 * Stateless text functions, where each check answers for the first rule that fails, so a missing
 * value is reported before its length or format. What formatInviteCode makes of eight letters or
 * digits passes validateInviteCode, which takes the dash out again.
 */
#include "auth_forms.h"

#include <QCoreApplication>

namespace kestrin::auth_forms {

namespace {
// The context has to equal the one in the QT_TRANSLATE_NOOP marks: those only mark the text for
// extraction, and the lookup happens here, at each call.
QString translated(const char *text) { return QCoreApplication::translate("AuthForms", text); }
} // namespace

QString validateRequired(const QString &value) {
    return value.trimmed().isEmpty() ? translated(QT_TRANSLATE_NOOP("AuthForms", "Required")) : QString();
}

QString validateEmail(const QString &email) {
    if (email.trimmed().isEmpty())
        return translated(QT_TRANSLATE_NOOP("AuthForms", "Required"));
    if (!email.contains(QLatin1Char('@')))
        return translated(QT_TRANSLATE_NOOP("AuthForms", "Enter a valid email"));
    return {};
}

QString validateLoginPassword(const QString &password) {
    if (password.isEmpty())
        return translated(QT_TRANSLATE_NOOP("AuthForms", "Required"));
    if (password.size() < 6)
        return translated(QT_TRANSLATE_NOOP("AuthForms", "Too short"));
    return {};
}

QString validateSignUpPassword(const QString &password) {
    if (password.isEmpty())
        return translated(QT_TRANSLATE_NOOP("AuthForms", "Required"));
    if (password.size() < 8)
        return translated(QT_TRANSLATE_NOOP("AuthForms", "At least 8 characters"));
    return {};
}

QString validateInviteCode(const QString &code) {
    if (code.trimmed().isEmpty())
        return translated(QT_TRANSLATE_NOOP("AuthForms", "Enter your invite code"));
    QString bare = code;
    // ABCD-EFGH counts as 8 and passes; ABC-DEFG is 8 characters as typed but counts as 7 and
    // fails.
    bare.remove(QLatin1Char('-'));
    if (bare.size() < 8)
        return translated(QT_TRANSLATE_NOOP("AuthForms", "Code should be XXXX-XXXX format"));
    return {};
}

QString formatInviteCode(const QString &newText) {
    QString out;
    for (const QChar c : newText) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out += c;
        else if (u >= u'a' && u <= u'z')
            out += QChar(char16_t(u - u'a' + u'A'));
        // Counted before the dash goes in, so the result has at most 9 characters: ab1-2cd becomes
        // AB12CD, then AB12-CD.
        if (out.size() == 8)
            break;
    }
    // Exactly four get no dash; otherwise deleting the dash would bring it straight back.
    if (out.size() > 4)
        out.insert(4, QLatin1Char('-'));
    return out;
}

QString failureText(const QString &message) {
    QString out = message;
    out.remove(QStringLiteral("Exception: "));
    return out;
}

} // namespace kestrin::auth_forms
