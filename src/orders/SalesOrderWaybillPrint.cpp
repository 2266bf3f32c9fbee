// "设计快递", "预览快递", "打印快递" and "批量打印": the carrier's waybill
// template filled from the panels, previewed over the scanned form or
// printed onto the carrier's pre-printed form; each finished print run
// counts one print of each order printed.

#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "data/AttachmentStore.h"
#include "data/Session.h"
#include "db/Transaction.h"
#include "orders/WaybillDesignerForm1.h"
#include "orders/WaybillTemplate.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace kx::orders {

namespace {

QString reportDir()
{
    return session().ReportDir;
}

// Makes the page exactly the template's size. Zero margins and full-page mode put the painter's
// origin at the corner of the paper, so positions count from the paper's edge and not from the
// printable area.
void setUpPrinter(QPrinter& printer, const WaybillTemplate& waybill)
{
    printer.setPageSize(QPageSize(QSizeF(waybill.widthMm, waybill.heightMm), QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(true);
}

} // namespace

void TSalesOrderForm1::setUpWaybillPrinting()
{
    connect(ui->designWaybillButton, &QPushButton::clicked, this, &TSalesOrderForm1::DesignWaybillClick);
    connect(ui->previewWaybillButton, &QPushButton::clicked, this, &TSalesOrderForm1::PreviewWaybillClick);
    connect(ui->printWaybillButton, &QPushButton::clicked, this, &TSalesOrderForm1::PrintWaybillClick);
    connect(ui->batchPrintButton, &QPushButton::clicked, this, &TSalesOrderForm1::BatchPrintClick);
    // Several orders can be selected for "批量打印"; the current one is the
    // order shown.
    ui->orderGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Template of the carrier chosen in the box. BatchPrintClick() builds the path with the same
// function from each row's carrier instead.
QString TSalesOrderForm1::waybillPath() const
{
    return waybillTemplatePath(reportDir(), ui->carrierBox->currentText());
}

void TSalesOrderForm1::showDesignHint()
{
    ui->designWaybillButton->setToolTip(QStringLiteral("设计完毕,请选择:文件/另存为(且必须保存到") + session().AppDir +
                                        QStringLiteral("ReportFr3目录里)"));
}

// The function returned reads the boxes when it is called, not when it is made, and holds a bare
// pointer to this window, so it must not outlive it.
WaybillVariables TSalesOrderForm1::panelVariables() const
{
    return [this](const QString& name, bool& known) { return waybillVariable(name, known); };
}

// Adds one print to each code given and then reloads the list. The reload comes after the
// transaction so that the rows show the new counters.
void TSalesOrderForm1::countWaybillPrints(const QStringList& orderCodes)
{
    const std::optional<qint64> id = currentOrderId();
    // A batch's counters are written together, in one transaction.
    db::inTransaction(store_.connection(), [&] {
        for (const QString& code : orderCodes)
            store_.recordPrint(code, PrintCounter::Waybill);
    });
    reloadOrders(id);
}

// Loads the template for the order shown. An empty result means the user has already been told
// why, so callers just return. missingEnd finishes the sentence about a missing file: printing
// passes nothing, the preview passes an exclamation mark.
std::optional<WaybillTemplate> TSalesOrderForm1::currentWaybill(const QString& missingEnd)
{
    if (ui->orderCodeBox->text().isEmpty()) {
        info(QStringLiteral("订单不存在!"));
        return std::nullopt;
    }
    const QString path = waybillPath();
    if (!QFileInfo::exists(path)) {
        info(QStringLiteral("没找到\"") + path + QStringLiteral("\"文件,请先设计") + missingEnd);
        return std::nullopt;
    }
    try {
        return readWaybillTemplate(path);
    } catch (const WaybillTemplateError& e) {
        info(e.message());
        return std::nullopt;
    }
}

// The template is loaded before the print dialog opens, and the print is counted last, so a
// missing template, a cancelled dialog or a printer that cannot start leaves the counter as it
// was.
void TSalesOrderForm1::PrintWaybillClick()
{
    const std::optional<WaybillTemplate> waybill = currentWaybill({});
    if (!waybill)
        return;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, *waybill);
    QPrintDialog dialog(&printer, this);
    // A cancelled print dialog changes nothing.
    if (ui::openModal(dialog) != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        info(QStringLiteral("无法打印到所选的打印机!"));
        return;
    }
    paintWaybill(painter, *waybill, panelVariables(), WaybillOutput::Print);
    // Ending the painter closes the print job before it is counted.
    painter.end();
    countWaybillPrints({ui->orderCodeBox->text()});
}

void TSalesOrderForm1::PreviewWaybillClick()
{
    const std::optional<WaybillTemplate> waybill = currentWaybill(QStringLiteral("!"));
    if (!waybill)
        return;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, *waybill);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("预览快递"));
    // Nine tenths of the window, but at least 900 by 700: a window of 1200 by 700 gives 1080 by
    // 700, as 630 would be too low.
    preview.resize(std::max(width() * 9 / 10, 900), std::max(height() * 9 / 10, 700));
    const WaybillVariables variables = panelVariables();
    // Runs whenever the preview needs its pages, so possibly many times. The template and the
    // variables are captured by reference, which relies on the modal dialog ending before this
    // method returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&waybill, &variables](QPrinter* target) {
        QPainter painter(target);
        paintWaybill(painter, *waybill, variables, WaybillOutput::Preview);
    });
    // The preview closes accepted once it printed: one print run counted.
    if (ui::openModal(preview) == QDialog::Accepted)
        countWaybillPrints({ui->orderCodeBox->text()});
}

