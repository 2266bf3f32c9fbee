// The sales order window's own buttons and choosers: "生成" and the line's
// supplier.

#include "orders/SalesOrderForm1.h"

#include "ui_SalesOrderForm1.h"

#include "masterdata/Pickers.h"
#include "orders/ChooserLookup.h"
#include "orders/PurchaseGeneration.h"
#include "ui/Dialogs.h"

namespace kx::orders {

// Generates the purchase orders of the current sales order. The check's result steers the flow:
// the first two cases only inform and return, the other two need a confirmation before anything is
// generated.
void TSalesOrderForm1::GenerateClick()
{
    const QString code = currentOrderCode();
    // Remembered before the check and its message, so the cursor can be put back; empty when no
    // line is current.
    const std::optional<qint64> line = currentLineId();
    const GenerationCheck check = checkGeneration(store_.connection(), code);
    switch (check) {
    case GenerationCheck::NoLines:
    case GenerationCheck::LineWithoutSupplier:
        info(generationCheckText(check));
        // The cursor goes back to the line it was on.
        if (line)
            ui->lineGrid->locate(QStringLiteral("ID"), *line);
        return;
    case GenerationCheck::Fresh:
    case GenerationCheck::Overwrite:
        if (!confirm(generationCheckText(check)))
            return;
        // Asked only when existing purchase orders would be overwritten: if any payment stands
        // against them, the run ends here although the user has confirmed.
        if (check == GenerationCheck::Overwrite && generatedOrdersPaid(store_.connection(), code)) {
            info(generatedOrdersPaidText());
            return;
        }
        break;
    }
    ui->refreshProgress->setValue(0);
    ui->refreshProgress->show();
    int made = 0;
    try {
        made = generatePurchaseOrders(store_.connection(),
                                      {code, ui->customerCodeBox->text(), ui->customerChooser->text()},
                                      [this](int done, int total) {
                                          // A maximum of 0 would turn the bar into Qt's busy
                                          // indicator, so an empty total counts as 1.
                                          ui->refreshProgress->setMaximum(std::max(total, 1));
                                          ui->refreshProgress->setValue(done);
                                          // Lets the bar repaint during the loop while holding
                                          // back clicks and keys, so the user cannot start a
                                          // second generation from inside this one.
                                          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                          // The run is never cancelled from here.
                                          return true;
                                      });
    } catch (const GenerationRefused& refused) {
        // Another computer changed the order since the questions.
        ui->refreshProgress->hide();
        info(refused.message());
        return;
    } catch (...) {
        // Any other failure is passed on; only the bar is tidied up first.
        ui->refreshProgress->hide();
        throw;
    }
    ui->refreshProgress->hide();
    info(QString::number(made) + QStringLiteral("个进货单已成功生成,请到\"采购录入\"里修改进货价格等!"));
}

void TSalesOrderForm1::supplierTyped(const QString& text)
{
    ui->supplierChooser->showEntries(chooserEntries(store_.connection(), ChooserKind::Supplier, text));
}

// Name and code are set or cleared together so that the two boxes keep describing the same
// supplier. When the picker reports neither an empty return nor a choice, both stay as they were.
void TSalesOrderForm1::supplierPicker()
{
    const masterdata::PickerResult r = masterdata::openPicker(masterdata::PickerKind::Supplier, this,
                                                              ui->supplierCodeBox->text(),
                                                              masterdata::OrderKind::SalesOrder);
    if (r.returnEmpty()) {
        ui->supplierChooser->clear();
        ui->supplierCodeBox->clear();
    } else if (r.chosen()) {
        ui->supplierChooser->setText(r.record.name);
        ui->supplierCodeBox->setText(r.record.code);
    }
}

} // namespace kx::orders
