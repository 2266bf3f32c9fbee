/*
 * Describes the database as data: one TableDef per table with its key, columns and indexes. Small
 * helpers each produce one kind of column, table() combines them with index definitions, and
 * buildTables() lists the tables. schemaTables() builds that list once, on first use, and
 * findTable() hands out pointers into it, so the list must not change afterwards. RowEditor relies
 * on the widths, scales and unique indexes given here to fit values before storing them.
 */
#include "db/Schema.h"

namespace kx::db {
namespace {

// Widths that the record descriptions leave open: a plain "text" column gets
// the classic 255 characters; rights strings and similar lists are unbounded.
constexpr int DefaultTextWidth = 255;

// The database generates this value; RowEditor::setValue() refuses to set such a column.
ColumnDef autoId(const char* name) { return {name, ColumnType::AutoId}; }
ColumnDef text(const char* name, int width = DefaultTextWidth) { return {name, ColumnType::Text, width}; }
ColumnDef utext(const char* name, int width) { return {name, ColumnType::UnicodeText, width}; }
// Width 0 reaches cutToWidth() as "no limit", so a memo is stored whole.
ColumnDef memo(const char* name) { return {name, ColumnType::Text, 0}; }
ColumnDef integer(const char* name) { return {name, ColumnType::Integer}; }
ColumnDef integer(const char* name, const char* def) { return {name, ColumnType::Integer, 0, 0, 0, def}; }
// The numbers are width, precision and scale: 19 digits, four of them decimals. An amount left
// unset becomes 0 instead of null.
ColumnDef money(const char* name) { return {name, ColumnType::Money, 0, 19, 4, "0"}; }
// Without a default, a value left unset stays null and merely reads as 0 through
// value::toCurrency(); decimal0() has the 0 itself stored.
ColumnDef decimal(const char* name, int precision, int scale) { return {name, ColumnType::Decimal, 0, precision, scale}; }
ColumnDef decimal0(const char* name, int precision, int scale) { return {name, ColumnType::Decimal, 0, precision, scale, "0"}; }
ColumnDef real0(const char* name) { return {name, ColumnType::Double, 0, 0, 0, "0"}; }
ColumnDef dateTime(const char* name) { return {name, ColumnType::DateTime}; }
ColumnDef yesNo0(const char* name) { return {name, ColumnType::YesNo, 0, 0, 0, "0"}; }
ColumnDef blob(const char* name) { return {name, ColumnType::Blob}; }

IndexDef index(const QString& table, const QStringList& columns, bool unique = false)
{
    // Index names share one namespace across the tables of a SQLite database or PostgreSQL schema,
    // so the table name is part of them: salID of SalesOrder gives ux_SalesOrder_salID. PostgreSQL
    // by default cuts names after 63 bytes; the longest here,
    // ix_CustomerFile_ID_AllLeaderVsSelfCode_cusNameAbbreviation, has 58.
    return {QStringLiteral("%1_%2_%3").arg(unique ? QStringLiteral("ux") : QStringLiteral("ix"), table,
                                           columns.join(QLatin1Char('_'))),
            columns, unique};
}

// The index behind a "starts with, ignoring case" search on a short name
// (the order windows' choosers). SQLite turns `column LIKE 'ab%'` into a
// range only on an index that compares without case (NOCASE, as LIKE folds
// ASCII case); PostgreSQL's ILIKE uses no btree index, so its searches
// compare the lowered text, whose pattern operators give LIKE a range
// whatever the database's collation. A range is counted and its newest
// keys picked from the index alone: SQLite's holds the key anyway; the
// server's carries the key and the column (without the column the server
// does not take lower(column) from the index).
IndexDef prefixIndex(const TableDef& table, const QString& column)
{
    IndexDef i{QStringLiteral("ix_%1_%2_prefix").arg(table.name, column), {column}};
    i.embeddedTerms = QStringLiteral("(%1 COLLATE NOCASE)").arg(column);
    // For cusNameAbbreviation of CustomerFile this gives (lower(cusNameAbbreviation)
    // text_pattern_ops) INCLUDE (cusNameAbbreviation, ID); %1 is filled in both places. A search
    // has to compare lower(column) with a lowered pattern, or the server cannot match it to this
    // index.
    i.serverTerms = QStringLiteral("(lower(%1) text_pattern_ops) INCLUDE (%1, %2)").arg(column, table.keyColumn);
    return i;
}

// A column that gets an index of its own; unique() marks a record code that
// no two rows may share (checking before inserting leaves a gap in which
// another program can insert the same code).
struct Indexed {
    // The implicit conversion lets the index lists mix bare names with unique(...); making it
    // explicit would break them.
    Indexed(const char* name) : column(QString::fromUtf8(name)) {}
    QString column;
    bool unique = false;
};

// The flag also reaches RowEditor, through TableDef::isUniqueColumn(), which stores an empty text
// in such a column as null.
Indexed unique(const char* name)
{
    Indexed i(name);
    i.unique = true;
    return i;
}

// Adds one single-column index per named column, plus any composite ones.
// The staff and customer files have one on the key, the visibility chain
// and the short name: a browsed list reads its ordered keys on the
// visibility condition (and a short-name search) from that index alone,
// without the rows. Their drop-downs' columns and the names the duplicate
// test looks up have indexes of their own.
TableDef table(const char* name, const char* key, std::vector<ColumnDef> columns,
               const std::vector<Indexed>& indexed, const std::vector<QStringList>& composite = {})
{
    TableDef t{name, key, std::move(columns), {}};
    for (const Indexed& c : indexed)
        t.indexes.push_back(index(t.name, {c.column}, c.unique));
    // Composite indexes are created without the unique flag; only names passed through unique()
    // get it.
    for (const QStringList& cs : composite)
        t.indexes.push_back(index(t.name, cs));
    return t;
}

// Each entry gives the key, the columns, the single-column indexes and, where needed, the
// composite ones. Index names are plain strings not checked against the columns, so a misspelt one
// still compiles.
std::vector<TableDef> buildTables()
{
    std::vector<TableDef> t;

    // Land and VisitHistory have keys with names of their own while the other tables use ID, so
    // code for any table has to take TableDef::keyColumn. lanClientElseVisit is written out
    // because no helper makes a text with a default; '' is the SQL literal for an empty text.
    t.push_back(table("Land", "LandID", {
        autoId("LandID"),
        text("lanBarbarismCode", 50),
        text("lanPassword"),
        text("lanEducePassWord"),
        text("lanName", 50),
        text("lanSimpleName", 50),
        text("lanRecordVisit", 50),
        memo("lanElseVisit"),
        integer("lanVisitSetup"),
        {"lanClientElseVisit", ColumnType::Text, 0, 0, 0, "''"},
        integer("lanLandDegree", "0"),
        dateTime("lanLandDate"),
        dateTime("lanExitDate"),
        integer("lanTimeLock", "60"),
        integer("lanTimeBackup", "0"),
        text("lanRemarks"),
    }, {"lanBarbarismCode", "lanRecordVisit"}));

    t.push_back(table("VisitHistory", "VisitHistoryID", {
        autoId("VisitHistoryID"),
        text("visTableName", 50),
        text("visLandCode", 50),
        dateTime("visLandDate"),
        dateTime("visExitDate"),
        integer("visVisitDegree", "0"),
    }, {"visLandCode"}));

    // The empty braces mean no single-column index and are needed to reach the composite argument.
    // The index serves a lookup by bLinkTableName, with or without the columns after it, but is of
    // little use for one by bLinkCode alone, which lacks the leading column.
    t.push_back(table("crm_blob", "ID", {
        autoId("ID"),
        text("bLinkTableName", 250),
        text("bLinkCode", 250),
        text("bLinkFileName", 500),
        blob("bBlob"),
        integer("bCompressStyle", "1"),
        text("bIsPhoto", 2),
    }, {}, {{"bLinkTableName", "bLinkCode", "bIsPhoto"}}));

    // ID leads the composite index, so a walk through it yields the keys in order while the other
    // two columns are tested from the same entries. Moving ID back would call for a separate sort.
    t.push_back(table("StaffFile", "ID", {
        autoId("ID"),
        text("staID", 50),
        text("staName", 50),
        text("staNameAbbreviation", 50),
        text("staSex", 2),
        text("staDepartment", 20),
        dateTime("staInDate"),
        dateTime("staDimissionDate"),
        text("staMobileTelephone", 50),
        text("staOtherTelephone", 50),
        text("staQQ", 50),
        text("staEmail", 50),
        text("staProperty", 50),
        text("staRemarks", 200),
        text("staPhotoAddress", 100),
        text("LeaderCode", 8),
        text("AllLeaderCode", 200),
        text("AllLeaderVsSelfCode", 200),
        money("staYingShou"),
        money("staYiShou"),
        money("staShangQian"),
    }, {unique("staID"), "LeaderCode", "staName", "staDepartment", "staProperty"},
       {{"ID", "AllLeaderVsSelfCode", "staNameAbbreviation"}}));

    // The amounts have scale 2 here but four in StaffFile: RowEditor stores 12.3456 as 12.35 in
    // this table and unchanged in that one. cusNameAbbreviation keeps 10 characters, so a longer
    // search prefix finds nothing.
    t.push_back(table("CustomerFile", "ID", {
        autoId("ID"),
        text("cusID", 50),
        text("cusName", 50),
        text("cusNameAbbreviation", 10),
        utext("cusAnotherName", 50),
        text("cusSex", 2),
        text("cusMobileTelephone", 20),
        text("cusOtherTelephone", 20),
        text("cusQQ", 50),
        text("cusEmail", 50),
        text("cusProvince", 50),
        text("cusCity", 50),
        text("cusCounty", 50),
        text("cusDistrict", 50),
        text("cusUnitName", 50),
        text("cusProperty", 50),
        text("cusRemarks", 200),
        text("cusPostCode", 20),
        text("cusSodID", 50),
        text("cusPhotoAddress", 100),
        text("cus_staID", 50),
        text("cus_staName", 50),
        text("LeaderCode", 8),
        text("AllLeaderCode", 200),
        text("AllLeaderVsSelfCode", 200),
        decimal0("cusYingShou", 18, 2),
        decimal0("cusYiShou", 18, 2),
        decimal0("cusShangQian", 18, 2),
    }, {unique("cusID"), "cus_staID", "cusName", "cusProvince", "cusProperty"},
       {{"ID", "AllLeaderVsSelfCode", "cusNameAbbreviation"}}));
    // t.back() is the table pushed just above, so this line has to follow its push_back();
    // prefixIndex() takes the table name and key from it.
    t.back().indexes.push_back(prefixIndex(t.back(), QStringLiteral("cusNameAbbreviation")));

    t.push_back(table("ProductFile", "ID", {
        autoId("ID"),
        text("proID", 50),
        text("proBrand", 10),
        text("proName", 50),
        text("proNameAbbreviation", 10),
        text("proSize", 20),
        money("proRetailPrice"),
        money("proCosts"),
        text("proRemarks", 100),
        text("proPhotoAddress", 100),
        text("proTitle"),
        text("proType", 100),
        dateTime("proOnsellDate"),
        text("proStatus", 50),
        decimal0("proInNumber", 19, 2),
        decimal0("proOutNumber", 19, 2),
        decimal0("proCunNumber", 19, 2),
        money("proYingShou"),
        money("proYiShou"),
        money("proShangQian"),
        money("proCorrespondingCost"),
        money("proGrossProfit"),
        real0("proYiShouBiLi"),
        real0("proGrossProfitBiLi"),
    }, {unique("proID"), "proName", "proBrand"}));
    t.back().indexes.push_back(prefixIndex(t.back(), QStringLiteral("proNameAbbreviation")));

    t.push_back(table("SupplierFile", "ID", {
        autoId("ID"),
        text("supID", 50),
        text("supName", 50),
        text("supNameAbbreviation", 10),
        text("supCompany", 50),
        text("supSex", 2),
        text("supMobileTelephone", 50),
        text("supOtherTelephone", 50),
        text("supQQ", 50),
        text("supEmail", 50),
        text("supProperty", 50),
        text("supRemarks", 200),
        text("supPhotoAddress", 100),
        money("supYingShou"),
        money("supYiShou"),
        money("supShangQian"),
    }, {unique("supID"), "supCompany", "supProperty"}));
    t.back().indexes.push_back(prefixIndex(t.back(), QStringLiteral("supNameAbbreviation")));

    // salID is 50 wide, as are sod_salID, sop_salID, pur_Auto_salID and pod_Auto_salID. Keep them
    // equal: RowEditor would cut a long code in a narrower column, and the copy would no longer
    // equal the original.
    t.push_back(table("SalesOrder", "ID", {
        autoId("ID"),
        text("salID", 50),
        dateTime("salDate"),
        text("sal_cusID", 50),
        text("salGoodsSentTo", 50),
        text("salStatus", 50),
        text("salSendStatus", 50),
        dateTime("salSendDate"),
        text("salLogisticsCarrier", 50),
        text("salLogisticsNumber", 50),
        money("salLogisticsCost"),
        money("salOtherCharges"),
        text("salRemarks", 200),
        decimal0("salYingShou", 19, 2),
        decimal0("salYiShou", 19, 2),
        decimal0("salShangQian", 19, 2),
        integer("salPrint", "0"),
        dateTime("salPrintDate"),
        integer("salDPrint", "0"),
        dateTime("salDPrintDate"),
        dateTime("salEditDate"),
        utext("salTitle", 50),
        utext("salTuiKuan", 50),
        yesNo0("salYn"),
    }, {unique("salID"), "sal_cusID", "salDate", "salStatus", "salSendStatus", "salLogisticsCarrier"}));
    // The order list's filters: statuses and carrier compare whole values,
    // the date queries read a range of salDate, the waybill search a prefix.
    t.back().indexes.push_back(prefixIndex(t.back(), QStringLiteral("salLogisticsNumber")));

    // sodSalesNumber has ten digits with two decimals, at most 99999999.99, and no default, so a
    // line without it holds null. sodID is an ordinary indexed text beside the generated ID and
    // may repeat.
    t.push_back(table("SalesOrderDetails", "ID", {
        autoId("ID"),
        text("sod_salID", 50),
        text("sod_proID", 50),
        text("sod_supID", 50),
        decimal("sodSalesNumber", 10, 2),
        money("sodSalesPrice"),
        money("sodCosts"),
        text("sodRemarks", 200),
        money("sodCostsApportionmentWL"),
        money("sodCostsApportionmentQT"),
        money("sodCostsApportionmentYSK"),
        text("sodID", 50),
        text("sodProductTitle"),
        money("sodMoney"),
        text("sodStatus", 50),
    }, {"sod_salID", "sod_proID", "sod_supID", "sodID"}));

    // sop_salID may repeat, so one order code can have several rows here. These definitions hold
    // no foreign keys, and RowEditor::remove() names only its own table, so deleting an order has
    // to deal with its payments and details separately.
    t.push_back(table("SalesOrderPayments", "ID", {
        autoId("ID"),
        text("sop_salID", 50),
        dateTime("sopDate"),
        money("sopMoney"),
        text("sopModeOfPayment", 50),
        text("sopRemarks", 200),
    }, {"sop_salID"}));

    // purCPrintDate is a text column, unlike salPrintDate, so RowEditor stores what it is given,
    // cut to 50 characters, without the date-time conversion. pur_Auto_salID is not unique:
    // several purchase orders can name the same sales code.
    t.push_back(table("PurchaseOrder", "ID", {
        autoId("ID"),
        text("purID", 50),
        dateTime("purDate"),
        text("pur_supID", 50),
        text("purGoodsSentTo", 50),
        text("purStatus", 50),
        text("purSendStatus", 50),
        dateTime("purSendDate"),
        text("purLogisticsCarrier", 50),
        text("purLogisticsNumber", 50),
        money("purLogisticsCost"),
        money("purOtherCharges"),
        text("purRemarks", 200),
        decimal0("purYingShou", 19, 2),
        decimal0("purYiShou", 19, 2),
        decimal0("purShangQian", 19, 2),
        text("pur_Auto_salID", 50),
        text("pur_Auto_cusID", 50),
        text("pur_Auto_cusName", 50),
        integer("purCPrint", "0"),
        text("purCPrintDate", 50),
    }, {unique("purID"), "pur_supID", "pur_Auto_salID"}));

    t.push_back(table("PurchaseOrderDetails", "ID", {
        autoId("ID"),
        text("pod_purID", 50),
        text("pod_proID", 50),
        decimal("podPurchaseNumber", 10, 2),
        money("podPurchasePrice"),
        text("podRemarks", 200),
        text("pod_Auto_salID", 50),
        text("pod_Auto_sod_ID", 50),
        text("pod_Auto_cusID", 50),
        text("pod_Auto_cusName", 50),
    }, {"pod_purID", "pod_proID", "pod_Auto_sod_ID"}));

    t.push_back(table("PurchaseOrderPayments", "ID", {
        autoId("ID"),
        text("pop_purID", 50),
        dateTime("popDate"),
        money("popMoney"),
        text("popModeOfPayment", 50),
        text("popRemarks", 200),
    }, {"pop_purID"}));

    // The console's download tables hold the platform's values as text.
    t.push_back(table("TaoBaoSell", "ID", {
        autoId("ID"),
        text("tao_salID", 50),
        text("tao_salDate", 50),
        text("tao_salEditDate", 50),
        text("tao_salTitle"),
        text("tao_salStatus", 100),
        text("A6", 50),
        text("A7", 50),
        text("tao_salYingShou", 50),
        text("tao_salLogisticsCost", 50),
        text("tao_salYiShou", 50),
        text("tao_salTuiKuan", 50),
        text("tao_sal_cusID", 100),
    }, {"tao_salID"}));

    t.push_back(table("TaoBaoSellDetails", "ID", {
        autoId("ID"),
        text("tao_sodID", 50),
        text("tao_sod_proID", 50),
        text("tao_sodProductTitle"),
        text("tao_sodSalesPrice", 50),
        text("tao_sodSalesNumber", 50),
        text("tao_sodMoney", 50),
        text("tao_sodStatus", 100),
        text("tao_sod_salID", 50),
    }, {"tao_sodID", "tao_sod_salID"}));

    t.push_back(table("TaoBaoSellCustomer", "ID", {
        autoId("ID"),
        text("tao_cusID", 100),
        text("tao_cusName", 50),
        text("tao_cusAnotherName", 100),
        text("tao_cusMobileTelephone", 50),
        text("tao_cusProvince", 50),
        text("tao_cusCity", 50),
        text("tao_cusCounty", 50),
        text("tao_cusPostCode", 20),
        text("tao_cusRemarks"),
        text("tao_cusSodID", 50),
    }, {"tao_cusID"}));

    t.push_back(table("TaoBaoSellProduct", "ID", {
        autoId("ID"),
        text("tao_proID", 50),
        text("tao_proTitle"),
        text("tao_proName"),
        text("tao_proCunNumber", 50),
        text("tao_proRetailPrice", 50),
        text("tao_proType", 100),
        text("tao_proOnsellDate", 50),
        text("tao_proStatus", 50),
    }, {"tao_proID"}));

    return t;
}

} // namespace

const ColumnDef* TableDef::column(const QString& wanted) const
{
    // The pointer goes into columns and lasts while this table is unchanged. Callers take the
    // canonical spelling from it: "SALID" finds salID.
    for (const ColumnDef& c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool TableDef::isUniqueColumn(const QString& wanted) const
{
    // Only a single-column unique index counts: in a wider one, a column's value may repeat as
    // long as the combination differs.
    for (const IndexDef& i : indexes)
        if (i.unique && i.columns.size() == 1 && i.columns.constFirst().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const std::vector<TableDef>& schemaTables()
{
    // A function-local static is initialised once, even when several threads call first, and lives
    // until the program ends, which keeps the pointer held by RowEditor valid.
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

// Returns null for an unknown name; RowEditor's constructor turns that into a DbError.
const TableDef* findTable(const QString& name)
{
    for (const TableDef& t : schemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace kx::db