// An existing template opens directly under its own path. Otherwise a blank one is written out of
// the database, given a background picture and opened under the blank's name.
void TSalesOrderForm1::DesignWaybillClick()
{
    const QString path = waybillPath();
    if (QFileInfo::exists(path)) {
        WaybillTemplate waybill;
        try {
            waybill = readWaybillTemplate(path);
        } catch (const WaybillTemplateError& e) {
            info(e.message());
            return;
        }
        TWaybillDesignerForm1 designer(waybill, path, reportDir(), this);
        ui::openModal(designer);
        return;
    }
    info(QStringLiteral("设计新的打印模板,请寻找该模板的背景图片,要求比例1:1!"));
    QString blankPath;
    // The folder must exist before the blank can be written into it. A failure of either step ends
    // here with the same message.
    if (!QDir().mkpath(reportDir()) ||
        !SaveBlobToFile(store_.connection(), QStringLiteral("CRM_SALESORDERPRINT"), QStringLiteral("00000000"),
                        QStringLiteral("0"), reportDir(), &blankPath)) {
        info(QStringLiteral("数据库中(crm_blob)的模板被意外删除,设计模板被终止!"));
        return;
    }
    WaybillTemplate waybill;
    try {
        waybill = readWaybillTemplate(reportDir() + QStringLiteral("/空.fr3"));
    } catch (const WaybillTemplateError& e) {
        info(e.message());
        return;
    }
    const QString picture = ui::dialogs().openFile(
        QStringLiteral("选择背景图片"),
        QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.gif)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.gif|"
                       "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                       "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|"
                       "GIF Image (*.gif)|*.gif"));
    if (picture.isEmpty())
        return;
    if (QFileInfo::exists(picture)) {
        // A copy stays in tmp, as the picture's own file may go.
        QDir().mkpath(session().TmpDir);
        const QString copy = session().TmpDir + QLatin1Char('/') + QFileInfo(picture).fileName();
        QFile::remove(copy);
        QFile::copy(picture, copy);
        try {
            WaybillPicture background =
                loadWaybillPicture(picture, QRectF(0, 0, waybill.widthMm, waybill.heightMm));
            // Replacing in place keeps a single background; appending is for a blank that has
            // none.
            if (WaybillPicture* existing = waybill.background())
                *existing = background;
            else
                waybill.pictures.append(background);
        } catch (const WaybillTemplateError& e) {
            info(e.message());
            return;
        }
    }
    // The embedded file needs no reconnecting here (its writes are visible
    // at once); the connection the window's lists hold stays.
    reloadOrders(currentOrderId());
    // The blank's path makes the designer's save() ask for a file name, so saving the new template
    // does not simply overwrite the blank.
    TWaybillDesignerForm1 designer(waybill, reportDir() + QStringLiteral("/空.fr3"), reportDir(), this);
    ui::openModal(designer);
}

