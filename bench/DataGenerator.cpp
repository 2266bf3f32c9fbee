/*
 * Fills an empty database with made-up shop data inside one transaction. generateData checks the
 * options and runs a Generator, which writes staff, customers, products and suppliers, then the
 * orders, and last the optional download tables. The sequence matters, because each step draws on
 * lists the earlier ones left in memory. Sales and purchase orders are interleaved along one time
 * line, and the latest usable sale is kept so that purchases can be generated from it. A single
 * seeded random source feeds the steps in turn, so adding or moving one draw changes the data
 * written after it.
 */
#include "bench/DataGenerator.h"

#include "bench/DownloadTables.h"
#include "bench/GeneratorSupport.h"
#include "data/DatabaseSetup.h"
#include "db/Transaction.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace kx::bench {
namespace {

using db::Connection;
using db::Params;
using namespace detail;

// ---------------------------------------------------------------------------
// Word lists

const char* const Sexes[] = {"男", "女"};

const char* const StaffDepartments[] = {"销售一部", "销售二部", "客服部", "网店运营部", "仓储部"};
const char* const StaffProperties[] = {"正式员工", "试用员工", "兼职"};
const char* const CustomerProperties[] = {"普通客户", "VIP客户", "批发客户", "老客户"};
// Three of the seven entries are empty, so about three customers in seven have no unit;
// writeCustomers stores NULL for them.
const char* const CustomerUnits[] = {"", "", "", "宏达商贸有限公司", "新世纪百货", "阳光文具店", "蓝天科技有限公司"};

const char* const Brands[] = {"凯迅", "华彩", "美家", "优品", "东方红", "雅致", "乐活", "臻选"};

// Prices are in whole yuan here and turned into cents by writeProducts. The initials are kept by
// hand beside the name, so a changed name needs changed initials.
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
// Whole yuan, unlike the other amounts in the generator; writeSale multiplies by 100 before
// writing.
const int LogisticsCostsYuan[] = {0, 8, 10, 12, 15, 20};
const char* const SalesRemarks[] = {"请尽快发货", "周末送货", "需要发票", "包装要结实", "老客户，送小礼品"};
const char* const ReceiptModes[] = {"支付宝", "微信支付", "银行转账", "现金"};
const char* const Warehouses[] = {"总仓", "一号仓库", "二号仓库"};
const char* const PurchaseModes[] = {"银行转账", "支付宝", "现金"};

struct SalesStatus {
    const char* text;
    int percent;    // share of the orders
    bool paid;      // the buyer has paid: receipts exist
    bool shipped;   // the goods have left
    bool cancelled; // closed before payment: nothing is bought for it
};

// The shares add up to 100 (8 + 15 + 55 + 7 + 15), the range salesStatus draws from. Raising one
// means lowering another: with a larger sum the last entries would come up too rarely, with a
// smaller one the last entry would take the rest.
const SalesStatus SalesStatuses[] = {
    {"等待买家付款", 8, false, false, false},
    {"等待买家确认收货", 15, true, true, false},
    {"交易成功", 55, true, true, false},
    {"付款以前，卖家或买家主动关闭交易", 7, false, false, true},
    {"已结束", 15, true, true, false},
};

const QString ShippedText = QStringLiteral("已发送");
const QString NotShippedText = QStringLiteral("未发送");
// Leader chains start and end with a comma as well as being separated by one, as in ",00000000,",
// so a search for a code with its commas matches whole codes only.
const QString Comma = QStringLiteral(",");
const QString ReservedCode = QLatin1String(ReservedStaffCode);

// Generated staff codes fill the 8 characters of the leader-code columns.
constexpr int StaffCodeDigits = 8;
// The largest number that StaffCodeDigits digits can hold; the two change together.
constexpr qint64 MaxStaff = 99999999;

// A leader is moved up from the deepest level, which needs a level between
// the reserved record and the deepest one.
static_assert(MaxStaffLevels >= 3);

// Returns 1 for 0 to 9. For 1000000 the loop divides six times and the result is 7.
int decimalDigits(qint64 n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// ---------------------------------------------------------------------------
// What later rows refer to

struct Staff {
    QString code;
    QString name;
    QString leaderCode;
    // The codes from the reserved record down to the direct leader, without the member's own.
    QString allLeaderCode;
    // The same chain with the own code at the end. It is copied as allLeaderCode to whoever is
    // placed directly below this member.
    QString allLeaderVsSelfCode;
    int level = 2;     // codes in AllLeaderVsSelfCode: 2 = directly under the reserved record
    size_t leader = 0; // index of the leader when level > 2
};

// A customer's code follows from his index; the rest is what his orders copy.
struct Customer {
    // Index into Regions; one byte, so that table can have at most 256 entries.
    quint8 region = 0;
    NameKey name;
};

struct Product {
    QString code;
    QString name;
    QString size;
    // Index into Categories, used again when the download tables are written.
    size_t category = 0;
    // Amounts are whole cents in integers, so totals and split payments add up exactly; money() is
    // applied only when a row is written.
    qint64 priceCents = 0;
    qint64 costCents = 0;
};

// One line of a sale, with product and supplier as indexes into the generator's lists. The id is
// the one written to SalesOrderDetails, which a generated purchase line repeats in
// pod_Auto_sod_ID.
struct SalesLine {
    qint64 id = 0;
    size_t product = 0;
    size_t supplier = 0;
    qint64 quantity = 0;
};

// The latest sales order that purchase orders may still be generated from.
struct LinkableSale {
    QString code;
    size_t customer = 0;
    std::vector<SalesLine> lines;
    // Starts as true so that a purchase slot falling before the first sale finds nothing to
    // generate from.
    bool used = true;
};

// Money moving for one order: receipts of a sale or payments of a purchase.
struct PaymentPlan {
    int count = 0;            // how many parts the whole amount is split into
    bool lastMissing = false; // the last part is still owed
};

// The order tables, written side by side along one time line.
struct OrderTables {
    // The column lists fix the order of the values in the add() calls of the write functions, so a
    // column added here needs its value at the same position there. SalesOrderDetails and
    // PurchaseOrder list their ID because the generator numbers those rows itself.
    explicit OrderTables(Connection& c)
        : sales(c, "SalesOrder",
                {"salID", "salDate", "sal_cusID", "salGoodsSentTo", "salStatus", "salSendStatus", "salSendDate",
                 "salLogisticsCarrier", "salLogisticsNumber", "salLogisticsCost", "salOtherCharges", "salRemarks",
                 "salEditDate", "salYn"}),
          salesLines(c, "SalesOrderDetails",
                     {"ID", "sod_salID", "sod_proID", "sod_supID", "sodSalesNumber", "sodSalesPrice", "sodCosts"}),
          receipts(c, "SalesOrderPayments", {"sop_salID", "sopDate", "sopMoney", "sopModeOfPayment"}),
          purchases(c, "PurchaseOrder",
                    {"ID", "purID", "purDate", "pur_supID", "purGoodsSentTo", "purStatus", "purSendStatus",
                     "purSendDate", "purLogisticsCarrier", "purLogisticsNumber", "purLogisticsCost", "purOtherCharges",
                     "pur_Auto_salID", "pur_Auto_cusID", "pur_Auto_cusName"}),
          purchaseLines(c, "PurchaseOrderDetails",
                        {"pod_purID", "pod_proID", "podPurchaseNumber", "podPurchasePrice", "pod_Auto_salID",
                         "pod_Auto_sod_ID", "pod_Auto_cusID", "pod_Auto_cusName"}),
          payments(c, "PurchaseOrderPayments", {"pop_purID", "popDate", "popMoney", "popModeOfPayment"})
    {
    }

    BatchInsert sales, salesLines, receipts, purchases, purchaseLines, payments;
};

// The total that progress is measured against: one step for each staff member, customer, product,
// supplier and order, while order lines and payments do not count. Downloads add the products as
// well as the trades, so 100 trades over 50 products add 150. The first operand of each sum is
// widened, which keeps the additions in 64 bits.
qint64 plannedRows(const GenerateOptions& o)
{
    const qint64 downloads = o.downloadTrades > 0 ? qint64(o.downloadTrades) + o.products : 0;
    return qint64(o.staff) + o.customers + o.products + o.suppliers + o.salesOrders + o.purchaseOrders + downloads;
}

// Good for a single run: the lists and counters start empty and nothing resets them. The
// connection and the options are held by reference and have to outlive the object.
class Generator {
public:
    // Customer numbers are at least six digits wide and widen with the count: 5000 customers give
    // width 6, 2500000 give width 7.
    Generator(Connection& connection, const GenerateOptions& options, const std::function<void(int)>& progress)
        : connection_(connection), options_(options), random_(options.seed), progress_(progress, plannedRows(options)),
          customerDigits_(std::max(6, decimalDigits(options.customers)))
    {
    }

    // The check for existing data comes before the first write. Customers need staff_, and orders
    // need customers_, products_ and suppliers_. The identities are moved on after the orders,
    // when the ID counters have their final values.
    GenerateCounts run()
    {
        requireNoData();
        ensureReservedStaff();
        writeStaff();
        writeCustomers();
        writeProducts();
        writeSuppliers();
        writeOrders();
        continueIdentities();
        if (options_.downloadTrades > 0)
            writeDownloads();
        progress_.finish();
        return counts_;
    }

private:
    // Collects the names of all filled tables before throwing, so the message lists them together.
    // The reserved staff record does not count as data, because a new database may already hold
    // it.
    void requireNoData()
    {
        QStringList filled;
        for (const char* table : GeneratedTables) {
            const QString name = QLatin1String(table);
            const bool staff = name == QLatin1String("StaffFile");
            const QVariant rows = connection_.scalar(
                QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(name, staff ? QStringLiteral(" WHERE staID <> ?") : QString()),
                staff ? Params{ReservedCode} : Params{});
            if (db::value::toInt64(rows) > 0)
                filled << name;
        }
        if (!filled.isEmpty())
            throw db::DbError(QStringLiteral("数据库中已有数据(%1)，测试数据只能写入空数据库").arg(filled.join(QStringLiteral(", "))));
    }

    // Generated staff hang under the reserved record. A database made from
    // the schema alone lacks it; it is written as the database tool writes it.
    void ensureReservedStaff()
    {
        const QVariant rows =
            connection_.scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = ?"), {ReservedCode});
        if (db::value::toInt64(rows) == 0)
            db::writeReservedStaff(connection_);
    }

    // The first members go directly under the reserved record and each later one under a member
    // with a smaller index, so a leader's code, level and chain are known before they are needed.
    void writeStaff()
    {
        BatchInsert insert(connection_, "StaffFile",
                           {"staID", "staName", "staNameAbbreviation", "staSex", "staDepartment", "staInDate",
                            "staMobileTelephone", "staQQ", "staEmail", "staProperty", "LeaderCode", "AllLeaderCode",
                            "AllLeaderVsSelfCode"});
        // More top members than staff simply puts everyone on the top level. validateOptions asks
        // for at least one, so the first member is a top one and the later draw for a leader has
        // someone to choose from.
        const int tops = std::min(options_.topStaff, options_.staff);
        staff_.reserve(static_cast<size_t>(options_.staff));
        for (int i = 0; i < options_.staff; ++i) {
            Staff s;
            s.code = code("", i + 1, StaffCodeDigits);
            if (i < tops) {
                // Under the reserved record, whose own leader is "TOP": the
                // level refresh stops there, so "TOP" stays out of the chain.
                s.leaderCode = ReservedCode;
                s.allLeaderCode = Comma + ReservedCode + Comma;
            } else {
                // A leader among the earlier staff, moved up while it sits
                // on the deepest level, so the chains stay short.
                size_t leader = random_.below(static_cast<quint64>(i));
                // With a limit of 4, a draw that lands on level 4 moves to that member's leader on
                // level 3, and the new member gets level 4. Top members have level 2, under the
                // smallest permitted limit of 3, so the walk stops before it would follow their
                // unset leader index.
                while (staff_[leader].level >= MaxStaffLevels)
                    leader = staff_[leader].leader;
                const Staff& l = staff_[leader];
                s.leaderCode = l.code;
                s.level = l.level + 1;
                s.leader = leader;
                s.allLeaderCode = l.allLeaderVsSelfCode;
            }
            // Member 00000001 under the reserved record gets ",00000000,00000001,". If 00000002 is
            // placed under him, that text becomes his allLeaderCode and his own chain is
            // ",00000000,00000001,00000002,".
            s.allLeaderVsSelfCode = s.allLeaderCode + s.code + Comma;
            const NameKey person = drawName(random_);
            s.name = person.text();
            const QString qq = qqNumber(random_);
            // Values inside braces are evaluated from left to right, so the random draws here keep
            // a fixed order; as plain function arguments they would not. The negative moment puts
            // the joining date before the period of the orders, which starts at moment 0.
            insert.add({s.code, s.name, abbreviation(person.initials(), i + 1, 50), random_.pickText(Sexes),
                        random_.pickText(StaffDepartments), dateText(-random_.between(30, 2000) * SecondsPerDay),
                        mobile(random_), qq, qq + QStringLiteral("@qq.com"), random_.pickText(StaffProperties),
                        s.leaderCode, s.allLeaderCode, s.allLeaderVsSelfCode});
            staff_.push_back(std::move(s));
            progress_.advance();
        }
        counts_.staff = insert.finish();
    }

    // The code is rebuilt from the index wherever an order needs it, so number and width have to
    // come out the same each time. Index 0 has number 1.
    QString customerCode(size_t index) const { return code("KH", qint64(index) + 1, customerDigits_); }

    // What the order window fills in when "产品发往" is left empty.
    static QString goodsSentTo(const Customer& c)
    {
        const Region& region = Regions[c.region];
        return QString::fromUtf8(region.province) + QLatin1Char(' ') + QString::fromUtf8(region.city);
    }

    void writeCustomers()
    {
        BatchInsert insert(connection_, "CustomerFile",
                           {"cusID", "cusName", "cusNameAbbreviation", "cusAnotherName", "cusSex",
                            "cusMobileTelephone", "cusQQ", "cusEmail", "cusProvince", "cusCity", "cusCounty",
                            "cusDistrict", "cusUnitName", "cusProperty", "cusPostCode", "cus_staID", "cus_staName",
                            "LeaderCode", "AllLeaderCode", "AllLeaderVsSelfCode"});
        customers_.reserve(static_cast<size_t>(options_.customers));
        // Each customer draws an owner from staff_, which validateOptions guarantees to be filled
        // when customers are asked for. With no customers the loop body, and so the draw from a
        // possibly empty list, is skipped.
        for (int i = 0; i < options_.customers; ++i) {
            Customer c;
            c.name = drawName(random_);
            c.region = static_cast<quint8>(random_.below(std::size(Regions)));
            const Region& region = Regions[c.region];
            // The level refresh copies the owner's chains to his customers.
            const Staff& owner = staff_[random_.below(staff_.size())];
            const QString qq = qqNumber(random_);
            // Kept in a variable because the row below tests it and writes NULL when it is empty.
            const QString unit = random_.pickText(CustomerUnits);
            QString district = random_.pickText(Streets);
            district += QString::number(random_.between(1, 300)) + QStringLiteral("号");
            const QString initials = c.name.initials();
            insert.add({customerCode(static_cast<size_t>(i)), c.name.text(), abbreviation(initials, i + 1, 10),
                        initials + QLatin1Char('_') + random_.digits(5), random_.pickText(Sexes), mobile(random_), qq,
                        qq + QStringLiteral("@qq.com"), QString::fromUtf8(region.province),
                        QString::fromUtf8(region.city), QString::fromUtf8(region.county), district,
                        unit.isEmpty() ? QVariant() : QVariant(unit), random_.pickText(CustomerProperties),
                        QString::fromUtf8(region.postCode), owner.code, owner.name, owner.leaderCode,
                        owner.allLeaderCode, owner.allLeaderVsSelfCode});
            customers_.push_back(c);
            progress_.advance();
        }
        counts_.customers = insert.finish();
    }

    void writeProducts()
    {
        BatchInsert insert(connection_, "ProductFile",
                           {"proID", "proBrand", "proName", "proNameAbbreviation", "proSize", "proRetailPrice",
                            "proCosts", "proRemarks"});
        // Zero appears twice, so about two prices in five stay at whole yuan.
        static const int priceEndingsCents[] = {0, 0, 90, 50, 99};
        products_.reserve(static_cast<size_t>(options_.products));
        for (int i = 0; i < options_.products; ++i) {
            Product p;
            p.category = random_.below(std::size(Categories));
            const ProductCategory& category = Categories[p.category];
            const QString brand = random_.pickText(Brands);
            p.code = code("CP", i + 1, 6);
            // A draw of 59 yuan gives 5900 cents, and an ending of 90 makes it 5990. At a cost
            // share of 60 percent the cost is 5990 * 60 / 100 = 3594 cents; the division drops
            // fractions of a cent.
            p.priceCents = random_.between(category.minYuan, category.maxYuan) * 100;
            p.priceCents += random_.pick(priceEndingsCents);
            p.costCents = p.priceCents * random_.between(45, 80) / 100;
            // A capital letter and three digits tell products of one brand and category apart.
            // Nothing checks for repeats, so names can coincide while the codes stay distinct.
            QString model(QLatin1Char(static_cast<char>('A' + random_.below(26))));
            model += random_.digits(3);
            p.name = brand + QString::fromUtf8(category.name) + QLatin1Char(' ') + model;
            p.size = random_.pickText(category.sizes);
            insert.add({p.code, brand, p.name, abbreviation(QLatin1String(category.initials), i + 1, 10), p.size,
                        money(p.priceCents), money(p.costCents),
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
            const NameKey person = drawName(random_);
            const Region& region = random_.pick(Regions);
            const QString qq = qqNumber(random_);
            QString company = random_.pickText(SupplierPlaces);
            company += random_.pickText(SupplierWords);
            company += random_.pickText(SupplierKinds);
            insert.add({id, person.text(), abbreviation(person.initials(), i + 1, 10), company,
                        random_.pickText(Sexes), mobile(random_),
                        QString::fromUtf8(region.areaCode) + QLatin1Char('-') + random_.digits(8), qq,
                        qq + QStringLiteral("@qq.com"), random_.pickText(SupplierProperties)});
            // Orders and their lines refer to a supplier by code alone, so nothing else of him is
            // kept in memory.
            suppliers_.push_back(id);
            progress_.advance();
        }
        counts_.suppliers = insert.finish();
    }

    // Order `index` of `count` gets a moment in its own slice of the period,
    // so order codes and dates rise together as they do in a real shop.
    qint64 orderMoment(int index, int count)
    {
        // Over 10 days the span is 864000 seconds, and order 1 of 4 falls between 216000 and
        // 432000. One slice ends where the next begins, so moments never go backwards. With more
        // orders than seconds a slice can be empty; the minimum of 1 then keeps the draw valid and
        // the order gets the slice's start. The count must not be 0.
        const qint64 span = qint64(options_.days) * SecondsPerDay;
        const qint64 start = span * index / count;
        const qint64 end = span * (index + 1) / count;
        return start + random_.below(static_cast<quint64>(std::max<qint64>(end - start, 1)));
    }

    // Walks the table, taking each share off the number drawn. For 25, subtracting 8 leaves 17 and
    // subtracting 15 leaves 2, which is under 55, so the third status is chosen.
    const SalesStatus& salesStatus()
    {
        int r = static_cast<int>(random_.below(100));
        for (const SalesStatus& s : SalesStatuses) {
            if (r < s.percent)
                return s;
            r -= s.percent;
        }
        // Reached only when the shares add up to less than 100.
        return SalesStatuses[std::size(SalesStatuses) - 1];
    }

    PaymentPlan paymentPlan(int maxParts, bool partly)
    {
        PaymentPlan plan;
        // With no parts allowed the plan keeps its count of 0, and writePayments writes nothing.
        if (maxParts <= 0)
            return plan;
        plan.count = static_cast<int>(random_.between(1, maxParts));
        plan.lastMissing = partly;
        // A single part that is also the missing one would leave nothing paid, so the amount is
        // split in two even when maxParts is 1.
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
            // Each part takes an equal share of what is left, and the final one takes all of it,
            // so rounding loses nothing: 10000 cents in three parts become 3333, 3333 and 3334.
            // When the last part is missing, 10001 cents in two parts write 5000 and leave 5001
            // owed.
            const qint64 amount = part == plan.count - 1 ? remaining : remaining / (plan.count - part);
            remaining -= amount;
            // Adds to the function's own copy of the moment, so each part is dated after the one
            // before it and the first after the order itself.
            moment += random_.between(60, 3 * SecondsPerDay);
            insert.add({orderCode, dateText(moment), money(amount), random_.pickText(modes, modeCount)});
        }
    }

    // Sales and purchase orders follow one time line, so that a purchase
    // generated from a sales order comes after it and both kinds of codes
    // rise with their dates. Only the latest sales order is kept: memory
    // stays flat however many orders are made.
    void writeOrders()
    {
        // The tables live only as long as this call. tables_ lends them to the write functions
        // below and is cleared at the end, so those functions can be called only from here.
        OrderTables tables(connection_);
        tables_ = &tables;
        const int sales = options_.salesOrders;
        const int purchases = options_.purchaseOrders;
        int sale = 0, slot = 0;
        // orderMoment divides by the count, so it is asked only when there are orders of that
        // kind.
        qint64 saleAt = sales > 0 ? orderMoment(0, sales) : 0;
        qint64 slotAt = purchases > 0 ? orderMoment(0, purchases) : 0;
        while (sale < sales || slot < purchases) {
            // On equal moments the sale goes first, which lets a purchase at the same moment be
            // generated from it. Once one kind is used up its stored moment is stale, so the
            // counts are tested before the times are compared.
            if (sale < sales && (slot == purchases || saleAt <= slotAt)) {
                writeSale(sale, saleAt);
                if (++sale < sales)
                    saleAt = orderMoment(sale, sales);
            } else {
                // Several slots may be used at once, and the next moment is that of the first slot
                // left over. The result is at least 1, so the loop always moves forward.
                slot += writePurchases(slot, slotAt);
                if (slot < purchases)
                    slotAt = orderMoment(slot, purchases);
            }
        }
        counts_.salesOrders = tables.sales.finish();
        counts_.salesOrderLines = tables.salesLines.finish();
        counts_.salesReceipts = tables.receipts.finish();
        counts_.purchaseOrders = tables.purchases.finish();
        counts_.purchaseOrderLines = tables.purchaseLines.finish();
        counts_.purchasePayments = tables.payments.finish();
        tables_ = nullptr;
    }

    // Writes the lines first, since the total for the receipts comes from them, then the order row
    // and its receipts, and finally offers the sale for purchases.
    void writeSale(int index, qint64 moment)
    {
        const QString id = code("XS", index + 1, 8);
        const size_t customerIndex = random_.below(customers_.size());
        const Customer& customer = customers_[customerIndex];
        const SalesStatus& status = salesStatus();

        LinkableSale sale;
        qint64 totalCents = 0;
        const int lineCount = static_cast<int>(random_.between(1, options_.linesPerOrder));
        for (int l = 0; l < lineCount; ++l) {
            const size_t productIndex = random_.below(products_.size());
            const Product& product = products_[productIndex];
            const qint64 quantity = random_.percentChance(70) ? 1 : random_.between(2, 5);
            // One line in five is sold at a tenth off: 5990 cents become 5391.
            const qint64 price = random_.percentChance(20) ? product.priceCents * 9 / 10 : product.priceCents;
            const size_t supplier = random_.below(suppliers_.size());
            // Only goods are summed. The logistics cost and other charges drawn further down are
            // not part of the amount the receipts are split from.
            totalCents += quantity * price;
            // The line's ID is written here: a purchase line generated from
            // it names it.
            const qint64 lineId = ++salesLineIds_;
            tables_->salesLines.add({lineId, id, product.code, suppliers_[supplier], quantity, money(price),
                                     money(product.costCents)});
            sale.lines.push_back({lineId, productIndex, supplier, quantity});
        }

        // Left as null values, and so written as NULL, when the goods have not been sent.
        QVariant sendDate, carrier, trackingNumber;
        if (status.shipped) {
            sendDate = dateText(moment + random_.between(2 * 3600, 2 * SecondsPerDay));
            carrier = random_.pickText(Carriers);
            trackingNumber = random_.digits(12);
        }
        const qint64 otherCents = random_.percentChance(5) ? random_.between(1, 20) * 100 : 0;
        tables_->sales.add({id, dateText(moment), customerCode(customerIndex), goodsSentTo(customer),
                            QString::fromUtf8(status.text), status.shipped ? ShippedText : NotShippedText, sendDate,
                            carrier, trackingNumber, money(random_.pick(LogisticsCostsYuan) * 100), money(otherCents),
                            random_.percentChance(15) ? QVariant(random_.pickText(SalesRemarks)) : QVariant(),
                            dateText(moment + random_.between(0, 3 * SecondsPerDay)), random_.percentChance(90)});

        // About one paid order in ten still owes its last part.
        if (status.paid)
            writePayments(tables_->receipts, id, moment, totalCents,
                          paymentPlan(options_.receiptsPerOrder, random_.percentChance(10)), ReceiptModes,
                          std::size(ReceiptModes));
        // A cancelled sale leaves lastSale_ alone, so an earlier unused sale can still get its
        // purchases. Any other sale replaces the stored one, even if nothing was generated from
        // that.
        if (!status.cancelled) {
            sale.code = id;
            sale.customer = customerIndex;
            sale.used = false;
            lastSale_ = std::move(sale);
        }
        progress_.advance();
    }

    // Fills purchase slot `slot` and returns the slots used: one for an
    // order entered directly, one per supplier for orders generated from the
    // latest sales order. Generated orders keep pace with the share asked
    // for; a sales order is generated from once.
    int writePurchases(int slot, qint64 moment)
    {
        // Compares the linked orders so far with the share due by this slot. At 30 percent, slot 0
        // passes with 0 < 30; if that sale uses two slots, slot 2 fails with 200 < 90, and slot 6
        // is the next to pass with 200 < 210. A share of 0 never passes.
        if (!lastSale_.used && linkedPurchases_ * 100 < qint64(options_.purchasesFromSales) * (slot + 1)) {
            // One purchase order per supplier, in the order of their codes.
            std::vector<size_t> suppliers;
            for (const SalesLine& line : lastSale_.lines)
                suppliers.push_back(line.supplier);
            // unique() removes only neighbouring repeats, so the list is sorted first. A sale with
            // three lines from two suppliers gives two orders.
            std::sort(suppliers.begin(), suppliers.end());
            suppliers.erase(std::unique(suppliers.begin(), suppliers.end()), suppliers.end());
            const int count = static_cast<int>(suppliers.size());
            // A sale needing more orders than there are slots left is passed over and stays
            // unused; an entered order takes this slot instead. The number of purchase orders
            // therefore never exceeds the one asked for.
            if (count <= options_.purchaseOrders - slot) {
                for (size_t supplier : suppliers)
                    writeGeneratedPurchase(supplier, moment);
                lastSale_.used = true;
                linkedPurchases_ += count;
                return count;
            }
        }
        writeEnteredPurchase(moment);
        return 1;
    }

    // What the sales window's purchase generation writes, from the sales
    // order's lines of one supplier: the order named by its own ID, the
    // lines at the sales lines' costs. The buyer completes dates, status
    // and payments later, as he does for an order entered directly.
    void writeGeneratedPurchase(size_t supplier, qint64 moment)
    {
        // The ID counter is shared with entered orders, so IDs rise over both kinds. The code here
        // is the bare number, which cannot clash with the "CG" codes of entered orders.
        const qint64 id = ++purchaseIds_;
        const QString purchaseCode = QString::number(id);
        const QString customer = customerCode(lastSale_.customer);
        const QString customerName = customers_[lastSale_.customer].name.text();
        qint64 totalCents = 0;
        // At least one line matches, because the supplier was taken from these same lines.
        for (const SalesLine& line : lastSale_.lines) {
            if (line.supplier != supplier)
                continue;
            const Product& product = products_[line.product];
            totalCents += line.quantity * product.costCents;
            tables_->purchaseLines.add({purchaseCode, product.code, line.quantity, money(product.costCents),
                                        lastSale_.code, QString::number(line.id), customer, customerName});
        }
        writePurchaseOrder(id, purchaseCode, moment, supplier, totalCents, {lastSale_.code, customer, customerName});
    }

    void writeEnteredPurchase(qint64 moment)
    {
        const qint64 id = ++purchaseIds_;
        // Entered orders have a counter of their own for the code, so its number falls behind the
        // ID once generated orders lie between them.
        const QString purchaseCode = code("CG", ++enteredPurchases_, 8);
        const size_t supplier = random_.below(suppliers_.size());
        qint64 totalCents = 0;
        const int lineCount = static_cast<int>(random_.between(1, options_.linesPerPurchase));
        for (int l = 0; l < lineCount; ++l) {
            const Product& product = products_[random_.below(products_.size())];
            const qint64 quantity = random_.between(1, 20) * 10;
            // The purchase price moves between 90 and 105 percent of the product's cost: 3594
            // cents at 95 percent give 3414.
            const qint64 price = product.costCents * random_.between(90, 105) / 100;
            totalCents += quantity * price;
            // The four link columns stay NULL, which sets these lines apart from those generated
            // from a sale.
            tables_->purchaseLines.add({purchaseCode, product.code, quantity, money(price), QVariant(), QVariant(),
                                        QVariant(), QVariant()});
        }
        writePurchaseOrder(id, purchaseCode, moment, supplier, totalCents, {QVariant(), QVariant(), QVariant()});
    }

    // The order row and its payments; `link` fills pur_Auto_salID,
    // pur_Auto_cusID and pur_Auto_cusName.
    void writePurchaseOrder(qint64 id, const QString& purchaseCode, qint64 moment, size_t supplier, qint64 totalCents,
                            const std::array<QVariant, 3>& link)
    {
        // An ended order has always been sent; of the others about half have. The second draw is
        // made only when the order is not ended.
        const bool ended = random_.percentChance(75);
        const bool sent = ended || random_.percentChance(50);
        QVariant sendDate, carrier, trackingNumber;
        if (sent) {
            sendDate = dateText(moment + random_.between(SecondsPerDay, 5 * SecondsPerDay));
            carrier = random_.pickText(Carriers);
            trackingNumber = random_.digits(12);
        }
        // The logistics cost is drawn in steps of 1000 cents, that is ten yuan.
        tables_->purchases.add({id, purchaseCode, dateText(moment), suppliers_[supplier], random_.pickText(Warehouses),
                                ended ? QStringLiteral("已结束") : QStringLiteral("执行中"),
                                sent ? ShippedText : NotShippedText, sendDate, carrier, trackingNumber,
                                money(random_.between(0, 10) * 1000), money(0), link[0], link[1], link[2]});

        // An ended purchase is paid in full; one in progress partly or not at all.
        if (ended || random_.percentChance(50))
            writePayments(tables_->payments, purchaseCode, moment, totalCents,
                          paymentPlan(options_.paymentsPerPurchase, !ended), PurchaseModes, std::size(PurchaseModes));
        progress_.advance();
    }

    // Sales lines and purchase orders get their IDs from the generator. The
    // embedded file's AUTOINCREMENT follows the largest ID by itself; the
    // server's identity sequence is moved past them, or the program's next
    // row would be given an ID already taken.
    void continueIdentities()
    {
        if (connection_.kind() != db::Kind::Server)
            return;
        const std::pair<const char*, qint64> lastIds[] = {{"SalesOrderDetails", salesLineIds_},
                                                          {"PurchaseOrder", purchaseIds_}};
        // A counter still at 0 is skipped, since a sequence starting at 1 does not accept 0. After
        // setval with 500 the next row gets 501. The column name is in lower case because the
        // server takes that argument literally, while unquoted names in the schema are folded to
        // lower case.
        for (const auto& [table, last] : lastIds)
            if (last > 0)
                connection_.query(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), ?)"),
                                  {QString::fromLatin1(table), last});
    }

    // Runs after the other tables have made their draws, so turning downloads on or off leaves
    // those tables the same for a given seed. Every product is offered as a listed item, titled
    // with its name and size.
    void writeDownloads()
    {
        std::vector<ListedProduct> listed;
        listed.reserve(products_.size());
        for (const Product& p : products_)
            listed.push_back({p.name + QLatin1Char(' ') + p.size, QString::fromUtf8(Categories[p.category].name),
                              p.priceCents});
        const DownloadCounts n = writeDownloadTables(connection_, random_, options_.seed, options_.downloadTrades,
                                                     options_.days, listed, progress_);
        counts_.listedItems = n.items;
        counts_.downloadedTrades = n.trades;
        counts_.downloadedTradeOrders = n.tradeOrders;
        counts_.downloadedBuyers = n.buyers;
    }

    Connection& connection_;
    const GenerateOptions& options_;
    Random random_;
    ProgressMeter progress_;
    GenerateCounts counts_;
    int customerDigits_;
    std::vector<Staff> staff_;
    std::vector<Customer> customers_;
    std::vector<Product> products_;
    std::vector<QString> suppliers_;

    OrderTables* tables_ = nullptr; // while writeOrders() runs
    // The only sale kept; writeSale replaces it and writePurchases marks it used.
    LinkableSale lastSale_;
    qint64 salesLineIds_ = 0;
    qint64 purchaseIds_ = 0;
    qint64 enteredPurchases_ = 0;
    // Purchase slots filled by generated orders, measured in writePurchases against the share
    // asked for.
    qint64 linkedPurchases_ = 0;
};

void require(bool condition, const char* message)
{
    if (!condition)
        throw std::invalid_argument(message);
}

} // namespace

