/*
 * Drives an order window the way a user would and checks the result in the database. A test
 * inserts its rows by SQL, calls open(), and then works through click(), type() and choose(),
 * which find controls by object name in the window held in window_. Clicks run the window's timers
 * at once, so the next statement sees the updated panels. saveNew() is the shared path of add,
 * fill, confirm and save, on which the order, line, receipt and payment helpers of both subclasses
 * are built.
 */
#pragma once

// An order window under test on a fresh shop of either kind: the master
// data fixture, a few customers, products and suppliers, and the window
// driven through its controls. SalesOrderTest and PurchaseOrderTest are it
// for the two windows.

#include "masterdata/MasterDataFixture.h"
#include "orders/PurchaseOrderForm1.h"
#include "orders/SalesOrderForm1.h"
#include "widgets/ChooserBox.h"

#include <QTabWidget>

namespace kx::test {

template <class Window>
class OrderWindowTest : public MasterDataTest {
protected:
    void addCustomer(const QString& code, const QString& name, const QString& abbreviation,
                     const QString& province = {}, const QString& city = {}, const QString& staff = {})
    {
        // An empty staff code is stored as NULL, which makes a customer without a staff member,
        // not one whose staff code is an empty text.
        conn().execute(QStringLiteral("INSERT INTO CustomerFile (cusID, cusName, cusNameAbbreviation, cusProvince, "
                                      "cusCity, cus_staID) VALUES (?, ?, ?, ?, ?, ?)"),
                       {code, name, abbreviation, province, city, staff.isEmpty() ? QVariant() : QVariant(staff)});
    }
    void addProduct(const QString& code, const QString& name, const QVariant& cost)
    {
        // The short name is the code in lower case, so P1 gets p1. The cost is a QVariant so that
        // a test can also store NULL.
        conn().execute(QStringLiteral("INSERT INTO ProductFile (proID, proName, proNameAbbreviation, proCosts) "
                                      "VALUES (?, ?, ?, ?)"),
                       {code, name, code.toLower(), cost});
    }
    void addSupplier(const QString& code, const QString& name)
    {
        conn().execute(QStringLiteral("INSERT INTO SupplierFile (supID, supName, supNameAbbreviation) VALUES (?, ?, ?)"),
                       {code, name, code.toLower()});
    }
    // Writes the row past the window, with none of the defaults that saving there fills in, and
    // returns the generated ID.
    qint64 addOrder(const QString& code, const QString& customer)
    {
        return conn().insert(QStringLiteral("INSERT INTO SalesOrder (salID, sal_cusID) VALUES (?, ?)"),
                             {code, customer}, QStringLiteral("ID"));
    }

    // The window goes before the connection it reads on: a grid may still
    // be reading the rest of its list on a second connection.
    void TearDown() override
    {
        window_.reset();
        MasterDataTest::TearDown();
    }

    Window& open()
    {
        // Assigning alone would build the new window while the old one still lives. References and
        // pointers to controls from before this call dangle after it.
        window_.reset();
        window_ = std::make_unique<Window>();
        window_->show();
        settle();
        return *window_;
    }
    // Lets the 50 ms timers run now.
    void settle()
    {
        // Needs an open window; the order level is settled before the lines below it.
        fireTimer(*window_, "orderTimer");
        fireTimer(*window_, "lineTimer");
    }
    void click(const char* name)
    {
        clickIn(*window_, name);
        settle();
    }
    // Does not settle, unlike click(): pending timers wait for the next click() or settle().
    void type(const char* box, const QString& text) { typeIn(*window_, box, text); }
    QString text(const char* box) { return child<QLineEdit>(*window_, box)->text(); }
    widgets::DataGrid& grid(const char* name) { return *child<widgets::DataGrid>(*window_, name); }
    widgets::ChooserBox& chooser(const char* name) { return *child<widgets::ChooserBox>(*window_, name); }
    // Chooses "code,name" in a chooser as a click in its list would.
    void choose(const char* name, const QString& entry) { chooser(name).choose(entry); }
    void selectOrder(const QString& code)
    {
        const QString codeColumn =
            std::is_same_v<Window, orders::TSalesOrderForm1> ? QStringLiteral("salID") : QStringLiteral("purID");
        // A code that the current filter leaves out gives -1.
        const int row = static_cast<int>(gridColumn(grid("orderGrid"), codeColumn).indexOf(code));
        // A failed ASSERT returns from this function only; the calling test runs on with the
        // former row still current.
        ASSERT_GE(row, 0) << code.toStdString();
        grid("orderGrid").setCurrentRow(row);
        settle();
    }
    // "添加" of a level, its boxes filled by `fill`, "保存" answered OK.
    void saveNew(const char* add, const std::function<void()>& fill, const char* save)
    {
        click(add);
        // Runs after the click has settled, so typed values replace the defaults of a new record,
        // such as the quantity 1.
        fill();
        // Queued before the click because the question comes up while the click is still running.
        dialogs_->answer(true);
        click(save);
    }
    std::unique_ptr<Window> window_;
};

class SalesOrderTest : public OrderWindowTest<orders::TSalesOrderForm1> {
protected:
    void newOrder(const QString& code, const QString& customerEntry)
    {
        saveNew("orderAdd", [&] {
            type("orderCodeBox", code);
            choose("customerChooser", customerEntry);
        }, "orderSave");
    }
    // Adds to the current order, which after newOrder() is the new one. An empty supplier leaves
    // the line without one; an empty cost lets the product's file cost apply, 3 for a product
    // filed at 3.0000.
    void newLine(const QString& productEntry, const QString& supplierEntry, const QString& quantity,
                 const QString& price, const QString& cost = {})
    {
        saveNew("lineAdd", [&] {
            choose("productChooser", productEntry);
            if (!supplierEntry.isEmpty())
                choose("supplierChooser", supplierEntry);
            type("quantityBox", quantity);
            type("priceBox", price);
            if (!cost.isEmpty())
                type("costBox", cost);
        }, "lineSave");
    }
    void newReceipt(const QString& amount)
    {
        saveNew("receiptAdd", [&] { type("receiptMoneyBox", amount); }, "receiptSave");
    }
    QVariant orderValue(const QString& code, const QString& column)
    {
        // A column name cannot be bound as a parameter, so it is put into the text and must be a
        // plain name from the test; the code is bound.
        return conn().scalar(QStringLiteral("SELECT %1 FROM SalesOrder WHERE salID = ?").arg(column), {code});
    }

};

class PurchaseOrderTest : public OrderWindowTest<orders::TPurchaseOrderForm1> {
protected:
    void newOrder(const QString& code, const QString& supplierEntry)
    {
        saveNew("orderAdd", [&] {
            type("orderCodeBox", code);
            choose("supplierChooser", supplierEntry);
        }, "orderSave");
    }
    // Takes no supplier, as that is chosen once for the whole order in newOrder().
    void newLine(const QString& productEntry, const QString& quantity, const QString& price)
    {
        saveNew("lineAdd", [&] {
            choose("productChooser", productEntry);
            type("quantityBox", quantity);
            type("priceBox", price);
        }, "lineSave");
    }
    void newPayment(const QString& amount)
    {
        saveNew("paymentAdd", [&] { type("paymentMoneyBox", amount); }, "paymentSave");
    }
    QVariant orderValue(const QString& code, const QString& column)
    {
        return conn().scalar(QStringLiteral("SELECT %1 FROM PurchaseOrder WHERE purID = ?").arg(column), {code});
    }
};

} // namespace kx::test
