// The sales order window's waybill panels: the recipient (from the order's
// customer, written back to the customer file and the order), the sender
// (the shop, in the settings file) and the contents typed per print.

#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/IniFile.h"
#include "data/Session.h"
#include "ui/Colours.h"
#include "ui/Dialogs.h"

namespace kx::orders {

namespace {

// Group of the settings file that holds the sender. readSender() and SenderSaveClick() must use
// the same one, or saved values would not come back.
const QString SenderSection = QStringLiteral("self");

} // namespace

// Ties each settings key to its box, for reading and for saving alike, so a pair added here is
// covered in both directions. Changing a key leaves values stored under the old one unread.
QList<std::pair<QString, QLineEdit*>> TSalesOrderForm1::senderKeys() const
{
    return {{QStringLiteral("寄件人"), ui->senderName},     {QStringLiteral("移动电话"), ui->senderMobile},
            {QStringLiteral("其他电话"), ui->senderOther},   {QStringLiteral("始发地"), ui->senderOrigin},
            {QStringLiteral("省"), ui->senderProvince},      {QStringLiteral("市"), ui->senderCity},
            {QStringLiteral("县"), ui->senderCounty},        {QStringLiteral("区/镇"), ui->senderDistrict},
            {QStringLiteral("单位名称"), ui->senderUnit}};
}

// Result columns and the boxes that show them. This list only serves display: RecipientSaveClick()
// passes the boxes by hand, so a new editable column has to be added there too.
QList<std::pair<QString, QLineEdit*>> TSalesOrderForm1::recipientColumns() const
{
    return {{QStringLiteral("cusName"), ui->recipientName},
            {QStringLiteral("cusMobileTelephone"), ui->recipientMobile},
            {QStringLiteral("cusOtherTelephone"), ui->recipientOther},
            {QStringLiteral("cusProvince"), ui->recipientProvince},
            {QStringLiteral("cusCity"), ui->recipientCity},
            {QStringLiteral("cusCounty"), ui->recipientCounty},
            {QStringLiteral("cusDistrict"), ui->recipientDistrict},
            {QStringLiteral("cusUnitName"), ui->recipientUnit},
            {QStringLiteral("salGoodsSentTo"), ui->recipientSentTo},
            {QStringLiteral("salID"), ui->recipientOrderCode}};
}

void TSalesOrderForm1::setUpWaybillPanels()
{
    // Hidden but still in use: it carries the order code that RecipientSaveClick() saves under and
    // that waybillVariable() returns for FA.
    ui->recipientOrderCode->hide();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    ui->dispatchDateBox->setText(today);
    ui->piecesBox->setText(QStringLiteral("1"));
    ui::setPanelColour(ui->contentsPanel, ui::fromWindowsColour(session().editColour));
    for (QWidget* panel : {ui->recipientPanel, ui->senderPanel}) {
        // The boxes stay readable while read-only; the bar's buttons show
        // that they cannot be pressed.
        for (QLineEdit* box : panel->findChildren<QLineEdit*>())
            ui::setReadableWhenDisabled(box);
        ui::setPanelColour(panel, ui::idleColour());
    }
    readSender();
    setPanelEditing(Panel::Recipient, false);
    setPanelEditing(Panel::Sender, false);
    connect(ui->recipientModify, &QPushButton::clicked, this, &TSalesOrderForm1::RecipientModifyClick);
    connect(ui->recipientSave, &QPushButton::clicked, this, &TSalesOrderForm1::RecipientSaveClick);
    connect(ui->recipientCancel, &QPushButton::clicked, this, &TSalesOrderForm1::RecipientCancelClick);
    connect(ui->senderModify, &QPushButton::clicked, this, &TSalesOrderForm1::SenderModifyClick);
    connect(ui->senderSave, &QPushButton::clicked, this, &TSalesOrderForm1::SenderSaveClick);
    connect(ui->senderCancel, &QPushButton::clicked, this, &TSalesOrderForm1::SenderCancelClick);
    connect(ui->printExit, &QPushButton::clicked, this, &QDialog::close);
}

// Switches one panel between showing and editing. Boxes, colour and the three buttons change
// together, so Save can be pressed just when the boxes can be typed in.
void TSalesOrderForm1::setPanelEditing(Panel panel, bool editing)
{
    const bool recipient = panel == Panel::Recipient;
    // The boxes sit in the group; its bar stays usable.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        // Only direct children of the panel are matched; a box put into a nested container would
        // keep its state.
        if (box->parentWidget() == (recipient ? ui->recipientPanel : ui->senderPanel))
            box->setEnabled(editing);
    }
    ui::setPanelColour(recipient ? ui->recipientPanel : ui->senderPanel,
                       editing ? ui::fromWindowsColour(session().editColour) : ui::idleColour());
    (recipient ? ui->recipientModify : ui->senderModify)->setEnabled(!editing);
    (recipient ? ui->recipientSave : ui->senderSave)->setEnabled(editing);
    (recipient ? ui->recipientCancel : ui->senderCancel)->setEnabled(editing);
}

// Fills the panel from the first row. An empty result, or a column the row lacks, clears the box,
// so no value of the order shown before stays behind. An edit in progress ends here.
void TSalesOrderForm1::showRecipient(const db::ResultSet& row)
{
    for (const auto& [column, box] : recipientColumns())
        box->setText(row.isEmpty() || !row.hasColumn(column) ? QString() : db::value::toText(row.valueAt(0, column)));
    setPanelEditing(Panel::Recipient, false);
}

