#pragma once

// The pieces the data generator's parts share: the reproducible random
// source, word lists, value forms and the batched table writer.

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <random>

namespace kx::bench::detail {

// SplitMix64: a whole stream of numbers from one key, for values that are
// derived from a key (a buyer's details from his number) instead of drawn
// in turn, so they need not be kept until they are written.
class KeyedEngine {
public:
    explicit KeyedEngine(quint64 key) : state_(key) {}
    quint32 operator()()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<quint32>((z ^ (z >> 31)) >> 32);
    }

private:
    quint64 state_;
};

// std::mt19937's output is fixed by the C++ standard, but the distributions
// of <random> are not: each standard library maps the bits its own way. The
// mappings here are ours, so a seed gives the same data wherever it is built.
// The order of draws decides the data too: never make two draws operands of
// one expression (a + b may evaluate either side first); braced lists are
// evaluated left to right and are safe.
template <class Engine>
class BasicRandom {
public:
    template <class Seed>
    explicit BasicRandom(Seed seed) : engine_(seed) {}

    // 0 <= result < n, for 0 < n <= 2^32.
    quint32 below(quint64 n) { return static_cast<quint32>((static_cast<quint64>(engine_() & 0xFFFFFFFFU) * n) >> 32); }
    // lo <= result <= hi, for spans up to 2^32.
    qint64 between(qint64 lo, qint64 hi) { return lo + below(static_cast<quint64>(hi - lo) + 1); }
    bool percentChance(int percent) { return below(100) < static_cast<quint32>(percent); }

    template <class T, size_t N>
    const T& pick(const T (&items)[N]) { return items[below(N)]; }
    QString pickText(const char* const* items, size_t count) { return QString::fromUtf8(items[below(count)]); }
    template <size_t N>
    QString pickText(const char* const (&items)[N]) { return pickText(items, N); }

    // A string of `count` decimal digits (leading zeros kept).
    QString digits(int count)
    {
        QString s;
        s.reserve(count);
        for (int i = 0; i < count; ++i)
            s += QLatin1Char(static_cast<char>('0' + below(10)));
        return s;
    }

private:
    Engine engine_;
};

using Random = BasicRandom<std::mt19937>;
using KeyedRandom = BasicRandom<KeyedEngine>;

// The key of the stream that belongs to `number` under `seed`.
inline quint64 streamKey(quint32 seed, quint64 number)
{
    return (static_cast<quint64>(seed) << 32) ^ (number * 0xD1B54A32D192ED03ULL);
}

// ---------------------------------------------------------------------------
// Word lists

struct Hanzi {
    const char* text;
    char initial; // first letter of its pinyin, for the short names users search by
};

inline const Hanzi Surnames[] = {
    {"王", 'w'}, {"李", 'l'}, {"张", 'z'}, {"刘", 'l'}, {"陈", 'c'}, {"杨", 'y'}, {"黄", 'h'}, {"赵", 'z'},
    {"吴", 'w'}, {"周", 'z'}, {"徐", 'x'}, {"孙", 's'}, {"马", 'm'}, {"朱", 'z'}, {"胡", 'h'}, {"郭", 'g'},
    {"何", 'h'}, {"高", 'g'}, {"林", 'l'}, {"罗", 'l'}, {"郑", 'z'}, {"梁", 'l'}, {"谢", 'x'}, {"唐", 't'},
};

inline const Hanzi GivenNameChars[] = {
    {"伟", 'w'}, {"芳", 'f'}, {"娜", 'n'}, {"敏", 'm'}, {"静", 'j'}, {"丽", 'l'}, {"强", 'q'}, {"磊", 'l'},
    {"军", 'j'}, {"洋", 'y'}, {"勇", 'y'}, {"艳", 'y'}, {"杰", 'j'}, {"娟", 'j'}, {"涛", 't'}, {"明", 'm'},
    {"超", 'c'}, {"秀", 'x'}, {"霞", 'x'}, {"平", 'p'}, {"刚", 'g'}, {"英", 'y'}, {"华", 'h'}, {"玉", 'y'},
    {"萍", 'p'}, {"红", 'h'}, {"鹏", 'p'}, {"辉", 'h'}, {"欣", 'x'}, {"宇", 'y'}, {"婷", 't'}, {"浩", 'h'},
};

struct Region {
    const char* province;
    const char* city;
    const char* county;
    const char* postCode;
    const char* areaCode;
};

