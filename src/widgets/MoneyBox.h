#pragma once

#include <QString>
#include <QVariant>

namespace kx::widgets {

// A money box shows a stored amount with thousands separators and two
// decimals (",0.00"); empty for null.
QString moneyText(const QVariant& stored);

// The text a money box shows while the user edits it: all four decimals of
// the stored amount, so the user edits what is stored.
QString moneyEditText(const QVariant& stored);

// Why a money box cannot be saved with this text, or an empty text when it
// can. The columns hold four decimals; on the embedded database an amount
// round-trips exactly only below 10^11, so larger amounts, more than four
// decimals and text that is no number are refused rather than stored as
// null or rounded. A blank box, or one holding only a sign or a point, is
// stored as null; the text left as shown for `stored` keeps `stored`.
QString moneyRefusal(const QString& text, const QVariant& stored = {});

// The value a money box stores: null for a blank box or one holding no
// number. The box shows two of the column's four decimals, so its text
// left as shown for `stored` keeps `stored` exactly; any other text is read
// as typed, exact to four decimals.
QVariant moneyToStore(const QString& text, const QVariant& stored);

} // namespace kx::widgets
