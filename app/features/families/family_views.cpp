/*
 * Holds the decisions and texts of the family screens as free functions that keep no state: each
 * result follows from the arguments and, for translated texts, the active language. The balance
 * and the billing list share one rule for what is still owed, isOutstanding(), so they agree on
 * which lines count. The edit form takes a parent's name apart with splitFullName(), and saving
 * puts it together with joinFullName().
 */
#include "family_views.h"

#include "data/models/rights.h"
#include "features/billing/billing_decisions.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace kestrin {

using billing::FeeAssignmentStatus;

bool canManageFamilies(const MaybeUser &user) { return can(user, Right::ManageFamilies); }

QList<billing::Family> searchFamilies(const QList<billing::Family> &families, const QString &query) {
    if (query.isEmpty())
        return families;
    const QString needle = query.toLower();
    QList<billing::Family> kept;
    for (const billing::Family &f : families)
        if (f.displayName.toLower().contains(needle))
            kept << f;
    return kept;
}

QString newFamilyName(const QString &surname) { return surname.trimmed() + QStringLiteral(" Family"); }

QString familyInitial(const QString &name, const QString &fallback) {
    const QString letter = firstLetterUpper(name);
    return letter.isEmpty() ? fallback : letter;
}

// Each count is translated by itself because %n picks the plural form for one number only. Both
// texts then go in with a single arg() call, so a "%" sequence in the first is not replaced by the
// second.
QString familyCountsLine(int children, int parents) {
    //: The counts of a family: "2 children · 1 parent".
    return QCoreApplication::translate("FamilyViews", "%1 · %2")
        .arg(QCoreApplication::translate("FamilyViews", "%n children", nullptr, children),
             QCoreApplication::translate("FamilyViews", "%n parents", nullptr, parents));
}

QString familyChildCountText(int children) {
    return QCoreApplication::translate("FamilyViews", "%n children", nullptr, children);
}

// A missing id and an empty one both mean no family.
FamilyTabView familyTabView(const std::optional<QString> &familyId) {
    return familyId && !familyId->isEmpty() ? FamilyTabView::Tree : FamilyTabView::NoFamily;
}

bool familyTreeShowsSiblings(int familyChildren) { return familyChildren >= 2; }

namespace {

// Defined by what it leaves out, so a status added later counts as owed until it is named here.
bool isOutstanding(FeeAssignmentStatus s) { return s != FeeAssignmentStatus::Paid && s != FeeAssignmentStatus::Cancelled; }

// Rounds instead of cutting off: 19.99 * 100.0 is slightly below 1999 as a double, and a plain
// cast would lose a cent.
qint64 cents(double rand) { return std::llround(rand * 100.0); }

} // namespace

// Adds whole cents so that binary fractions do not pile up: 0.10 and 0.20 become 10 + 20 = 30,
// returned as 0.30.
double outstandingBalance(const QList<billing::FeeAssignmentWithDetails> &lines) {
    qint64 total = 0;
    for (const auto &line : lines)
        if (isOutstanding(line.status))
            total += cents(line.finalAmount);
    return double(total) / 100.0;
}

// With seven outstanding lines, two paid and one cancelled, the first five outstanding are shown,
// moreOutstanding is 2 and paid is 2. The cancelled line is counted nowhere.
BillingSplit splitBilling(const QList<billing::FeeAssignmentWithDetails> &lines) {
    BillingSplit split;
    int outstanding = 0;
    for (const auto &line : lines) {
        if (line.status == FeeAssignmentStatus::Paid) {
            ++split.paid;
        } else if (isOutstanding(line.status)) {
            if (outstanding < 5)
                split.shown << line;
            ++outstanding;
        }
    }
    split.moreOutstanding = std::max(0, outstanding - 5);
    return split;
}

QString moreOutstandingText(int more) {
    return QCoreApplication::translate("FamilyViews", "+%1 more outstanding").arg(more);
}

QString paidInvoicesText(int paid) {
    return QCoreApplication::translate("FamilyViews", "%n paid invoices", nullptr, paid);
}

QColor billingStatusColour(FeeAssignmentStatus status) { return billing::statusAccent(status); }

MedicalSummary medicalSummary(const QList<Child> &children) {
    MedicalSummary s;
    for (const Child &c : children) {
        for (const ChildAllergy &a : c.allergies) {
            s.allergies << MedicalLine{c.firstName + QStringLiteral(": ") + a.allergen, a.severity};
            if (a.severity == AllergenSeverity::Severe || a.severity == AllergenSeverity::Anaphylactic)
                s.alert = true;
        }
    }
    for (const Child &c : children) {
        for (const ChildCondition &k : c.conditions) {
            QString text = c.firstName + QStringLiteral(": ") + k.conditionName;
            if (k.medication)
                text += QStringLiteral(" (") + *k.medication + QLatin1Char(')');
            // Conditions carry no severity, so only allergies can raise the alert.
            s.conditions << MedicalLine{text, std::nullopt};
        }
    }
    return s;
}

// "Anna Maria  van Wyk" gives "Anna" and "Maria van Wyk": SkipEmptyParts drops the doubled blank.
// A single word becomes the first name with an empty last name, which the parent form then asks
// for before saving.
NameParts splitFullName(const QString &fullName) {
    const int blank = int(fullName.indexOf(QLatin1Char(' ')));
    if (blank < 0)
        return {fullName, QString()};
    const QStringList rest = fullName.mid(blank + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {fullName.left(blank), rest.join(QLatin1Char(' '))};
}

QString joinFullName(const QString &first, const QString &last) {
    return first.trimmed() + QLatin1Char(' ') + last.trimmed();
}

QString randText(double amount) { return billing::formatCurrency(amount); }

} // namespace kestrin