// Throws std::invalid_argument at the first rule broken. The rules make sure that the lists the
// generator draws from are filled and its ranges are not empty; most apply only when the count
// they belong to is above 0.
void validateOptions(const GenerateOptions& o)
{
    require(o.staff >= 0 && o.customers >= 0 && o.products >= 0 && o.suppliers >= 0 && o.salesOrders >= 0
                && o.purchaseOrders >= 0 && o.downloadTrades >= 0,
            "counts cannot be negative");
    require(o.staff <= MaxStaff, "at most 99999999 staff: their codes have 8 digits");
    require(o.staff == 0 || o.topStaff >= 1, "staff need at least one member directly under 00000000");
    require(o.customers == 0 || o.staff > 0, "customers need staff to belong to");
    require(o.salesOrders == 0 || (o.customers > 0 && o.products > 0 && o.suppliers > 0),
            "sales orders need customers, products and suppliers");
    require(o.salesOrders == 0 || o.linesPerOrder >= 1, "a sales order needs at least one line");
    require(o.purchaseOrders == 0 || (o.products > 0 && o.suppliers > 0), "purchase orders need products and suppliers");
    require(o.purchaseOrders == 0 || o.linesPerPurchase >= 1, "a purchase order needs at least one line");
    require(o.purchasesFromSales >= 0 && o.purchasesFromSales <= 100,
            "the share of purchase orders made from sales orders is a percentage (0-100)");
    // Zero is allowed and means that no receipts or payments are written.
    require(o.receiptsPerOrder >= 0 && o.paymentsPerPurchase >= 0, "receipts and payments cannot be negative");
    require(o.downloadTrades == 0 || o.products > 0, "downloaded trades need products listed on the platform");
    // Keeps the span that orderMoment divides into slices above zero.
    require(o.days >= 1, "orders need a period of at least one day");
}

GenerateCounts generateData(db::Connection& connection, const GenerateOptions& options,
                            const std::function<void(int percent)>& progress)
{
    validateOptions(options);
    // The options have been checked before the transaction starts, so wrong ones are reported
    // without touching the database. The generator lives only for this call, within the lifetime
    // of the references it holds.
    return db::inTransaction(connection, [&] { return Generator(connection, options, progress).run(); });
}

} // namespace kx::bench
