#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace kx {

// Fixed-point money with four decimals, held as ten-thousandths in 64 bits.
// Conversions round half away from zero, as the stored money columns do.
class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t tenThousandths) { Currency c; c.raw_ = tenThousandths; return c; }
    static constexpr Currency fromInt(std::int64_t units) { return fromRaw(units * Scale); }
    static Currency fromDouble(double value);
    // Parses "-1234.5678", "1,234.5", "  12 ", "1e3"; more than four decimals are rounded.
    static std::optional<Currency> parse(const QString& text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / Scale; }
    // Plain decimal text with exactly `decimals` digits after the point (0-4).
    QString toString(int decimals = 4) const;
    // Grid form ",0.00;-,0.00": thousands separators and two decimals.
    QString toDisplayString() const;

    Currency roundedTo(int decimals) const;

    constexpr Currency operator+(Currency o) const { return fromRaw(raw_ + o.raw_); }
    constexpr Currency operator-(Currency o) const { return fromRaw(raw_ - o.raw_); }
    constexpr Currency operator-() const { return fromRaw(-raw_); }
    Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
    Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t raw_ = 0;
};

} // namespace kx

Q_DECLARE_METATYPE(kx::Currency)
