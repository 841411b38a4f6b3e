/*
 * Turns billing records, statuses and roles into the texts, colours, icon names and yes/no answers
 * of the billing screens, and reads typed amounts back into numbers. The functions share no state:
 * a result follows from the arguments, the loaded translation and, for an invoice map without a
 * readable due date, the clock. Amounts that are shown, summed or subtracted go through whole
 * cents, so a balance or total agrees with the figures printed beside it. invoiceToVariant and
 * invoiceFromVariant are a pair and have to use the same keys.
 */
#include "billing_decisions.h"

#include "data/repositories/billing_calculations.h"
#include "support/date_format.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrin::billing {

namespace {

// The text arrives here as a variable, which Qt's extraction tool cannot read, so callers wrap
// their literals in QT_TRANSLATE_NOOP with the same "Billing" context. A literal without it would
// compile but not reach the translation files.
QString translated(const char *text) { return QCoreApplication::translate("Billing", text); }

// The largest amount written to the cent without loss (about 90 trillion rand).
constexpr double kLargestAmount = 9.0e13;

} // namespace

// --- Money ------------------------------------------------------------------------

QString formatCurrency(double amount) {
    // Has to come before the clamp: NaN compares false with both limits, so std::clamp would hand
    // it on to the conversion into integer cents, which have no such value.
    if (std::isnan(amount))
        return QStringLiteral("RNaN");
    // Without this test the clamp would turn an infinite amount into the limit and show it as a
    // real figure.
    if (std::isinf(amount))
        return amount < 0 ? QStringLiteral("-R\u221E") : QStringLiteral("R\u221E");
    // 9.0e13 rand is 9.0e15 cents, just under 2^53 (about 9.007e15), up to which a double holds
    // every whole number exactly. A larger amount is shown as the limit itself.
    const double bounded = std::clamp(amount, -kLargestAmount, kLargestAmount);
    const qint64 cents = toCents(bounded);
    // The sign is taken off before the split, because in C++ both the quotient and the remainder
    // of a negative number carry it. -1234.5 becomes -123450 cents, then 1234 and 50, and the
    // minus is put back once at the front.
    const qint64 whole = std::abs(cents) / 100;
    const int fraction = int(std::abs(cents) % 100);
    const QString digits = QString::number(whole);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the count of digits still to come, this one
        // included, is a multiple of three. For "1234567" that is at i = 1 (six left) and i = 4
        // (three left), giving 1 234 567; i > 0 keeps "123" from starting with a separator.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QChar(0x00A0);
        grouped += digits[i];
    }
    // Taken from the rounded cents and not from the amount, so -0.001 reads "R0,00" and not
    // "-R0,00".
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    // The cents are padded to two digits: 5 cents gives ",05", where an unpadded ",5" would read
    // as fifty.
    return sign + QStringLiteral("R") + grouped + QLatin1Char(',') + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

// --- Labels and colours -----------------------------------------------------------

QString localizedStatus(FeeAssignmentStatus status) {
    // Without a default label the compiler can warn when a new status has no case here. A value
    // outside the listed ones gives an empty text.
    switch (status) {
    case FeeAssignmentStatus::Pending: return translated(QT_TRANSLATE_NOOP("Billing", "Pending"));
    case FeeAssignmentStatus::Paid: return translated(QT_TRANSLATE_NOOP("Billing", "Paid"));
    case FeeAssignmentStatus::Partial: return translated(QT_TRANSLATE_NOOP("Billing", "Partial"));
    case FeeAssignmentStatus::Overdue: return translated(QT_TRANSLATE_NOOP("Billing", "Overdue"));
    case FeeAssignmentStatus::Cancelled: return translated(QT_TRANSLATE_NOOP("Billing", "Cancelled"));
    }
    return {};
}

QString localizedPaymentMethod(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::Cash: return translated(QT_TRANSLATE_NOOP("Billing", "Cash"));
    case PaymentMethod::Eft: return translated(QT_TRANSLATE_NOOP("Billing", "EFT"));
    case PaymentMethod::Payfast: return translated(QT_TRANSLATE_NOOP("Billing", "PayFast"));
    case PaymentMethod::Other: return translated(QT_TRANSLATE_NOOP("Billing", "Other"));
    }
    return {};
}

QColor statusAccent(FeeAssignmentStatus status) {
    switch (status) {
    case FeeAssignmentStatus::Pending: return colours::kBlue;
    case FeeAssignmentStatus::Paid: return colours::kGreen;
    case FeeAssignmentStatus::Partial: return colours::kYellow;
    case FeeAssignmentStatus::Overdue: return colours::kRed;
    case FeeAssignmentStatus::Cancelled: return colours::kGrey;
    }
    return colours::kGrey;
}

