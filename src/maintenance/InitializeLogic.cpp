/*
 * Empties chosen parts of the business data by running a fixed table of delete statements. The
 * table drives everything: allInitParts lists its parts, statementsFor picks their statements, and
 * runInitialization executes those in one transaction. What no transaction can undo, the play list
 * file and the settings, is touched only after the commit.
 */
#include "maintenance/InitializeLogic.h"

#include "data/CommonRoutines.h"
#include "data/IniFile.h"
#include "db/Transaction.h"

namespace kx::maintenance {

namespace {

// A statement without parameters; fromLatin1 suffices as long as the SQL text is plain ASCII.
InitStatement plain(const char* sql) { return {QString::fromLatin1(sql), {}}; }

} // namespace

const QList<InitPartStatements>& initializeStatements()
{
    // Built once, on the first call, and shared by reference afterwards. The order of the rows is
    // the order in which the deletes run.
    static const QList<InitPartStatements> table = {
        {InitPart::Staff, QStringLiteral("员工档案"), {plain("delete from StaffFile")}},
        {InitPart::Customers, QStringLiteral("客户档案"), {plain("delete from CustomerFile")}},
        {InitPart::Products, QStringLiteral("产品档案"), {plain("delete from ProductFile")}},
        {InitPart::Suppliers, QStringLiteral("供方档案"), {plain("delete from SupplierFile")}},
        {InitPart::Sales,
         QStringLiteral("销售记录"),
         {plain("delete from SalesOrder"), plain("delete from SalesOrderDetails"),
          plain("delete from SalesOrderPayments")}},
        {InitPart::Purchases,
         QStringLiteral("采购记录"),
         {plain("delete from PurchaseOrder"), plain("delete from PurchaseOrderDetails"),
          plain("delete from PurchaseOrderPayments")}},
        {InitPart::Accounts, QStringLiteral("登陆帐号"), {plain("delete from land")}},
        {InitPart::Visits, QStringLiteral("访问历史"), {plain("delete from VisitHistory")}},
        // The waybill template is no picture of a record: it stays.
        {InitPart::Pictures,
         QStringLiteral("档案图片"),
         {{QStringLiteral("delete from crm_blob where bLinkTableName <> ?"), {QStringLiteral("CRM_SALESORDERPRINT")}}}},
        {InitPart::TaoBao,
         QStringLiteral("从淘宝获取的临时数据"),
         {plain("delete from TaoBaoSell"), plain("delete from TaoBaoSellCustomer"),
          plain("delete from TaoBaoSellDetails"), plain("delete from TaoBaoSellProduct")}},
    };
    return table;
}

QList<InitPart> allInitParts()
{
    QList<InitPart> parts;
    for (const InitPartStatements& p : initializeStatements())
        parts << p.part;
    return parts;
}

QList<InitStatement> statementsFor(const QList<InitPart>& chosen)
{
    QList<InitStatement> statements;
    // Walks the table rather than `chosen`: {Sales, Staff} gives the StaffFile delete first and
    // then the three sales deletes. A part listed twice in `chosen` still adds its statements
    // once, and an empty list gives no statements.
    for (const InitPartStatements& p : initializeStatements()) {
        if (chosen.contains(p.part))
            statements << p.statements;
    }
    return statements;
}

const QList<std::pair<QString, QString>>& clearedSettings()
{
    // Eleven pairs, nine in section Self and two in TaiTou, built once by the lambda. The key
    // names are Chinese, so they need fromUtf8.
    static const QList<std::pair<QString, QString>> keys = [] {
        QList<std::pair<QString, QString>> k;
        for (const char* key : {"寄件人", "移动电话", "其他电话", "始发地", "省", "市", "县", "区/镇", "单位名称"})
            k.push_back({QStringLiteral("Self"), QString::fromUtf8(key)});
        for (const char* key : {"采购单抬头", "订单抬头"})
            k.push_back({QStringLiteral("TaiTou"), QString::fromUtf8(key)});
        return k;
    }();
    return keys;
}

void runInitialization(db::Connection& connection, const QList<InitPart>& chosen, const QString& appDir,
                       const QString& settingsPath)
{
    const QList<InitStatement> statements = statementsFor(chosen);
    // All or nothing: half an initialisation (orders without their details,
    // accounts gone but their visits kept) is worse than none.
    db::inTransaction(connection, [&] {
        for (const InitStatement& s : statements)
            connection.execute(s.sql, s.params);
    });

    // Reached only when the transaction did not raise. The name is appended without a separator,
    // so `appDir` must end in one. This and the settings below are cleared whatever parts were
    // chosen, even none.
    ForceDeleteFile(appDir + QStringLiteral("MusicData"));
    for (const auto& [section, key] : clearedSettings()) {
        // A setting that cannot be written is logged and the loop goes on, since the deletes are
        // already committed.
        if (!IniWriteString(settingsPath, section, key, QString()))
            WriteErrorLog(QStringLiteral("runInitialization"),
                          QStringLiteral("无法写入设置 [%1] %2: %3").arg(section, key, settingsPath));
    }
}

} // namespace kx::maintenance
