#include "bench/DataGenerator.h"

#include "db/Transaction.h"
#include "text/Currency.h"

#include <QDate>

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx::bench {
namespace {

using db::Connection;
using db::Params;

// std::mt19937's output is fixed by the C++ standard, but the distributions
// of <random> are not: each standard library maps the bits its own way. The
// mappings here are ours, so a seed gives the same data wherever it is built.
// The order of draws decides the data too: never make two draws operands of
// one expression (a + b may evaluate either side first); braced lists are
// evaluated left to right and are safe.
class Random {
public:
    explicit Random(quint32 seed) : engine_(seed) {}

    // 0 <= result < n, for 0 < n <= 2^32.
    quint32 below(quint64 n) { return static_cast<quint32>((static_cast<quint64>(engine_()) * n) >> 32); }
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
    std::mt19937 engine_;
};

// ---------------------------------------------------------------------------
// Word lists

struct Hanzi {
    const char* text;
    char initial; // first letter of its pinyin, for the short names users search by
};

const Hanzi Surnames[] = {
    {"王", 'w'}, {"李", 'l'}, {"张", 'z'}, {"刘", 'l'}, {"陈", 'c'}, {"杨", 'y'}, {"黄", 'h'}, {"赵", 'z'},
    {"吴", 'w'}, {"周", 'z'}, {"徐", 'x'}, {"孙", 's'}, {"马", 'm'}, {"朱", 'z'}, {"胡", 'h'}, {"郭", 'g'},
    {"何", 'h'}, {"高", 'g'}, {"林", 'l'}, {"罗", 'l'}, {"郑", 'z'}, {"梁", 'l'}, {"谢", 'x'}, {"唐", 't'},
};

const Hanzi GivenNameChars[] = {
    {"伟", 'w'}, {"芳", 'f'}, {"娜", 'n'}, {"敏", 'm'}, {"静", 'j'}, {"丽", 'l'}, {"强", 'q'}, {"磊", 'l'},
    {"军", 'j'}, {"洋", 'y'}, {"勇", 'y'}, {"艳", 'y'}, {"杰", 'j'}, {"娟", 'j'}, {"涛", 't'}, {"明", 'm'},
    {"超", 'c'}, {"秀", 'x'}, {"霞", 'x'}, {"平", 'p'}, {"刚", 'g'}, {"英", 'y'}, {"华", 'h'}, {"玉", 'y'},
    {"萍", 'p'}, {"红", 'h'}, {"鹏", 'p'}, {"辉", 'h'}, {"欣", 'x'}, {"宇", 'y'}, {"婷", 't'}, {"浩", 'h'},
};

const char* const Sexes[] = {"男", "女"};

struct Region {
    const char* province;
    const char* city;
    const char* county;
    const char* postCode;
    const char* areaCode;
};

const Region Regions[] = {
    {"广东省", "广州市", "天河区", "510630", "020"}, {"广东省", "深圳市", "南山区", "518052", "0755"},
    {"浙江省", "杭州市", "西湖区", "310012", "0571"}, {"浙江省", "义乌市", "稠城街道", "322000", "0579"},
    {"江苏省", "南京市", "玄武区", "210018", "025"},  {"江苏省", "苏州市", "姑苏区", "215008", "0512"},
    {"北京市", "北京市", "朝阳区", "100020", "010"},  {"上海市", "上海市", "浦东新区", "200120", "021"},
    {"四川省", "成都市", "武侯区", "610041", "028"},  {"湖北省", "武汉市", "洪山区", "430070", "027"},
    {"山东省", "济南市", "历下区", "250011", "0531"}, {"福建省", "厦门市", "思明区", "361001", "0592"},
};

const char* const Streets[] = {"人民路", "解放路", "中山路", "建设大道", "长江路", "和平街", "学院路", "新华路"};

const char* const StaffDepartments[] = {"销售一部", "销售二部", "客服部", "网店运营部", "仓储部"};
const char* const StaffProperties[] = {"正式员工", "试用员工", "兼职"};
const char* const CustomerProperties[] = {"普通客户", "VIP客户", "批发客户", "老客户"};
const char* const CustomerUnits[] = {"", "", "", "宏达商贸有限公司", "新世纪百货", "阳光文具店", "蓝天科技有限公司"};

const char* const Brands[] = {"凯迅", "华彩", "美家", "优品", "东方红", "雅致", "乐活", "臻选"};

struct ProductCategory {
    const char* name;
    const char* initials; // pinyin initials of the name
    int minYuan;
    int maxYuan;
    const char* sizes[3];
};

const ProductCategory Categories[] = {
    {"保温杯", "bwb", 39, 199, {"350ml", "500ml", "750ml"}},
    {"连衣裙", "lyq", 89, 399, {"S", "M", "L"}},
    {"运动鞋", "ydx", 129, 599, {"39码", "41码", "43码"}},
    {"蓝牙耳机", "lyej", 99, 899, {"标准版", "降噪版", "运动版"}},
    {"绿茶", "lc", 58, 688, {"250g", "500g", "礼盒装"}},
    {"四件套", "sjt", 159, 799, {"1.5米床", "1.8米床", "2.0米床"}},
    {"护肤套装", "hftz", 99, 599, {"旅行装", "标准装", "豪华装"}},
    {"双肩背包", "sjbb", 79, 369, {"小号", "中号", "大号"}},
};

const char* const SupplierPlaces[] = {"义乌", "广州", "杭州", "深圳", "泉州", "温州", "苏州"};
const char* const SupplierWords[] = {"华强", "恒达", "鑫源", "宏图", "金诚", "永盛", "百川"};
const char* const SupplierKinds[] = {"贸易有限公司", "实业有限公司", "电子商行", "服饰厂", "日用品批发部"};
const char* const SupplierProperties[] = {"厂家", "批发商", "代理商"};

const char* const Carriers[] = {"申通快递", "圆通速递", "中通快递", "韵达快递", "顺丰速运", "EMS"};
const int LogisticsCostsYuan[] = {0, 8, 10, 12, 15, 20};
const char* const SalesRemarks[] = {"请尽快发货", "周末送货", "需要发票", "包装要结实", "老客户，送小礼品"};
const char* const ReceiptModes[] = {"支付宝", "微信支付", "银行转账", "现金"};
const char* const Warehouses[] = {"总仓", "一号仓库", "二号仓库"};
const char* const PurchaseModes[] = {"银行转账", "支付宝", "现金"};

struct SalesStatus {
    const char* text;
    int percent;  // share of the orders
    bool paid;    // the buyer has paid: receipts exist
    bool shipped; // the goods have left
};

const SalesStatus SalesStatuses[] = {
    {"等待买家付款", 8, false, false},
    {"等待买家确认收货", 15, true, true},
    {"交易成功", 55, true, true},
    {"付款以前，卖家或买家主动关闭交易", 7, false, false},
    {"已结束", 15, true, true},
};

const QString ShippedText = QStringLiteral("已发送");
const QString NotShippedText = QStringLiteral("未发送");
const QString TopCode = QStringLiteral("TOP");
const QString Comma = QStringLiteral(",");

// The staff code that a new database already holds (written with the admin account).
const QString ReservedStaffCode = QStringLiteral("00000000");

// Generated staff codes fill the 8 characters of the leader-code columns.
constexpr int StaffCodeDigits = 8;
constexpr qint64 MaxStaff = 99999999;

// ---------------------------------------------------------------------------
// Values

constexpr qint64 SecondsPerDay = 24 * 3600;

// Seconds after the base date as "yyyy-MM-dd HH:mm:ss"; computed on the
// calendar alone so that no time zone or daylight saving rule can shift it.
QString dateText(qint64 seconds)
{
    static const QDate base = QDate::fromString(QString::fromLatin1(GeneratedBaseDate).left(10), Qt::ISODate);
    const qint64 days = seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
    const qint64 inDay = seconds - days * SecondsPerDay;
    return base.addDays(days).toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(" %1:%2:%3")
              .arg(inDay / 3600, 2, 10, QLatin1Char('0'))
              .arg(inDay / 60 % 60, 2, 10, QLatin1Char('0'))
              .arg(inDay % 60, 2, 10, QLatin1Char('0'));
}

QVariant money(qint64 cents)
{
    return QVariant::fromValue(Currency::fromRaw(cents * (Currency::Scale / 100)));
}

QString code(const char* prefix, qint64 number, int digits)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
}

// A short name cut to the width of the abbreviation columns.
QString abbreviation(const QString& initials, qint64 number, int width)
{
    return (initials + QString::number(number)).left(width);
}

struct PersonName {
    QString name;
    QString initials;
};

PersonName personName(Random& random)
{
    const Hanzi& surname = random.pick(Surnames);
    PersonName p{QString::fromUtf8(surname.text), QString(QLatin1Char(surname.initial))};
    const int givenChars = random.percentChance(70) ? 2 : 1;
    for (int i = 0; i < givenChars; ++i) {
        const Hanzi& c = random.pick(GivenNameChars);
        p.name += QString::fromUtf8(c.text);
        p.initials += QLatin1Char(c.initial);
    }
    return p;
}

QString mobile(Random& random)
{
    static const char* const prefixes[] = {"13", "15", "18", "17"};
    const QString prefix = random.pickText(prefixes);
    return prefix + random.digits(9);
}

QString qqNumber(Random& random)
{
    return QString::number(random.between(10000000, 2999999999LL));
}

// ---------------------------------------------------------------------------
// Writing

// Rows for one table, several to a statement: compiling a statement (SQLite)
// or a round trip to the server per row would dominate the run time.
class BatchInsert {
public:
    BatchInsert(Connection& connection, const char* table, std::initializer_list<const char*> columns)
        : connection_(connection), table_(QLatin1String(table))
    {
        for (const char* c : columns)
            columns_ << QLatin1String(c);
        // SQLite builds before 3.32 accept at most 999 bound values in one
        // statement; staying under that keeps any SQLCipher build working.
        rowsPerStatement_ = std::max<int>(1, 999 / static_cast<int>(columns_.size()));
    }

    void add(const Params& row)
    {
        Q_ASSERT(row.size() == columns_.size());
        pending_ += row;
        if (++pendingRows_ == rowsPerStatement_)
            flush();
    }

    // Sends what is pending; returns the rows written to the table in all.
    qint64 finish()
    {
        flush();
        return written_;
    }

private:
    void flush()
    {
        if (pendingRows_ == 0)
            return;
        if (pendingRows_ != fullStatementRows_) {
            statement_ = statementFor(pendingRows_);
            fullStatementRows_ = pendingRows_;
        }
        connection_.execute(statement_, pending_);
        written_ += pendingRows_;
        pending_.clear();
        pendingRows_ = 0;
    }

    QString statementFor(int rows) const
    {
        const QString one = QLatin1Char('(') + QStringList(columns_.size(), QStringLiteral("?")).join(Comma) + QLatin1Char(')');
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(table_, columns_.join(Comma), QStringList(rows, one).join(Comma));
    }

    Connection& connection_;
    QString table_;
    QStringList columns_;
    int rowsPerStatement_ = 1;
    Params pending_;
    int pendingRows_ = 0;
    QString statement_;
    int fullStatementRows_ = 0;
    qint64 written_ = 0;
};

// Reports whole percentages of the rows planned, each once.
class ProgressMeter {
public:
    ProgressMeter(const std::function<void(int)>& report, qint64 total) : report_(report), total_(std::max<qint64>(total, 1)) {}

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

struct Staff {
    QString code;
    QString name;
    QString leaderCode;
    QString allLeaderCode;
    QString allLeaderVsSelfCode;
    int level = 1;     // 1 = directly under "TOP"
    size_t leader = 0; // index of the leader when level > 1
};

struct Customer {
    QString code;
    QString goodsSentTo;
};

struct Product {
    QString code;
    qint64 priceCents = 0;
    qint64 costCents = 0;
};

// Money moving for one order: receipts of a sale or payments of a purchase.
struct PaymentPlan {
    int count = 0;            // how many parts the whole amount is split into
    bool lastMissing = false; // the last part is still owed
};

class Generator {
public:
    Generator(Connection& connection, const GenerateOptions& options, const std::function<void(int)>& progress)
        : connection_(connection), options_(options), random_(options.seed),
          progress_(progress, qint64(options.staff) + options.customers + options.products + options.suppliers
                                  + options.salesOrders + options.purchaseOrders)
    {
    }

    GenerateCounts run()
    {
        requireNoData();
        writeStaff();
        writeCustomers();
        writeProducts();
        writeSuppliers();
        writeSalesOrders();
        writePurchaseOrders();
        progress_.finish();
        return counts_;
    }

private:
    void requireNoData()
    {
        QStringList filled;
        for (const char* table : GeneratedTables) {
            const QString name = QLatin1String(table);
            const bool staff = name == QLatin1String("StaffFile");
            const QVariant rows = connection_.scalar(
                QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(name, staff ? QStringLiteral(" WHERE staID <> ?") : QString()),
                staff ? Params{ReservedStaffCode} : Params{});
            if (db::value::toInt64(rows) > 0)
                filled << name;
        }
        if (!filled.isEmpty())
            throw db::DbError(QStringLiteral("数据库中已有数据(%1)，测试数据只能写入空数据库").arg(filled.join(QStringLiteral(", "))));
    }

    void writeStaff()
    {
        BatchInsert insert(connection_, "StaffFile",
                           {"staID", "staName", "staNameAbbreviation", "staSex", "staDepartment", "staInDate",
                            "staMobileTelephone", "staQQ", "staEmail", "staProperty", "LeaderCode", "AllLeaderCode",
                            "AllLeaderVsSelfCode"});
        const int tops = std::min(options_.topStaff, options_.staff);
        staff_.reserve(static_cast<size_t>(options_.staff));
        for (int i = 0; i < options_.staff; ++i) {
            Staff s;
            s.code = code("", i + 1, StaffCodeDigits);
            if (i < tops) {
                s.leaderCode = TopCode;
                s.allLeaderCode = QStringLiteral(",TOP,");
            } else {
                // A leader among the earlier staff, moved up while it sits
                // on the deepest level, so the chains stay short.
                size_t leader = random_.below(static_cast<quint64>(i));
                while (staff_[leader].level >= MaxStaffLevels)
                    leader = staff_[leader].leader;
                const Staff& l = staff_[leader];
                s.leaderCode = l.code;
                s.level = l.level + 1;
                s.leader = leader;
                // "TOP" never appears inside a chain of leaders.
                s.allLeaderCode = (l.level == 1 ? Comma : l.allLeaderCode) + l.code + Comma;
            }
            s.allLeaderVsSelfCode = s.allLeaderCode + s.code + Comma;
            const PersonName person = personName(random_);
            s.name = person.name;
            const QString qq = qqNumber(random_);
            insert.add({s.code, s.name, abbreviation(person.initials, i + 1, 50), random_.pickText(Sexes),
                        random_.pickText(StaffDepartments), dateText(-random_.between(30, 2000) * SecondsPerDay),
                        mobile(random_), qq, qq + QStringLiteral("@qq.com"), random_.pickText(StaffProperties),
                        s.leaderCode, s.allLeaderCode, s.allLeaderVsSelfCode});
            staff_.push_back(std::move(s));
            progress_.advance();
        }
        counts_.staff = insert.finish();
    }

    void writeCustomers()
    {
        BatchInsert insert(connection_, "CustomerFile",
                           {"cusID", "cusName", "cusNameAbbreviation", "cusAnotherName", "cusSex",
                            "cusMobileTelephone", "cusQQ", "cusEmail", "cusProvince", "cusCity", "cusCounty",
                            "cusDistrict", "cusUnitName", "cusProperty", "cusPostCode", "cus_staID", "cus_staName",
                            "LeaderCode", "AllLeaderCode", "AllLeaderVsSelfCode"});
        customers_.reserve(static_cast<size_t>(options_.customers));
        for (int i = 0; i < options_.customers; ++i) {
            const QString id = code("KH", i + 1, 6);
            const PersonName person = personName(random_);
            const Region& region = random_.pick(Regions);
            const Staff& owner = staff_[random_.below(staff_.size())];
            const QString qq = qqNumber(random_);
            const QString unit = random_.pickText(CustomerUnits);
            QString district = random_.pickText(Streets);
            district += QString::number(random_.between(1, 300)) + QStringLiteral("号");
            insert.add({id, person.name, abbreviation(person.initials, i + 1, 10),
                        person.initials + QLatin1Char('_') + random_.digits(5), random_.pickText(Sexes),
                        mobile(random_), qq, qq + QStringLiteral("@qq.com"), QString::fromUtf8(region.province),
                        QString::fromUtf8(region.city), QString::fromUtf8(region.county), district,
                        unit.isEmpty() ? QVariant() : QVariant(unit), random_.pickText(CustomerProperties),
                        QString::fromUtf8(region.postCode), owner.code, owner.name, owner.leaderCode,
                        owner.allLeaderCode, owner.allLeaderVsSelfCode});
            customers_.push_back({id, QString::fromUtf8(region.province) + QString::fromUtf8(region.city)});
            progress_.advance();
        }
        counts_.customers = insert.finish();
    }

    void writeProducts()
    {
        BatchInsert insert(connection_, "ProductFile",
                           {"proID", "proBrand", "proName", "proNameAbbreviation", "proSize", "proRetailPrice",
                            "proCosts", "proRemarks"});
        static const int priceEndingsCents[] = {0, 0, 90, 50, 99};
        products_.reserve(static_cast<size_t>(options_.products));
        for (int i = 0; i < options_.products; ++i) {
            const ProductCategory& category = random_.pick(Categories);
            const QString brand = random_.pickText(Brands);
            Product p;
            p.code = code("CP", i + 1, 6);
            p.priceCents = random_.between(category.minYuan, category.maxYuan) * 100;
            p.priceCents += random_.pick(priceEndingsCents);
            p.costCents = p.priceCents * random_.between(45, 80) / 100;
            QString model(QLatin1Char(static_cast<char>('A' + random_.below(26))));
            model += random_.digits(3);
            insert.add({p.code, brand, brand + QString::fromUtf8(category.name) + QLatin1Char(' ') + model,
                        abbreviation(QLatin1String(category.initials), i + 1, 10),
                        random_.pickText(category.sizes), money(p.priceCents), money(p.costCents),
                        random_.percentChance(10) ? QVariant(QStringLiteral("热销款")) : QVariant()});
            products_.push_back(std::move(p));
            progress_.advance();
        }
        counts_.products = insert.finish();
    }

    void writeSuppliers()
    {
        BatchInsert insert(connection_, "SupplierFile",
                           {"supID", "supName", "supNameAbbreviation", "supCompany", "supSex", "supMobileTelephone",
                            "supOtherTelephone", "supQQ", "supEmail", "supProperty"});
        suppliers_.reserve(static_cast<size_t>(options_.suppliers));
        for (int i = 0; i < options_.suppliers; ++i) {
            const QString id = code("GY", i + 1, 6);
            const PersonName person = personName(random_);
            const Region& region = random_.pick(Regions);
            const QString qq = qqNumber(random_);
            QString company = random_.pickText(SupplierPlaces);
            company += random_.pickText(SupplierWords);
            company += random_.pickText(SupplierKinds);
            insert.add({id, person.name, abbreviation(person.initials, i + 1, 10), company,
                        random_.pickText(Sexes), mobile(random_),
                        QString::fromUtf8(region.areaCode) + QLatin1Char('-') + random_.digits(8), qq,
                        qq + QStringLiteral("@qq.com"), random_.pickText(SupplierProperties)});
            suppliers_.push_back(id);
            progress_.advance();
        }
        counts_.suppliers = insert.finish();
    }

    // Order `index` of `count` gets a moment in its own slice of the period,
    // so order codes and dates rise together as they do in a real shop.
    qint64 orderMoment(int index, int count)
    {
        const qint64 span = qint64(options_.days) * SecondsPerDay;
        const qint64 start = span * index / count;
        const qint64 end = span * (index + 1) / count;
        return start + random_.below(static_cast<quint64>(std::max<qint64>(end - start, 1)));
    }

    const SalesStatus& salesStatus()
    {
        int r = static_cast<int>(random_.below(100));
        for (const SalesStatus& s : SalesStatuses) {
            if (r < s.percent)
                return s;
            r -= s.percent;
        }
        return SalesStatuses[std::size(SalesStatuses) - 1];
    }

    PaymentPlan paymentPlan(int maxParts, bool partly)
    {
        PaymentPlan plan;
        if (maxParts <= 0)
            return plan;
        plan.count = static_cast<int>(random_.between(1, maxParts));
        plan.lastMissing = partly;
        if (partly && plan.count == 1)
            plan.count = 2; // half paid
        return plan;
    }

    // Splits `totalCents` into the plan's parts and writes each part paid.
    void writePayments(BatchInsert& insert, const QString& orderCode, qint64 moment, qint64 totalCents,
                       const PaymentPlan& plan, const char* const* modes, size_t modeCount)
    {
        qint64 remaining = totalCents;
        const int paidParts = plan.lastMissing ? plan.count - 1 : plan.count;
        for (int part = 0; part < paidParts; ++part) {
            const qint64 amount = part == plan.count - 1 ? remaining : remaining / (plan.count - part);
            remaining -= amount;
            moment += random_.between(60, 3 * SecondsPerDay);
            insert.add({orderCode, dateText(moment), money(amount), random_.pickText(modes, modeCount)});
        }
    }

    void writeSalesOrders()
    {
        BatchInsert orders(connection_, "SalesOrder",
                           {"salID", "salDate", "sal_cusID", "salGoodsSentTo", "salStatus", "salSendStatus",
                            "salSendDate", "salLogisticsCarrier", "salLogisticsNumber", "salLogisticsCost",
                            "salOtherCharges", "salRemarks", "salEditDate", "salYn"});
        BatchInsert lines(connection_, "SalesOrderDetails",
                          {"sod_salID", "sod_proID", "sod_supID", "sodSalesNumber", "sodSalesPrice", "sodCosts"});
        BatchInsert receipts(connection_, "SalesOrderPayments", {"sop_salID", "sopDate", "sopMoney", "sopModeOfPayment"});
        for (int i = 0; i < options_.salesOrders; ++i) {
            const QString id = code("XS", i + 1, 8);
            const qint64 moment = orderMoment(i, options_.salesOrders);
            const Customer& customer = customers_[random_.below(customers_.size())];
            const SalesStatus& status = salesStatus();

            qint64 totalCents = 0;
            const int lineCount = static_cast<int>(random_.between(1, options_.linesPerOrder));
            for (int l = 0; l < lineCount; ++l) {
                const Product& product = products_[random_.below(products_.size())];
                const qint64 quantity = random_.percentChance(70) ? 1 : random_.between(2, 5);
                const qint64 price = random_.percentChance(20) ? product.priceCents * 9 / 10 : product.priceCents;
                totalCents += quantity * price;
                lines.add({id, product.code, suppliers_[random_.below(suppliers_.size())], quantity, money(price),
                           money(product.costCents)});
            }

            QVariant sendDate, carrier, trackingNumber;
            if (status.shipped) {
                sendDate = dateText(moment + random_.between(2 * 3600, 2 * SecondsPerDay));
                carrier = random_.pickText(Carriers);
                trackingNumber = random_.digits(12);
            }
            const qint64 otherCents = random_.percentChance(5) ? random_.between(1, 20) * 100 : 0;
            orders.add({id, dateText(moment), customer.code, customer.goodsSentTo, QString::fromUtf8(status.text),
                        status.shipped ? ShippedText : NotShippedText, sendDate, carrier, trackingNumber,
                        money(random_.pick(LogisticsCostsYuan) * 100), money(otherCents),
                        random_.percentChance(15) ? QVariant(random_.pickText(SalesRemarks)) : QVariant(),
                        dateText(moment + random_.between(0, 3 * SecondsPerDay)), random_.percentChance(90)});

            if (status.paid)
                writePayments(receipts, id, moment, totalCents,
                              paymentPlan(options_.receiptsPerOrder, random_.percentChance(10)),
                              ReceiptModes, std::size(ReceiptModes));
            progress_.advance();
        }
        counts_.salesOrders = orders.finish();
        counts_.salesOrderLines = lines.finish();
        counts_.salesReceipts = receipts.finish();
    }

    void writePurchaseOrders()
    {
        BatchInsert orders(connection_, "PurchaseOrder",
                           {"purID", "purDate", "pur_supID", "purGoodsSentTo", "purStatus", "purSendStatus",
                            "purSendDate", "purLogisticsCarrier", "purLogisticsNumber", "purLogisticsCost",
                            "purOtherCharges"});
        BatchInsert lines(connection_, "PurchaseOrderDetails",
                          {"pod_purID", "pod_proID", "podPurchaseNumber", "podPurchasePrice"});
        BatchInsert payments(connection_, "PurchaseOrderPayments", {"pop_purID", "popDate", "popMoney", "popModeOfPayment"});
        for (int i = 0; i < options_.purchaseOrders; ++i) {
            const QString id = code("CG", i + 1, 8);
            const qint64 moment = orderMoment(i, options_.purchaseOrders);
            const bool ended = random_.percentChance(75);

            qint64 totalCents = 0;
            const int lineCount = static_cast<int>(random_.between(1, options_.linesPerPurchase));
            for (int l = 0; l < lineCount; ++l) {
                const Product& product = products_[random_.below(products_.size())];
                const qint64 quantity = random_.between(1, 20) * 10;
                const qint64 price = product.costCents * random_.between(90, 105) / 100;
                totalCents += quantity * price;
                lines.add({id, product.code, quantity, money(price)});
            }

            const bool sent = ended || random_.percentChance(50);
            QVariant sendDate, carrier, trackingNumber;
            if (sent) {
                sendDate = dateText(moment + random_.between(SecondsPerDay, 5 * SecondsPerDay));
                carrier = random_.pickText(Carriers);
                trackingNumber = random_.digits(12);
            }
            orders.add({id, dateText(moment), suppliers_[random_.below(suppliers_.size())],
                        random_.pickText(Warehouses), ended ? QStringLiteral("已结束") : QStringLiteral("执行中"),
                        sent ? ShippedText : NotShippedText, sendDate, carrier, trackingNumber,
                        money(random_.between(0, 10) * 1000), money(0)});

            // An ended purchase is paid in full; one in progress partly or not at all.
            if (ended || random_.percentChance(50))
                writePayments(payments, id, moment, totalCents, paymentPlan(options_.paymentsPerPurchase, !ended),
                              PurchaseModes, std::size(PurchaseModes));
            progress_.advance();
        }
        counts_.purchaseOrders = orders.finish();
        counts_.purchaseOrderLines = lines.finish();
        counts_.purchasePayments = payments.finish();
    }

    Connection& connection_;
    const GenerateOptions& options_;
    Random random_;
    ProgressMeter progress_;
    GenerateCounts counts_;
    std::vector<Staff> staff_;
    std::vector<Customer> customers_;
    std::vector<Product> products_;
    std::vector<QString> suppliers_;
};

void require(bool condition, const char* message)
{
    if (!condition)
        throw std::invalid_argument(message);
}

} // namespace

void validateOptions(const GenerateOptions& o)
{
    require(o.staff >= 0 && o.customers >= 0 && o.products >= 0 && o.suppliers >= 0 && o.salesOrders >= 0
                && o.purchaseOrders >= 0,
            "counts cannot be negative");
    require(o.staff <= MaxStaff, "at most 99999999 staff: their codes have 8 digits");
    require(o.staff == 0 || o.topStaff >= 1, "staff need at least one member directly under TOP");
    require(o.customers == 0 || o.staff > 0, "customers need staff to belong to");
    require(o.salesOrders == 0 || (o.customers > 0 && o.products > 0 && o.suppliers > 0),
            "sales orders need customers, products and suppliers");
    require(o.salesOrders == 0 || o.linesPerOrder >= 1, "a sales order needs at least one line");
    require(o.purchaseOrders == 0 || (o.products > 0 && o.suppliers > 0), "purchase orders need products and suppliers");
    require(o.purchaseOrders == 0 || o.linesPerPurchase >= 1, "a purchase order needs at least one line");
    require(o.receiptsPerOrder >= 0 && o.paymentsPerPurchase >= 0, "receipts and payments cannot be negative");
    require(o.days >= 1, "orders need a period of at least one day");
}

GenerateCounts generateData(db::Connection& connection, const GenerateOptions& options,
                            const std::function<void(int percent)>& progress)
{
    validateOptions(options);
    return db::inTransaction(connection, [&] { return Generator(connection, options, progress).run(); });
}

} // namespace kx::bench