// --- Rights and the hub ---------------------------------------------------------------

BillingRights billingRightsOf(std::optional<KestrinRole> role) {
    BillingRights r;
    // Comparing an empty optional with a role is false, so a user without a role gets neither
    // right. A super admin gets both flags, an admin mayManage alone.
    r.mayManage = role == KestrinRole::SuperAdmin || role == KestrinRole::Admin;
    r.isSuperAdmin = role == KestrinRole::SuperAdmin;
    return r;
}

HubSections hubSections(const BillingRights &rights) {
    HubSections s;
    // An admin therefore sees all sections but the fee structure, and a user without rights just
    // the invoices tile.
    s.actions = rights.mayManage;
    s.invoicesTile = true;
    s.overdueTile = rights.mayManage;
    s.feeStructure = rights.isSuperAdmin;
    return s;
}

std::optional<int> badgeCount(std::optional<int> loadedCount) {
    if (!loadedCount || *loadedCount <= 0)
        return std::nullopt;
    return loadedCount;
}

QString accountsText(int count) {
    // %n is replaced by the count, which also selects the plural form in the loaded translation.
    // The English singular comes from there too: the source text has the plural alone.
    return QCoreApplication::translate("Billing", "%n accounts", nullptr, count);
}

// --- Invoices -------------------------------------------------------------------------

QString searchQuery(const QString &typed) { return typed.toLower(); }

bool invoiceMatches(const FeeAssignmentWithDetails &line, const QString &query) {
    // The query must already be in lower case, as searchQuery returns it, since just the line's
    // own texts are lowered below: "Smith" would find nothing. Spaces count as typed, so "smith "
    // does not match a name that ends in "smith".
    if (query.isEmpty())
        return true;
    if (line.childFullName().toLower().contains(query))
        return true;
    if (line.familyDisplayName && line.familyDisplayName->toLower().contains(query))
        return true;
    return line.feeName.toLower().contains(query);
}

QList<FeeAssignmentWithDetails> searchInvoices(const QList<FeeAssignmentWithDetails> &lines, const QString &query) {
    QList<FeeAssignmentWithDetails> out;
    for (const auto &line : lines)
        if (invoiceMatches(line, query))
            out.append(line);
    return out;
}

QString invoiceDueLine(const FeeAssignmentWithDetails &line) {
    // Translators handle just "Due %1"; the family name and the separator are joined on outside
    // it.
    const QString due = translated(QT_TRANSLATE_NOOP("Billing", "Due %1")).arg(formatUs(line.dueDate, QStringLiteral("d MMM yyyy")));
    if (!line.familyDisplayName)
        return due;
    return *line.familyDisplayName + QStringLiteral(" · ") + due;
}

std::optional<QColor> tileAmountColour(FeeAssignmentStatus status) {
    if (status == FeeAssignmentStatus::Paid)
        return colours::kGreen;
    if (status == FeeAssignmentStatus::Overdue)
        return colours::kRed;
    return std::nullopt;
}

QString tileIconName(FeeAssignmentStatus status) {
    // Singles out the same two statuses as tileAmountColour. Pending, partial and cancelled share
    // the receipt here, while headerIconName gives each its own icon.
    if (status == FeeAssignmentStatus::Paid)
        return QStringLiteral("check_circle");
    if (status == FeeAssignmentStatus::Overdue)
        return QStringLiteral("warning");
    return QStringLiteral("receipt");
}

// --- Invoice detail --------------------------------------------------------------------

InvoiceActions invoiceActions(const BillingRights &rights, FeeAssignmentStatus status) {
    InvoiceActions a;
    // Leaves pending, partial and overdue lines open for a payment.
    a.recordPayment = rights.mayManage && status != FeeAssignmentStatus::Paid && status != FeeAssignmentStatus::Cancelled;
    // Narrower than recording a payment: an admin on an overdue line may record one but not
    // cancel. When the stored status turns out to be another one, cancelRefusalText words the
    // answer.
    a.cancel = rights.mayManage && status == FeeAssignmentStatus::Pending;
    return a;
}

QString headerIconName(FeeAssignmentStatus status) {
    switch (status) {
    case FeeAssignmentStatus::Pending: return QStringLiteral("hourglass_empty");
    case FeeAssignmentStatus::Paid: return QStringLiteral("check_circle");
    case FeeAssignmentStatus::Partial: return QStringLiteral("pending");
    case FeeAssignmentStatus::Overdue: return QStringLiteral("warning");
    case FeeAssignmentStatus::Cancelled: return QStringLiteral("cancel");
    }
    return QStringLiteral("receipt");
}

