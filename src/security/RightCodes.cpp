/*
 * Holds the table of rights and the functions that build and search rights strings from it. The
 * table decides which codes exist and in what order they are written. rightsString puts a comma on
 * both sides of each code and holdsRight searches for the code together with both commas, so the
 * two must keep the same format. Availability is only carried as data here: none of these
 * functions looks at it.
 */
#include "security/RightCodes.h"

namespace kx::security {

namespace {

// Builds one table entry from UTF-16 literals. A null rowTitle becomes an empty string, the mark
// of a row without a title, and availability comes last with a default so that only restricted
// rights need to name it.
RightCode right(const char16_t* code, const char16_t* caption, RightGroup group, int row, const char16_t* rowTitle,
                RightAvailability availability = RightAvailability::Always)
{
    return {QString::fromUtf16(code), QString::fromUtf16(caption), group, row,
            rowTitle ? QString::fromUtf16(rowTitle) : QString(), availability};
}

} // namespace

// The list is a local static: it is built on the first call, and later calls return a reference to
// the same object. Captions repeat, as "修改" does for both C1A and C1E, so only the code identifies
// a right. Row numbers run on through a group, not per window: C1 takes rows 1 to 4 of Business
// and C2 rows 5 to 8. A renamed code would no longer be found in rights strings already stored,
// while moving an entry only changes the order in strings built afterwards. Entries marked Never
// stay listed so that rightsString keeps their codes when they are held.
const QList<RightCode>& rightCodes()
{
    // Each row starts with the code that opens a window or menu and goes on
    // with the actions inside it.
    static const QList<RightCode> codes = {
        right(u"A", u"文件", RightGroup::File, -1, nullptr),
        right(u"A1", u"修改密码", RightGroup::File, 0, nullptr),
        right(u"A2", u"重新登陆", RightGroup::File, 0, nullptr),
        right(u"A3", u"访问配置", RightGroup::File, 0, nullptr),
        right(u"A4", u"数据备份", RightGroup::File, 0, nullptr, RightAvailability::ServerOnly),
        right(u"A5", u"数据恢复", RightGroup::File, 0, nullptr, RightAvailability::ServerOnly),
        right(u"A6", u"获取淘宝数据", RightGroup::File, 0, nullptr),
        right(u"B", u"档案管理", RightGroup::Records, 0, nullptr),
        right(u"B1", u"员工档案", RightGroup::Records, 1, nullptr),
        right(u"B1A", u"修改", RightGroup::Records, 1, nullptr),
        right(u"B1B", u"添加", RightGroup::Records, 1, nullptr),
        right(u"B1C", u"删除", RightGroup::Records, 1, nullptr),
        right(u"B1D", u"导出", RightGroup::Records, 1, nullptr),
        right(u"B1E", u"显示联系方式", RightGroup::Records, 1, nullptr),
        right(u"B2", u"客户档案", RightGroup::Records, 2, nullptr),
        right(u"B2A", u"修改", RightGroup::Records, 2, nullptr),
        right(u"B2B", u"添加", RightGroup::Records, 2, nullptr),
        right(u"B2C", u"删除", RightGroup::Records, 2, nullptr),
        right(u"B2D", u"导出", RightGroup::Records, 2, nullptr),
        right(u"B2E", u"显示联系方式", RightGroup::Records, 2, nullptr),
        right(u"B3", u"产品档案", RightGroup::Records, 3, nullptr),
        right(u"B3A", u"修改", RightGroup::Records, 3, nullptr),
        right(u"B3B", u"添加", RightGroup::Records, 3, nullptr),
        right(u"B3C", u"删除", RightGroup::Records, 3, nullptr),
        right(u"B3D", u"导出", RightGroup::Records, 3, nullptr),
        right(u"B3E", u"显示产品成本", RightGroup::Records, 3, nullptr),
        right(u"B4", u"供货档案", RightGroup::Records, 4, nullptr),
        right(u"B4A", u"修改", RightGroup::Records, 4, nullptr),
        right(u"B4B", u"添加", RightGroup::Records, 4, nullptr),
        right(u"B4C", u"删除", RightGroup::Records, 4, nullptr),
        right(u"B4D", u"导出", RightGroup::Records, 4, nullptr),
        right(u"B4E", u"显示联系方式", RightGroup::Records, 4, nullptr),
        right(u"C", u"业务受理", RightGroup::Business, 0, nullptr),
        right(u"C1", u"销售录入", RightGroup::Business, 1, u"订单"),
        right(u"C1A", u"修改", RightGroup::Business, 1, u"订单"),
        right(u"C1B", u"添加", RightGroup::Business, 1, u"订单"),
        right(u"C1C", u"删除", RightGroup::Business, 1, u"订单"),
        right(u"C1D", u"导出", RightGroup::Business, 1, u"订单"),
        right(u"C1E", u"修改", RightGroup::Business, 2, u"订单明细.货物"),
        right(u"C1F", u"添加", RightGroup::Business, 2, u"订单明细.货物"),
        right(u"C1G", u"删除", RightGroup::Business, 2, u"订单明细.货物"),
        right(u"C1H", u"生成采购单", RightGroup::Business, 2, u"订单明细.货物"),
        right(u"C1I", u"显示产品成本", RightGroup::Business, 2, u"订单明细.货物"),
        right(u"C1J", u"修改", RightGroup::Business, 3, u"订单明细.货款"),
        right(u"C1K", u"添加", RightGroup::Business, 3, u"订单明细.货款"),
        right(u"C1L", u"删除", RightGroup::Business, 3, u"订单明细.货款"),
        right(u"C1M", u"导出模板", RightGroup::Business, 4, u"打印", RightAvailability::Never),
        right(u"C1N", u"设计快递", RightGroup::Business, 4, u"打印"),
        right(u"C1O", u"预览快递", RightGroup::Business, 4, u"打印"),
        right(u"C1P", u"打印快递", RightGroup::Business, 4, u"打印"),
        right(u"C1Q", u"修改收件人信息", RightGroup::Business, 4, u"打印"),
        right(u"C1R", u"修改寄件人信息", RightGroup::Business, 4, u"打印"),
        right(u"C1S", u"修改订单抬头", RightGroup::Business, 4, u"打印"),
        right(u"C1T", u"打印订单", RightGroup::Business, 4, u"打印"),
        right(u"C1U", u"打印销售订单可带成本", RightGroup::Business, 4, u"打印"),
        right(u"C2", u"采购录入", RightGroup::Business, 5, u"采购单"),
        right(u"C2A", u"修改", RightGroup::Business, 5, u"采购单"),
        right(u"C2B", u"添加", RightGroup::Business, 5, u"采购单"),
        right(u"C2C", u"删除", RightGroup::Business, 5, u"采购单"),
        right(u"C2D", u"导出", RightGroup::Business, 5, u"采购单"),
        right(u"C2E", u"修改", RightGroup::Business, 6, u"采购明细.货物"),
        right(u"C2F", u"添加", RightGroup::Business, 6, u"采购明细.货物"),
        right(u"C2G", u"删除", RightGroup::Business, 6, u"采购明细.货物"),
        right(u"C2H", u"生成采购单", RightGroup::Business, 6, u"采购明细.货物", RightAvailability::Never),
        right(u"C2I", u"显示产品成本", RightGroup::Business, 6, u"采购明细.货物"),
        right(u"C2J", u"修改", RightGroup::Business, 7, u"采购明细.货款"),
        right(u"C2K", u"添加", RightGroup::Business, 7, u"采购明细.货款"),
        right(u"C2L", u"删除", RightGroup::Business, 7, u"采购明细.货款"),
        right(u"C2M", u"修改采购单抬头", RightGroup::Business, 8, u"打印"),
        right(u"C2N", u"打印采购单", RightGroup::Business, 8, u"打印"),
        right(u"C2O", u"打印采购单可带成本", RightGroup::Business, 8, u"打印", RightAvailability::Never),
        right(u"D", u"数据统计", RightGroup::Statistics, 0, nullptr),
        right(u"D1", u"浏览员工", RightGroup::Statistics, 1, nullptr),
        right(u"D1A", u"数据导出", RightGroup::Statistics, 1, nullptr),
        right(u"D1B", u"客户转移", RightGroup::Statistics, 1, nullptr),
        right(u"D2", u"浏览产品", RightGroup::Statistics, 2, nullptr),
        right(u"D2A", u"数据导出", RightGroup::Statistics, 2, nullptr),
        right(u"D3", u"浏览供方", RightGroup::Statistics, 3, nullptr),
        right(u"D3A", u"数据导出", RightGroup::Statistics, 3, nullptr),
        right(u"D4", u"刷新数据", RightGroup::Statistics, 4, nullptr),
        right(u"E", u"用户管理", RightGroup::Users, 0, nullptr),
        right(u"E1", u"权限管理", RightGroup::Users, 1, nullptr),
        right(u"E1A", u"修改", RightGroup::Users, 1, nullptr),
        right(u"E1B", u"添加", RightGroup::Users, 1, nullptr),
        right(u"E1C", u"删除", RightGroup::Users, 1, nullptr),
        right(u"E1D", u"导出", RightGroup::Users, 1, nullptr),
        right(u"E1E", u"保存为默认终端", RightGroup::Users, 1, nullptr),
        right(u"E1F", u"定义为默认终端", RightGroup::Users, 1, nullptr),
        right(u"E1G", u"禁用所有用户", RightGroup::Users, 1, nullptr),
        right(u"E1H", u"开启所有用户", RightGroup::Users, 1, nullptr),
        right(u"E2", u"访问历史", RightGroup::Users, 2, nullptr),
        right(u"E2A", u"删除", RightGroup::Users, 2, nullptr),
        right(u"E3", u"初始化···", RightGroup::Users, 3, nullptr),
        right(u"E3A", u"修改数据库密码", RightGroup::Users, 3, nullptr, RightAvailability::EmbeddedOnly),
        right(u"E3B", u"压缩和修复数据库", RightGroup::Users, 3, nullptr, RightAvailability::EmbeddedOnly),
        right(u"E3C", u"初始化…", RightGroup::Users, 3, nullptr),
        right(u"E3D", u"设置定时备份", RightGroup::Users, 3, nullptr, RightAvailability::ServerOnly),
    };
    return codes;
}

// rightsString does not add this code by itself; it appears in the result only when the caller has
// it among the held codes.
QString alwaysGrantedRight()
{
    return QStringLiteral("A");
}

// Compares whole codes with case, so "B1" is known while "b1" and the empty string are not. Codes
// that open a menu, such as "B", count like those of single actions.
bool isRightCode(const QString& code)
{
    for (const RightCode& r : rightCodes()) {
        if (r.code == code)
            return true;
    }
    return false;
}

QString rightsString(const QStringList& heldCodes)
{
    // The opening comma gives the first code its left separator; after that, the comma ending one
    // code also serves as the left one of the next.
    QString rights = QStringLiteral(",");
    // Walking the table instead of heldCodes fixes the order, drops unknown codes and writes a
    // code once even if it was passed twice: B1, X9, A, B1 gives ",A,B1,".
    for (const RightCode& r : rightCodes()) {
        if (heldCodes.contains(r.code))
            rights += r.code + QLatin1Char(',');
    }
    return rights;
}

// Tests exactly one code: holding "B1" does not imply "B1A", nor the other way round, so a caller
// that needs both must ask twice.
bool holdsRight(const QString& rights, const QString& code)
{
    // The commas stop a code from matching inside a longer one: in ",A,B1A," the search for ",B1,"
    // fails although "B1" occurs there, and ",B1A," is found. The string therefore needs its outer
    // commas; in "A,B1" neither code would be found. An empty code searches for ",,", which
    // rightsString never produces.
    return rights.contains(QLatin1Char(',') + code + QLatin1Char(','));
}

} // namespace kx::security
