#pragma once

// What the family screens decide: who may change families, the search, the
// names and counts shown, the family tab's view, the balance still owed, the
// billing list and the medical summary.

#include "data/models/billing_records.h"
#include "data/models/child.h"
#include "features/auth/auth_providers.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

namespace kestrin {

// Creating a family and changing a family, its children and parents: super
// admins and admins (the child profile's own linking follows the edit right).
bool canManageFamilies(const MaybeUser &user);

// The families whose display name, lower-cased, holds the query as typed
// (lower-cased, not trimmed); all for an empty query; in the list's order.
QList<billing::Family> searchFamilies(const QList<billing::Family> &families, const QString &query);

// A new family's name: the surname trimmed and " Family" (in every language).
QString newFamilyName(const QString &surname);

// The first character of a name, upper-cased, or `fallback` for an empty name.
QString familyInitial(const QString &name, const QString &fallback);

// "2 children · 1 parent" in the active language.
QString familyCountsLine(int children, int parents);
// "1 child" / "N children" of the link sheet.
QString familyChildCountText(int children);

// The Family tab of a child: the family's tree, or the notice without one.
enum class FamilyTabView { Tree, NoFamily };
FamilyTabView familyTabView(const std::optional<QString> &familyId);
// Whether the tree shows the family's children in a row (two or more) or
// only the profile's own child.
bool familyTreeShowsSiblings(int familyChildren);

// The outstanding balance: the final amounts of the lines neither paid nor
// cancelled. A partly paid line counts with its whole final amount (payments
// are not subtracted), online and offline alike.
double outstandingBalance(const QList<billing::FeeAssignmentWithDetails> &lines);

// The billing list: the first five outstanding lines, how many more are
// outstanding, and how many are paid.
struct BillingSplit {
    QList<billing::FeeAssignmentWithDetails> shown;
    int moreOutstanding = 0;
    int paid = 0;
};
BillingSplit splitBilling(const QList<billing::FeeAssignmentWithDetails> &lines);
QString moreOutstandingText(int more);   // "+2 more outstanding"
QString paidInvoicesText(int paid);      // "1 paid invoice" / "3 paid invoices"
QColor billingStatusColour(billing::FeeAssignmentStatus status);

// The medical summary's rows, in the children's order and each child's own:
// "Amahle: Peanuts" with the allergy's severity, then "Amahle: Asthma
// (Inhaler)"; `alert` when an allergy is severe or anaphylactic.
struct MedicalLine {
    QString text;
    std::optional<AllergenSeverity> severity; // allergies only
    bool operator==(const MedicalLine &) const = default;
};
struct MedicalSummary {
    QList<MedicalLine> allergies;
    QList<MedicalLine> conditions;
    bool alert = false;
    bool isEmpty() const { return allergies.isEmpty() && conditions.isEmpty(); }
};
MedicalSummary medicalSummary(const QList<Child> &children);

// A parent's full name split for the edit form (first word; the rest joined
// by single blanks) and joined again (trimmed parts, one blank).
struct NameParts {
    QString first;
    QString last;
    bool operator==(const NameParts &) const = default;
};
NameParts splitFullName(const QString &fullName);
QString joinFullName(const QString &first, const QString &last);

// An amount in rand as the app writes money ("R1 500,00").
QString randText(double amount);

} // namespace kestrin
