#include "text/Currency.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kx {
namespace {

__extension__ typedef __int128 Int128;

// Divides rounding half away from zero.
std::int64_t divRound(std::int64_t value, std::int64_t divisor)
{
    std::int64_t q = value / divisor;
    std::int64_t r = value % divisor;
    if (std::llabs(r) * 2 >= divisor)
        q += value < 0 ? -1 : 1;
    return q;
}

// Divides a value that is not negative, rounding half up. Unsigned and
// 128-bit magnitudes keep room for the digit the rounding may add.
template <class Magnitude>
Magnitude divRoundMagnitude(Magnitude value, Magnitude divisor)
{
    Magnitude q = value / divisor;
    if ((value % divisor) * 2 >= divisor)
        ++q;
    return q;
}

std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Currency Currency::fromDouble(double value)
{
    if (std::isnan(value))
        return {};
    // Go through the shortest decimal text so that 0.1 + 0.2 style binary
    // noise does not move a value across a rounding boundary.
    if (auto c = parse(QString::number(value, 'g', 17 - 2)))
        return *c;
    // Only infinities and values beyond the range are left: keep their sign.
    return fromRaw(value < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max());
}

std::optional<Currency> Currency::parse(const QString& input)
{
    QString text = input.trimmed();
    text.remove(QLatin1Char(','));
    if (text.isEmpty())
        return std::nullopt;

    int exponent = 0;
    const qsizetype e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        bool ok = false;
        exponent = text.mid(e + 1).toInt(&ok);
        if (!ok)
            return std::nullopt;
        text.truncate(e);
    }

    bool negative = false;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Collect the digits as an integer mantissa and a power of ten. Once the
    // mantissa holds 31 digits, further digits cannot change a result that
    // fits in 64 bits (the rounding looks at one digit past the fourth decimal),
    // so they are checked but no longer collected.
    const Int128 collectLimit = static_cast<Int128>(1'000'000'000'000'000LL) * 1'000'000'000'000'000LL;
    Int128 mantissa = 0;
    long long power = exponent;
    bool seenPoint = false, seenDigit = false;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('.')) {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (!ch.isDigit() || ch.unicode() > '9')
            return std::nullopt;
        seenDigit = true;
        if (mantissa < collectLimit) {
            mantissa = mantissa * 10 + (ch.unicode() - '0');
            if (seenPoint)
                --power;
        } else if (!seenPoint) {
            ++power;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    if (mantissa == 0)
        return fromRaw(0);

    // value = mantissa * 10^power; we want value * 10^4.
    const Int128 limit = static_cast<Int128>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    long long shift = power + 4;
    if (shift > 0) {
        while (shift-- > 0) {
            mantissa *= 10;
            if (mantissa > limit)
                return std::nullopt;
        }
    } else if (shift < 0) {
        // mantissa < 10^31: dividing by 10^33 or more rounds to zero.
        if (shift < -32)
            return fromRaw(0);
        Int128 divisor = 1;
        while (shift++ < 0)
            divisor *= 10;
        mantissa = divRoundMagnitude(mantissa, divisor);
    }
    if (mantissa > limit)
        return std::nullopt;
    const auto raw = static_cast<std::int64_t>(negative ? -mantissa : mantissa);
    return fromRaw(raw);
}

Currency Currency::roundedTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    const std::int64_t unit = pow10(4 - decimals);
    // Rounding away from zero can leave the range at its ends: keep the
    // nearest multiple that fits instead of wrapping to the other sign.
    const std::int64_t q = std::clamp(divRound(raw_, unit), std::numeric_limits<std::int64_t>::min() / unit,
                                      std::numeric_limits<std::int64_t>::max() / unit);
    return fromRaw(q * unit);
}

QString Currency::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    // Round the magnitude without a sign, where even the ends of the range
    // have room for the digit rounding may add.
    const std::uint64_t magnitude = raw_ < 0 ? 0ULL - static_cast<std::uint64_t>(raw_) : static_cast<std::uint64_t>(raw_);
    const auto unit = static_cast<std::uint64_t>(pow10(4 - decimals));
    const std::uint64_t rounded = divRoundMagnitude(magnitude, unit);
    const auto scale = static_cast<std::uint64_t>(pow10(decimals));
    QString out = QString::number(rounded / scale);
    if (decimals > 0)
        out += QLatin1Char('.') + QString::number(rounded % scale).rightJustified(decimals, QLatin1Char('0'));
    return raw_ < 0 && rounded != 0 ? QLatin1Char('-') + out : out;
}

QString Currency::toDisplayString() const
{
    QString plain = toString(2);
    const bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative)
        plain.remove(0, 1);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString whole = plain.left(point);
    for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + plain.mid(point);
}

} // namespace kx
