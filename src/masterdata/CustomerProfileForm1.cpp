#include "masterdata/CustomerProfileForm1.h"

#include "data/ConnectionHolder.h"
#include "db/RowEditor.h"
#include "data/Session.h"
#include "ui/Colours.h"
#include "ui/Dialogs.h"

#include "ui_CustomerProfileForm1.h"

using kx::masterdata::ProfileConfig;
using kx::Session;

namespace {

// Customers with the name of the staff member each belongs to; the
// visibility condition tests the customer's own copy of the chain.
ProfileConfig customerProfile()
{
    return {QStringLiteral("c.*, s.staName"),
            QStringLiteral("CustomerFile c LEFT JOIN StaffFile s ON s.staID = c.cus_staID"),
            QStringLiteral("c.AllLeaderVsSelfCode"),
            QStringLiteral("c.cusNameAbbreviation"),
            true, // newest first
            QStringLiteral("cusID"),
            QStringLiteral("cusName"),
            QString(),
            QString(),
            {{QStringLiteral("ID"), QStringLiteral("ID")},
             {QStringLiteral("cusID"), QStringLiteral("客户代码")},
             {QStringLiteral("cusName"), QStringLiteral("客户姓名")},
             {QStringLiteral("cusNameAbbreviation"), QStringLiteral("客户简称")},
             {QStringLiteral("cusAnotherName"), QStringLiteral("别名")},
             {QStringLiteral("cusSex"), QStringLiteral("客户性别")},
             {QStringLiteral("staName"), QStringLiteral("隶属")},
             {QStringLiteral("cusRemarks"), QStringLiteral("备注")}},
            QStringLiteral("c.ID")};
}

// The owner of a customer added here: the reserved staff record for
// "admin"; for any other user his own staff record (an account's code is
// its staff code) when there is one, else none.
QVariant quickAddOwner(kx::db::Connection& connection)
{
    const Session& s = kx::session();
    if (s.isAdmin())
        return QStringLiteral("00000000");
    const QVariant found = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM StaffFile WHERE staID = ?"), {s.userCode});
    return kx::db::value::toInt64(found) > 0 ? QVariant(s.userCode) : QVariant();
}

} // namespace

TCustomerProfileForm1::TCustomerProfileForm1(QWidget* parent)
    : TProfileForm(customerProfile(), parent), ui(std::make_unique<Ui::TCustomerProfileForm1>())
{
    ui->setupUi(this);
    bind(kx::masterdata::profileControlsOf(*ui));
    // The customer list follows every change of the search box.
    connect(ui->RzEdit1, &QLineEdit::textChanged, this, &TCustomerProfileForm1::QueryClick);
    connect(ui->RzButton5, &QPushButton::clicked, this, &TCustomerProfileForm1::QuickAddClick);
    kx::ui::setBoxColour(ui->RzEdit2, kx::ui::requiredColour());
    kx::ui::setBoxColour(ui->RzEdit3, kx::ui::requiredColour());
    ui->RzGroupBox1->setVisible(kx::session().hasRight(QStringLiteral("B2B")));
    showLatest();
}

TCustomerProfileForm1::~TCustomerProfileForm1() = default;

// The newest customer's ID and code, so the user can pick the next code.
void TCustomerProfileForm1::showLatest()
{
    try {
        const kx::db::ResultSet rs = kx::db::mainConnection().get().query(QStringLiteral(
            "SELECT ID, cusID FROM CustomerFile WHERE ID = (SELECT MAX(ID) FROM CustomerFile)"));
        ui->RzLabel6->setText(rs.isEmpty() ? QString() : kx::db::value::toText(rs.valueAt(0, 0)));
        ui->RzLabel7->setText(rs.isEmpty() ? QString() : kx::db::value::toText(rs.valueAt(0, 1)));
    } catch (const std::exception&) {
        ui->RzLabel6->clear();
        ui->RzLabel7->clear();
    }
}

void TCustomerProfileForm1::QuickAddClick()
{
    const QString code = ui->RzEdit2->text().trimmed();
    const QString name = ui->RzEdit3->text().trimmed();
    if (code.isEmpty() || name.isEmpty()) {
        kx::ui::dialogs().information(QStringLiteral("提示框"), QStringLiteral("客户代码与客户姓名均为必填项目!"));
        return;
    }
    kx::db::Connection& connection = kx::db::mainConnection().get();
    const QString codeExists = QStringLiteral("该客户代码已经存在,请重新输入代码!");
    if (kx::db::value::toInt64(connection.scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerFile WHERE cusID = ?"), {code})) > 0) {
        kx::ui::dialogs().information(QStringLiteral("提示框"), codeExists);
        return;
    }
    kx::db::RowEditor row(connection, QStringLiteral("CustomerFile"));
    row.append();
    row.setValue(QStringLiteral("cusID"), code);
    row.setValue(QStringLiteral("cusName"), name);
    row.setValue(QStringLiteral("cusAnotherName"), ui->RzEdit4->text());
    row.setValue(QStringLiteral("cusRemarks"), ui->RzEdit5->text());
    row.setValue(QStringLiteral("cus_staID"), quickAddOwner(connection));
    try {
        row.post();
    } catch (const kx::db::SqlError& e) {
        // Another program added the code since the test above.
        if (!e.isUniqueViolation())
            throw;
        kx::ui::dialogs().information(QStringLiteral("提示框"), codeExists);
        return;
    }

    ui->RzEdit1->blockSignals(true);
    ui->RzEdit1->clear();
    ui->RzEdit1->blockSignals(false);
    load();
    showLatest();
    locate(code);
    for (QLineEdit* box : {ui->RzEdit2, ui->RzEdit3, ui->RzEdit4, ui->RzEdit5})
        box->clear();
}
