#pragma once

// Field checks of the sign-in and sign-up forms and the invite-code
// formatter. Each check answers the message to show under its field, in the
// active language, or the empty text when the value is valid.

#include <QString>

namespace kestrin::auth_forms {

// Required after trimming; must hold an at sign.
QString validateEmail(const QString &email);
// Not trimmed: required, at least 6 characters.
QString validateLoginPassword(const QString &password);
// Not trimmed: required, at least 8 characters.
QString validateSignUpPassword(const QString &password);
// Required after trimming.
QString validateRequired(const QString &value);
// Required after trimming; 8 characters once the dashes are taken out.
QString validateInviteCode(const QString &code);

// What the invite-code field shows after an edit that produced `newText`:
// ASCII letters and digits only, upper case, at most 8, a dash after the
// fourth when there are more than four. The caret goes to the end.
QString formatInviteCode(const QString &newText);

// A failure's text as the sign-up screen shows it: without "Exception: ".
QString failureText(const QString &message);

} // namespace kestrin::auth_forms
