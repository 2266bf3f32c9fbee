/*
 * Runs the database settings dialog: the boxes are filled from the settings file on show, tested
 * against a real connection and written back. The test, save and confirm handlers all take their
 * input through fields(), so they see the same texts. A passed test leaves its connection open as
 * the program's own and enables RzButton2, which saves; a failed one closes the connection and
 * disables the button. The radio buttons switch between server and embedded file through
 * applyKindRule.
 */
#include "data/Config.h"

#include "ui_Config.h"

#include "data/ConfigLogic.h"
#include "data/Session.h"
#include "ui/Dialogs.h"

#include <QKeyEvent>
#include <QShowEvent>

#include <exception>
#include <initializer_list>

TConfig::TConfig(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TConfig>())
{
    ui->setupUi(this);
    connect(ui->RzButton1, &QPushButton::clicked, this, &TConfig::RzButton1Click);
    connect(ui->RzButton2, &QPushButton::clicked, this, &TConfig::RzButton2Click);
    connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TConfig::RzBitBtn1Click);
    connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TConfig::RzBitBtn2Click);
    connect(ui->RzRadioButton1, &QRadioButton::clicked, this, &TConfig::RzRadioButton1Click);
    connect(ui->RzRadioButton2, &QRadioButton::clicked, this, &TConfig::RzRadioButton2Click);
    // Key presses go to the focused line edit and not to the dialog's own handlers, so Enter has
    // to be picked up by a filter on the box.
    ui->edtDbName->installEventFilter(this);
}

// Defined here because the unique_ptr needs the complete Ui::TConfig to delete it, and the header
// only declares that type.
TConfig::~TConfig() = default;

void TConfig::showEvent(QShowEvent* event)
{
    // A window coming back from being minimised keeps what was typed.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

bool TConfig::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key, so Enter does not also reach the dialog's default button
    // handling. Other keys pass on to the box.
    if (watched == ui->edtDbName && event->type() == QEvent::KeyPress
        && edtDbNameKeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TConfig::FormShow()
{
    const kx::db::ConfigFields f = kx::db::readConfigFields(kx::session().settingsPath);
    ui->edtServer->setText(f.server);
    ui->edtPort->setText(f.port);
    ui->edtDbName->setText(f.dbName);
    ui->edtUserName->setText(f.userName);
    ui->edtPassword->setText(f.password);
    (f.embedded ? ui->RzRadioButton2 : ui->RzRadioButton1)->setChecked(true);
    // setChecked does not emit clicked, so the radio button handlers do not run here and the rule
    // has to be applied directly.
    applyKindRule();
}

void TConfig::applyKindRule()
{
    const bool embedded = ui->RzRadioButton2->isChecked();
    ui->RzLabel5->setText(embedded ? QStringLiteral("数据库密码") : QStringLiteral("用户名密码"));
    // An embedded file needs only its name and key.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->edtServer, ui->edtPort, ui->edtUserName, ui->RzBitBtn1})
        w->setEnabled(!embedded);
    ui->edtDbName->setToolTip(embedded ? QStringLiteral("请输入文件全名(包括扩展名)") : QString());
}

// Passes the texts on untrimmed; configConnectionParams and configComplete do their own trimming.
kx::db::ConfigFields TConfig::fields() const
{
    kx::db::ConfigFields f;
    f.server = ui->edtServer->text();
    f.port = ui->edtPort->text();
    f.dbName = ui->edtDbName->text();
    f.userName = ui->edtUserName->text();
    f.password = ui->edtPassword->text();
    f.embedded = !ui->RzRadioButton1->isChecked();
    return f;
}

void TConfig::RzButton1Click()
{
    auto& connection = kx::db::mainConnection();
    // The program's connection is replaced by the one under test, and after a
    // failure nothing stays open that the boxes no longer describe.
    if (connection.isOpen())
        connection.close();
    bool passed = false;
    QString error;
    try {
        // Building the parameters can raise too, for example on a bad port, so it belongs inside
        // the try block.
        kx::db::openCheckedConnection(connection, kx::db::configConnectionParams(fields(), kx::session().AppDir));
        passed = true;
    } catch (const kx::db::DbError& e) {
        // This handler has to stand before the general one, which would otherwise take these
        // errors as well.
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (passed) {
        ui->RzButton2->setEnabled(true);
        kx::ui::dialogs().titled(QStringLiteral("测试通过!"));
        return;
    }
    connection.close();
    // Settings that failed their test are not offered for saving, even after
    // an earlier test of other settings passed.
    ui->RzButton2->setEnabled(false);
    // The reason is shown first, then a second message with the verdict.
    kx::ui::dialogs().titled(error);
    kx::ui::dialogs().titled(QStringLiteral("测试失败!"));
}

void TConfig::RzButton2Click()
{
    kx::db::writeConfigFields(kx::session().settingsPath, fields());
}

// Accepts the dialog only when all five texts are filled in; it neither tests nor saves them.
void TConfig::RzBitBtn1Click()
{
    if (kx::db::configComplete(fields())) {
        accept();
        return;
    }
    kx::ui::dialogs().titled(QStringLiteral("请输入数据库服务器名和数据库名等"));
    ui->edtServer->setFocus();
}

// Only closes the dialog: a connection opened by an earlier test stays open.
void TConfig::RzBitBtn2Click()
{
    reject();
}

void TConfig::RzRadioButton1Click()
{
    applyKindRule();
}

void TConfig::RzRadioButton2Click()
{
    applyKindRule();
}

bool TConfig::edtDbNameKeyPress(const QKeyEvent& key)
{
    // Enter confirms from the name box even while "确定" itself is disabled.
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    RzBitBtn1Click();
    return true;
}