QColor headerAccent(FeeAssignmentStatus status) {
    // Coarser than statusAccent: pending, partial and cancelled are green here as well.
    return status == FeeAssignmentStatus::Overdue ? colours::kRed : colours::kGreen;
}

std::optional<DiscountLine> discountLine(double baseAmount, double discountPct) {
    // Written as a negated "greater than" so that NaN gives no line either; "<= 0" would let it
    // through.
    if (!(discountPct > 0))
        return std::nullopt;
    DiscountLine d;
    // Just the label is rounded to a whole percentage; the amount uses the exact one. 12.5 on a
    // base of 1000 reads "(13%)" with "- R125,00". arg() replaces %1 and leaves the closing % as
    // text.
    d.label = translated(QT_TRANSLATE_NOOP("Billing", "Sibling discount (%1%)")).arg(qint64(std::llround(discountPct)));
    d.amount = QStringLiteral("- ") + formatCurrency(baseAmount * discountPct / 100.0);
    return d;
}

qint64 remainingCents(const QList<Payment> &payments, double finalAmount) {
    // Each payment is turned into cents before it is added, so binary fractions cannot pile up:
    // three payments of 0.1 make exactly 30 cents, while the sum of the doubles is not exactly
    // 0.3.
    qint64 paid = 0;
    for (const auto &p : payments)
        paid += toCents(p.amount);
    // An overpayment counts as nothing owed: 600 paid on 500 gives 0, not -10000. The template
    // argument is needed because the literal 0 is an int and std::max wants both sides of one
    // type.
    return std::max<qint64>(0, toCents(finalAmount) - paid);
}

QString balanceText(const QList<Payment> &payments, double finalAmount) {
    // A final amount of 500 with 200.50 paid leaves 50000 - 20050 = 29950 cents, shown as "R299,50
    // remaining". An invoice of 0 reads "Fully paid" even without payments.
    const qint64 remaining = remainingCents(payments, finalAmount);
    if (remaining <= 0)
        return translated(QT_TRANSLATE_NOOP("Billing", "Fully paid"));
    return translated(QT_TRANSLATE_NOOP("Billing", "%1 remaining")).arg(formatCurrency(fromCents(remaining)));
}

QString paymentLine(const Payment &payment) {
    return localizedPaymentMethod(payment.method) + QStringLiteral(" · ")
           + formatUs(payment.paidAt, QStringLiteral("d MMM yyyy, HH:mm"));
}

QString cancelRefusalText(FeeAssignmentStatus stored, bool hasPayments) {
    // Tested first, so when a line both has payments and is no longer pending, the payments are
    // given as the reason.
    if (hasPayments)
        return translated(QT_TRANSLATE_NOOP("Billing",
                                            "Nothing was cancelled: this invoice already has payments. Its status is %1."))
            .arg(localizedStatus(stored));
    return translated(QT_TRANSLATE_NOOP("Billing",
                                        "Nothing was cancelled: only a pending invoice can be cancelled, and this one "
                                        "is %1."))
        .arg(localizedStatus(stored));
}

QString referenceLine(const Payment &payment) {
    // An empty stored reference is treated like a missing one, so no bare "Ref:" appears.
    if (!payment.reference || payment.reference->isEmpty())
        return {};
    return translated(QT_TRANSLATE_NOOP("Billing", "Ref: %1")).arg(*payment.reference);
}

// --- Record payment -----------------------------------------------------------------

QString initialAmountText(double finalAmount) { return QString::number(roundToCents(finalAmount), 'f', 2); }

ParsedAmount parsePaymentAmount(const QString &text) {
    // The result carries either a value or an error text, not both, so callers can test the value
    // alone. Blank input is caught first to tell a missing amount from a malformed one.
    if (text.trimmed().isEmpty())
        return {std::nullopt, translated(QT_TRANSLATE_NOOP("Billing", "Required"))};
    QString normal = text;
    // A comma is a decimal sign, not a thousands mark: "1234,5" gives 1234.5 and "1,234" gives
    // 1.234. "1,234.50" turns into "1.234.50", which is no number and is refused.
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.trimmed().toDouble(&ok);
    // Not a number, not finite (the backend cannot store it), or nothing once
    // rounded to the cent.
    if (!ok || !std::isfinite(value) || std::abs(value) > kLargestAmount || toCents(value) <= 0)
        return {std::nullopt, translated(QT_TRANSLATE_NOOP("Billing", "Enter a valid amount"))};
    // The value goes out unrounded; the cents above serve as a lower limit alone. "10,004" gives
    // 10.004, while "0,001" comes to 0 cents and is refused.
    return {value, QString()};
}