void TSalesOrderForm1::BatchPrintClick()
{
    const QList<int> rows = ui->orderGrid->selectedRows();
    if (rows.isEmpty()) {
        info(QStringLiteral("订单不存在!"));
        return;
    }
    // One page per order in list order, each with its own carrier's
    // template; orders without one are named at the end.
    QList<WaybillTemplate> pages;
    // pages, variables and printed grow together, so an index means the same order in all three.
    // Orders skipped below go only to missing.
    QList<WaybillVariables> variables;
    QStringList printed;
    QStringList missing;
    // Orders of one carrier share its template: each file is read once.
    QHash<QString, std::optional<WaybillTemplate>> templates;
    // A missing or unreadable file is cached as an empty result too, so five orders of one carrier
    // cost one attempt. The reference points into the hash and may dangle after the next
    // insertion; the loop finishes with it before asking for another path.
    auto templateAt = [&templates](const QString& path) -> const std::optional<WaybillTemplate>& {
        auto it = templates.find(path);
        if (it == templates.end()) {
            std::optional<WaybillTemplate> read;
            if (QFileInfo::exists(path)) {
                try {
                    read = readWaybillTemplate(path);
                } catch (const WaybillTemplateError&) {
                }
            }
            it = templates.insert(path, read);
        }
        return *it;
    };
    for (const int row : rows) {
        const QString code = db::value::toText(ui->orderGrid->value(row, QStringLiteral("salID")));
        const QString path =
            waybillTemplatePath(reportDir(), db::value::toText(ui->orderGrid->value(row, QStringLiteral("salLogisticsCarrier"))));
        const std::optional<WaybillTemplate>& waybill = templateAt(path);
        if (!waybill) {
            missing << code + QStringLiteral(" (") + path + QLatin1Char(')');
            continue;
        }
        pages << *waybill;
        // Held by value in the function below, as painting starts after the loop, when this row's
        // variables are gone.
        QHash<QString, QString> values;
        for (const auto& [column, variable] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"cusName", "S01"}, {"cusMobileTelephone", "S02"}, {"cusOtherTelephone", "S03"},
                 {"cusProvince", "S04"}, {"cusCity", "S05"}, {"cusCounty", "S06"}, {"cusDistrict", "S07"},
                 {"cusUnitName", "S08"}, {"salGoodsSentTo", "S09"}, {"salID", "FA"}})
            values.insert(QLatin1String(variable), db::value::toText(ui->orderGrid->value(row, QLatin1String(column))));
        // The recipient comes from the order's row, the rest from the panels.
        variables << [this, values](const QString& name, bool& known) {
            // Tests for the code, not for a non-empty text: an order without a city prints S05
            // blank instead of taking the city of the order in the panel.
            if (values.contains(name)) {
                known = true;
                return values.value(name);
            }
            // Sender, contents, pieces, date and insurance are the same on every page, as typed in
            // the panels.
            return waybillVariable(name, known);
        };
        printed << code;
    }
    // With no printable order the print dialog is skipped and only the list of missing templates
    // appears.
    if (!pages.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, pages.first());
        QPrintDialog dialog(&printer, this);
        if (ui::openModal(dialog) != QDialog::Accepted)
            return;
        paintWaybills(printer, pages, variables, WaybillOutput::Print);
        countWaybillPrints(printed);
    }
    if (!missing.isEmpty())
        info(QStringLiteral("以下订单没有快递模板,未打印:\n") + missing.join(QLatin1Char('\n')));
}

} // namespace kx::orders
