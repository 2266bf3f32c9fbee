#include "text/Currency.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    // Go through the shortest decimal text so that 0.1 + 0.2 style binary
    // noise does not move a value across a rounding boundary.
    if (auto c = parse(QString::number(value, 'g', 17 - 2)))
        return *c;
    return fromRaw(static_cast<std::int64_t>(std::llround(value * Scale)));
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
        if (!ok || exponent > 18 || exponent < -18)
            return std::nullopt;
        text.truncate(e);
    }

    bool negative = false;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Collect the digits as an integer mantissa and a count of decimals.
    Int128 mantissa = 0;
    int decimals = 0;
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
        if (mantissa > (static_cast<Int128>(1) << 100))
            return std::nullopt;
        mantissa = mantissa * 10 + (ch.unicode() - '0');
        if (seenPoint)
            ++decimals;
    }
    if (!seenDigit)
        return std::nullopt;

    // value = mantissa * 10^(exponent - decimals); we want value * 10^4.
    int shift = exponent - decimals + 4;
    if (shift >= 0) {
        while (shift-- > 0) {
            mantissa *= 10;
            if (mantissa > static_cast<Int128>(INT64_MAX))
                return std::nullopt;
        }
    } else {
        Int128 divisor = 1;
        while (shift++ < 0) {
            divisor *= 10;
            if (divisor > (static_cast<Int128>(1) << 100))
                return fromRaw(0);
        }
        Int128 q = mantissa / divisor;
        if ((mantissa % divisor) * 2 >= divisor)
            ++q;
        mantissa = q;
    }
    if (mantissa > static_cast<Int128>(INT64_MAX))
        return std::nullopt;
    const auto raw = static_cast<std::int64_t>(mantissa);
    return fromRaw(negative ? -raw : raw);
}

Currency Currency::roundedTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    const std::int64_t unit = pow10(4 - decimals);
    return fromRaw(divRound(raw_, unit) * unit);
}

QString Currency::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    const std::int64_t value = roundedTo(decimals).raw_;
    const std::uint64_t magnitude = value < 0 ? 0ULL - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    QString out = QString::number(magnitude / Scale);
    if (decimals > 0) {
        const std::uint64_t frac = (magnitude % Scale) / static_cast<std::uint64_t>(pow10(4 - decimals));
        out += QLatin1Char('.') + QString::number(frac).rightJustified(decimals, QLatin1Char('0'));
    }
    return value < 0 ? QLatin1Char('-') + out : out;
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