std::optional<QString> optionalText(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// --- Overdue accounts -----------------------------------------------------------------

AgeBand ageBandOf(int daysOverdue) {
    // The bands are tested from the oldest down, so the second test means 8 to 14: 15 is Oldest,
    // 14 Middle, 7 Recent. Whatever is below 8 ends in Recent, zero and negative days included.
    if (daysOverdue >= 15)
        return AgeBand::Oldest;
    if (daysOverdue >= 8)
        return AgeBand::Middle;
    return AgeBand::Recent;
}

QString ageBandTitle(AgeBand band) {
    // The day ranges in these titles repeat the limits of ageBandOf, so a change to one has to be
    // made in the other.
    switch (band) {
    case AgeBand::Oldest: return translated(QT_TRANSLATE_NOOP("Billing", "15+ days overdue"));
    case AgeBand::Middle: return translated(QT_TRANSLATE_NOOP("Billing", "8–14 days overdue"));
    case AgeBand::Recent: return translated(QT_TRANSLATE_NOOP("Billing", "1–7 days overdue"));
    }
    return {};
}

QColor ageBandColour(AgeBand band) {
    switch (band) {
    case AgeBand::Oldest: return colours::kRed;
    case AgeBand::Middle: return colours::kYellow;
    case AgeBand::Recent: return colours::kPeach;
    }
    return colours::kPeach;
}

qint64 overdueTotalCents(const QList<FeeAssignmentWithDetails> &lines) {
    // Rounding each line before adding keeps the total equal to the sum of the amounts shown on
    // the lines.
    qint64 total = 0;
    for (const auto &line : lines)
        total += toCents(line.finalAmount);
    return total;
}

QList<AgeGroup> groupByAge(const QList<FeeAssignmentWithDetails> &lines, const QDateTime &now) {
    // Each group has to stand at the position of its AgeBand value, because the loop uses the band
    // as an index. Changing the order of the enum without this list would file lines under the
    // wrong title.
    QList<AgeGroup> groups{{AgeBand::Oldest, {}}, {AgeBand::Middle, {}}, {AgeBand::Recent, {}}};
    for (const auto &line : lines)
        groups[int(ageBandOf(line.daysOverdueAt(now)))].lines.append(line);
    groups.removeIf([](const AgeGroup &g) { return g.lines.isEmpty(); });
    return groups;
}

QString overdueAccountsText(int count) {
    return QCoreApplication::translate("Billing", "%n overdue accounts", nullptr, count);
}

QString overdueFamilyLine(const FeeAssignmentWithDetails &line) {
    // invoiceDueLine drops the family part when there is none; here a placeholder takes its place,
    // so the fee name is always the second part.
    const QString family = line.familyDisplayName ? *line.familyDisplayName
                                                  : translated(QT_TRANSLATE_NOOP("Billing", "No family"));
    return family + QStringLiteral(" · ") + line.feeName;
}

} // namespace kestrin::billing