void TSalesOrderForm1::showCustomerAsRecipient(const QString& customerCode)
{
    // The customer's own columns, and the order's code and destination when
    // the order shown exists.
    const db::ResultSet customer = store_.connection().query(
        QStringLiteral("SELECT cusName, cusMobileTelephone, cusOtherTelephone, cusProvince, cusCity, cusCounty, "
                       "cusDistrict, cusUnitName FROM CustomerFile WHERE cusID = ?"),
        {customerCode});
    const std::optional<qint64> id = currentOrderId();
    // While an order is being inserted its row is not read, and the two boxes fed by it are
    // cleared.
    const db::ResultSet order = id && !levels().inserting(Level::Order) ? store_.orderListRow(*id) : db::ResultSet();
    for (const auto& [column, box] : recipientColumns()) {
        // The source is picked per column: cusCity is in the customer query and comes from there,
        // salID is not and falls to the order's row.
        const db::ResultSet& source = customer.hasColumn(column) ? customer : order;
        box->setText(source.isEmpty() || !source.hasColumn(column) ? QString()
                                                                   : db::value::toText(source.valueAt(0, column)));
    }
}

// Refused without a customer code, since that code names the customer record the save writes to.
void TSalesOrderForm1::RecipientModifyClick()
{
    if (ui->customerCodeBox->text().isEmpty()) {
        info(QStringLiteral("请先选择订单!"));
        return;
    }
    setPanelEditing(Panel::Recipient, true);
}

// Both answers end in RecipientCancelClick(): after a yes it reloads what was saved, after a no it
// replaces the typed text with the stored values.
void TSalesOrderForm1::RecipientSaveClick()
{
    if (ui::dialogs().okCancel(QStringLiteral("确认框"), QStringLiteral("确认保存数据吗?"))) {
        // The list is positional, from mobile telephone to destination; its order must match what
        // saveRecipient() expects.
        store_.saveRecipient(ui->customerCodeBox->text(), ui->recipientOrderCode->text(),
                             {ui->recipientMobile->text(), ui->recipientOther->text(), ui->recipientProvince->text(),
                              ui->recipientCity->text(), ui->recipientCounty->text(), ui->recipientDistrict->text(),
                              ui->recipientUnit->text(), ui->recipientSentTo->text()});
        info(QStringLiteral("已成功更新客户\"") + ui->customerChooser->text() +
             QStringLiteral("\"的档案及本订单的\"产品发往\"!"));
    }
    RecipientCancelClick();
}

void TSalesOrderForm1::RecipientCancelClick()
{
    setPanelEditing(Panel::Recipient, false);
    // The list row shows the stored values again.
    const std::optional<qint64> id = currentOrderId();
    reloadOrders(id);
    showCurrentOrder();
}

// Overwrites the sender boxes with the stored values, which is also how SenderCancelClick() drops
// typed changes.
void TSalesOrderForm1::readSender()
{
    for (const auto& [key, box] : senderKeys())
        box->setText(IniReadString(session().settingsPath, SenderSection, key));
}

void TSalesOrderForm1::SenderModifyClick()
{
    setPanelEditing(Panel::Sender, true);
}

// Needs no separate way back: SenderCancelClick() reads the file again, which gives the new values
// after a yes and the old ones after a no.
void TSalesOrderForm1::SenderSaveClick()
{
    if (ui::dialogs().okCancel(QStringLiteral("确认框"), QStringLiteral("确认保存数据吗?"))) {
        for (const auto& [key, box] : senderKeys())
            IniWriteString(session().settingsPath, SenderSection, key, box->text());
    }
    SenderCancelClick();
}

void TSalesOrderForm1::SenderCancelClick()
{
    readSender();
    setPanelEditing(Panel::Sender, false);
}

// Answers a template's variable from the boxes' present text. For F05 it returns the sender's city
// and sets known; for a code not listed, such as X1, it returns an empty text with known false,
// which lets the caller tell an unknown name from an empty box. The codes must agree with those
// TWaybillDesignerForm1::variables() offers.
QString TSalesOrderForm1::waybillVariable(const QString& name, bool& known) const
{
    const std::pair<const char*, QLineEdit*> sources[] = {
        {"S01", ui->recipientName},   {"S02", ui->recipientMobile},   {"S03", ui->recipientOther},
        {"S04", ui->recipientProvince}, {"S05", ui->recipientCity},   {"S06", ui->recipientCounty},
        {"S07", ui->recipientDistrict}, {"S08", ui->recipientUnit},   {"S09", ui->recipientSentTo},
        {"F01", ui->senderName},      {"F02", ui->senderMobile},      {"F03", ui->senderOther},
        {"F04", ui->senderProvince},  {"F05", ui->senderCity},        {"F06", ui->senderCounty},
        {"F07", ui->senderDistrict},  {"F08", ui->senderUnit},        {"F09", ui->senderOrigin},
        {"FA", ui->recipientOrderCode}, {"FB", ui->contentsBox},      {"FC", ui->piecesBox},
        {"FD", ui->dispatchDateBox},  {"FE", ui->insuranceBox},
    };
    known = true;
    // S10 is a valid code that is always blank and has no box; without this exit the search below
    // would report it as unknown.
    if (name == QLatin1String("S10"))
        return {};
    for (const auto& [variable, box] : sources) {
        if (name == QLatin1String(variable))
            return box->text();
    }
    known = false;
    return {};
}

} // namespace kx::orders