inline const Region Regions[] = {
    {"广东省", "广州市", "天河区", "510630", "020"}, {"广东省", "深圳市", "南山区", "518052", "0755"},
    {"浙江省", "杭州市", "西湖区", "310012", "0571"}, {"浙江省", "义乌市", "稠城街道", "322000", "0579"},
    {"江苏省", "南京市", "玄武区", "210018", "025"},  {"江苏省", "苏州市", "姑苏区", "215008", "0512"},
    {"北京市", "北京市", "朝阳区", "100020", "010"},  {"上海市", "上海市", "浦东新区", "200120", "021"},
    {"四川省", "成都市", "武侯区", "610041", "028"},  {"湖北省", "武汉市", "洪山区", "430070", "027"},
    {"山东省", "济南市", "历下区", "250011", "0531"}, {"福建省", "厦门市", "思明区", "361001", "0592"},
};

inline const char* const Streets[] = {"人民路", "解放路", "中山路", "建设大道", "长江路", "和平街", "学院路", "新华路"};

// ---------------------------------------------------------------------------
// Values

// A person's name as indexes into the word lists: four bytes instead of two
// strings, which matters for a million customers kept for their orders.
struct NameKey {
    quint8 surname = 0;
    quint8 given[2] = {0, 0};
    quint8 givenCount = 1;

    QString text() const;
    QString initials() const; // pinyin initials, lower case
};

template <class R>
NameKey drawName(R& random)
{
    NameKey n;
    n.surname = static_cast<quint8>(random.below(std::size(Surnames)));
    n.givenCount = random.percentChance(70) ? 2 : 1;
    for (int i = 0; i < n.givenCount; ++i)
        n.given[i] = static_cast<quint8>(random.below(std::size(GivenNameChars)));
    return n;
}

template <class R>
QString mobile(R& random)
{
    static const char* const prefixes[] = {"13", "15", "18", "17"};
    const QString prefix = random.pickText(prefixes);
    return prefix + random.digits(9);
}

template <class R>
QString qqNumber(R& random)
{
    return QString::number(random.between(10000000, 2999999999LL));
}

inline constexpr qint64 SecondsPerDay = 24 * 3600;

// Seconds after the base date as "yyyy-MM-dd HH:mm:ss"; computed on the
// calendar alone so that no time zone or daylight saving rule can shift it.
QString dateText(qint64 seconds);

// A money value of whole cents, bound as the program binds amounts.
QVariant money(qint64 cents);

// Whole cents as the platform writes amounts: "12.50".
QString moneyText(qint64 cents);

// `prefix` and `number` padded with zeros to `digits` digits.
QString code(const char* prefix, qint64 number, int digits);

// A short name cut to the width of the abbreviation columns.
QString abbreviation(const QString& initials, qint64 number, int width);

// ---------------------------------------------------------------------------
// Writing

// Rows for one table, several to a statement: a statement per row (SQLite)
// or a round trip to the server per row would dominate the run time. The
// statement of a full batch is prepared once and run again for every batch.
class BatchInsert {
public:
    BatchInsert(db::Connection& connection, const char* table, std::initializer_list<const char*> columns);

    void add(const db::Params& row);
    // Sends what is pending; returns the rows written to the table in all.
    qint64 finish();

private:
    void flush();
    QString statementFor(int rows) const;

    db::Connection& connection_;
    QString table_;
    QStringList columns_;
    int rowsPerStatement_ = 1;
    db::Params pending_;
    int pendingRows_ = 0;
    std::unique_ptr<db::PreparedStatement> fullBatch_;
    qint64 written_ = 0;
};

// Reports whole percentages of the rows planned, each once.
class ProgressMeter {
public:
    ProgressMeter(const std::function<void(int)>& report, qint64 total)
        : report_(report), total_(std::max<qint64>(total, 1))
    {
    }

    void advance()
    {
        ++done_;
        const int percent = static_cast<int>(done_ * 100 / total_);
        if (percent > last_ && percent < 100) {
            last_ = percent;
            if (report_)
                report_(percent);
        }
    }
    void finish()
    {
        if (report_)
            report_(100);
    }

private:
    const std::function<void(int)>& report_;
    qint64 total_;
    qint64 done_ = 0;
    int last_ = -1;
};

} // namespace kx::bench::detail