namespace kestrin::billing {

QVariantMap invoiceToVariant(const FeeAssignmentWithDetails &line) {
    QVariantMap m;
    m.insert(QStringLiteral("id"), line.id);
    m.insert(QStringLiteral("firstName"), line.childFirstName);
    m.insert(QStringLiteral("lastName"), line.childLastName);
    // Optional fields are written when set and otherwise leave no key, which invoiceFromVariant
    // reads back as none.
    if (line.familyDisplayName)
        m.insert(QStringLiteral("familyName"), *line.familyDisplayName);
    if (line.className)
        m.insert(QStringLiteral("className"), *line.className);
    m.insert(QStringLiteral("feeName"), line.feeName);
    // Qt::ISODate stops at whole seconds, so milliseconds do not survive the round trip.
    m.insert(QStringLiteral("dueDate"), line.dueDate.toString(Qt::ISODate));
    if (line.billingPeriodStart)
        m.insert(QStringLiteral("periodStart"), line.billingPeriodStart->toString(Qt::ISODate));
    m.insert(QStringLiteral("baseAmount"), line.baseAmount);
    m.insert(QStringLiteral("discountPct"), line.discountPct);
    m.insert(QStringLiteral("finalAmount"), line.finalAmount);
    m.insert(QStringLiteral("status"), storedText(line.status));
    return m;
}

std::optional<FeeAssignmentWithDetails> invoiceFromVariant(const QVariantMap &m) {
    const QString id = m.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return std::nullopt;
    // A missing key and a null entry both give none. Required texts then fall back to an empty
    // string through value_or, while optional ones stay none.
    auto text = [&m](const char *key) -> std::optional<QString> {
        const QVariant v = m.value(QLatin1String(key));
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toString();
    };
    // Takes a real QDateTime as well as ISO text, so a map not built by invoiceToVariant can be
    // read too. Text that is not a date gives none.
    auto moment = [&m](const char *key) -> std::optional<QDateTime> {
        const QVariant v = m.value(QLatin1String(key));
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            return v.toDateTime();
        const QDateTime parsed = QDateTime::fromString(v.toString(), Qt::ISODate);
        return parsed.isValid() ? std::optional(parsed) : std::nullopt;
    };
    FeeAssignmentWithDetails line;
    line.id = id;
    line.childFirstName = text("firstName").value_or(QString());
    line.childLastName = text("lastName").value_or(QString());
    line.familyDisplayName = text("familyName");
    line.className = text("className");
    line.feeName = text("feeName").value_or(QString());
    // An unreadable due date becomes the present moment and does not reject the record; a missing
    // id alone does that.
    line.dueDate = moment("dueDate").value_or(QDateTime::currentDateTime());
    line.billingPeriodStart = moment("periodStart");
    line.baseAmount = m.value(QStringLiteral("baseAmount")).toDouble();
    line.discountPct = m.value(QStringLiteral("discountPct")).toDouble();
    line.finalAmount = m.value(QStringLiteral("finalAmount")).toDouble();
    line.status = feeAssignmentStatusFromText(text("status"));
    return line;
}

} // namespace kestrin::billing

namespace kestrin::billing {

QString localizedCategory(FeeCategory category) {
    switch (category) {
    // The literals stand directly in the translate call, where the extraction tool finds them, so
    // no QT_TRANSLATE_NOOP is needed.
    case FeeCategory::Tuition: return QCoreApplication::translate("Billing", "Tuition");
    case FeeCategory::Extra: return QCoreApplication::translate("Billing", "Extra");
    case FeeCategory::OnceOff: return QCoreApplication::translate("Billing", "Once-off");
    }
    return {};
}

QColor categoryColour(FeeCategory category) {
    switch (category) {
    case FeeCategory::Tuition: return colours::kGreen;
    case FeeCategory::Extra: return colours::kBlue;
    case FeeCategory::OnceOff: return colours::kPeach;
    }
    return colours::kGreen;
}

bool tuitionConflict(const QList<FeeTemplate> &templates, FeeCategory category, const std::optional<QString> &classId,
                     const std::optional<QString> &editingId) {
    if (category != FeeCategory::Tuition)
        return false;
    for (const auto &t : templates) {
        // Two empty optionals are equal, and an empty one differs from any id. A template for all
        // classes therefore conflicts with another one for all classes, but not with one for a
        // single class.
        if (!t.isActive || t.category != FeeCategory::Tuition || t.classId != classId)
            continue;
        // Keeps a template from conflicting with itself when it is saved after an edit. A new
        // template has no editingId, so nothing is skipped.
        if (editingId && t.id == *editingId)
            continue;
        return true;
    }
    return false;
}

QString tuitionConflictMessage(const std::optional<QString> &classId) {
    // Just the class's id is known here, so the text says "this class" instead of a name. The
    // quotes around "All classes" are added outside the translated words.
    const QString target = classId ? QCoreApplication::translate("Billing", "this class")
                                   : QStringLiteral("\"%1\"").arg(QCoreApplication::translate("Billing", "All classes"));
    return QCoreApplication::translate("Billing",
                                       "A tuition template already exists for %1. Edit the existing one instead.")
        .arg(target);
}

ParsedAmount parseTemplateAmount(const QString &text) {
    if (text.trimmed().isEmpty())
        return {std::nullopt, QCoreApplication::translate("Billing", "Required")};
    QString normal = text;
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // Parsed as in parsePaymentAmount but without the lower limit of one cent: "0" and "-50" give
    // values here and an error there.
    const double value = normal.trimmed().toDouble(&ok);
    // The backend's JSON cannot carry a value that is not finite.
    if (!ok || !std::isfinite(value) || std::abs(value) > kLargestAmount)
        return {std::nullopt, QCoreApplication::translate("Billing", "Enter a valid amount")};
    return {value, QString()};
}

} // namespace kestrin::billing
