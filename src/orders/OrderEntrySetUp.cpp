// Building an order window: its shared controls found by name, the
// editing levels, the bound boxes both panels have, the buttons, query
// pages and choosers connected.

#include "orders/OrderEntryWindow.h"

#include "orders/BoundBoxes.h"
#include "ui/Colours.h"
#include "widgets/ChooserBox.h"
#include "widgets/DateBox.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

namespace kx::orders {

// Collects the controls by object name into one struct. Names shared by the order windows are
// fixed; those that differ are built from the prefixes in names. A control that is missing or of
// another class throws std::logic_error while the window is being set up, so the other methods can
// use these pointers without testing them. A renamed control in the form must be renamed here too.
OrderEntryControls OrderEntryWindow::findControls(const OrderControlNames& names) const
{
    auto find = [this](const QString& name) {
        QWidget* w = findChild<QWidget*>(name);
        if (!w)
            throw std::logic_error("the form has no control " + name.toStdString());
        return w;
    };
    // The type of the slot decides the cast: a QLineEdit* member accepts only a QLineEdit or a
    // class derived from it. Adding a control therefore takes a typed member and one line below.
    auto get = [&find](auto*& slot, const QString& name) {
        slot = qobject_cast<std::remove_reference_t<decltype(*slot)>*>(find(name));
        if (!slot)
            throw std::logic_error("the control " + name.toStdString() + " is of another class");
    };
    // Joins a prefix and a fixed ending: "order" and "Save" give "orderSave".
    auto n = [](const char* part, const char* rest) { return QLatin1String(part) + QLatin1String(rest); };
    OrderEntryControls c;
    get(c.orderGrid, QStringLiteral("orderGrid"));
    get(c.lineGrid, QStringLiteral("lineGrid"));
    get(c.paymentGrid, n(names.payment, "Grid"));
    get(c.orderCode, QStringLiteral("orderCodeBox"));
    get(c.partyCode, n(names.party, "CodeBox"));
    get(c.partyChooser, n(names.party, "Chooser"));
    get(c.orderId, QStringLiteral("orderIdBox"));
    get(c.statusBox, QStringLiteral("statusBox"));
    get(c.sendStatusBox, QStringLiteral("sendStatusBox"));
    get(c.productChooser, QStringLiteral("productChooser"));
    get(c.productCode, QStringLiteral("productCodeBox"));
    get(c.quantity, QStringLiteral("quantityBox"));
    get(c.fileCost, QStringLiteral("fileCostBox"));
    // Looked up without the check, so a form may do without this label and the pointer is then
    // null. Code using it must test for that, unlike with the controls fetched by get().
    c.fileCostLabel = findChild<QLabel*>(QStringLiteral("fileCostLabel"));
    // Kept as a plain QWidget: its presence is checked, its class is not.
    c.paymentAmount = find(n(names.payment, "MoneyBox"));
    // The three button bars follow one naming pattern, so each needs the same six buttons in the
    // form. For lines these are lineAdd, lineModify, lineSave, lineCancel, lineDelete and
    // lineExit.
    for (auto& [bar, prefix] : {std::pair{&c.orderBar, "order"}, std::pair{&c.lineBar, "line"},
                                std::pair{&c.paymentBar, names.payment}}) {
        get(bar->add, n(prefix, "Add"));
        get(bar->modify, n(prefix, "Modify"));
        get(bar->save, n(prefix, "Save"));
        get(bar->cancel, n(prefix, "Cancel"));
        get(bar->remove, n(prefix, "Delete"));
        get(bar->exit, n(prefix, "Exit"));
    }
    get(c.exportButton, QStringLiteral("orderExport"));
    get(c.refreshButton, QLatin1String(names.refresh));
    get(c.progress, QStringLiteral("refreshProgress"));
    // The area RefreshReceiptsClick disables while the totals are being worked out.
    c.busyArea = find(QStringLiteral("splitter"));
    get(c.clock, QStringLiteral("clockLabel"));
    get(c.headerCheck, QStringLiteral("headerCheck"));
    c.headerPanel = find(QStringLiteral("headerPanel"));
    get(c.headerText, QStringLiteral("headerTextBox"));
    get(c.headerSave, QStringLiteral("headerSave"));
    get(c.headerCancel, QStringLiteral("headerCancel"));
    get(c.carrierBox, QStringLiteral("carrierBox"));
    get(c.paymentModeBox, QStringLiteral("paymentModeBox"));
    get(c.thisYear, QStringLiteral("thisYearButton"));
    get(c.thisMonth, QStringLiteral("thisMonthButton"));
    get(c.today, QStringLiteral("todayButton"));
    get(c.fromDate, QStringLiteral("fromDateBox"));
    get(c.toDate, QStringLiteral("toDateBox"));
    get(c.dateQuery, QStringLiteral("dateQueryButton"));
    get(c.searchBox, QStringLiteral("searchBox"));
    get(c.searchButton, QStringLiteral("searchButton"));
    get(c.logisticsNumberRadio, QStringLiteral("logisticsNumberRadio"));
    get(c.listSearch, QLatin1String(names.listSearch));
    return c;
}

// Ties the columns both kinds of order share to their boxes. The box names are fixed while the
// column names get the table's prefix: with a prefix "Ab", statusBox holds the column AbStatus.
// The window is the parent of the returned object and deletes it.
BoundBoxes* OrderEntryWindow::bindOrderBoxes(const char* columnPrefix, QWidget* dateBox)
{
    auto* boxes = new BoundBoxes(this);
    const std::pair<const char*, std::pair<const char*, FieldKind>> bound[] = {
        {"GoodsSentTo", {"goodsSentToBox", FieldKind::Text}},
        {"Status", {"statusBox", FieldKind::Choice}},
        {"SendStatus", {"sendStatusBox", FieldKind::Choice}},
        {"SendDate", {"sendDateBox", FieldKind::Date}},
        {"LogisticsCarrier", {"carrierBox", FieldKind::Choice}},
        {"LogisticsCost", {"logisticsCostBox", FieldKind::Money}},
        {"LogisticsNumber", {"logisticsNumberBox", FieldKind::Text}},
        {"OtherCharges", {"otherChargesBox", FieldKind::Money}},
        {"Remarks", {"remarksBox", FieldKind::Text}},
    };
    // The date box comes from the caller instead of being looked up by a fixed name like the boxes
    // in the table.
    boxes->add(QLatin1String(columnPrefix) + QStringLiteral("Date"), dateBox, FieldKind::Date);
    for (const auto& [column, box] : bound)
        boxes->add(QLatin1String(columnPrefix) + QLatin1String(column),
                   findChild<QWidget*>(QLatin1String(box.first)), box.second);
    return boxes;
}

// Here both sides carry a prefix: one for the columns, one for the boxes. With "Ab" and "cd", the
// column AbMoney is bound to cdMoneyBox. The payment mode is the exception, its box having the
// same name in every window. As with the order boxes, the window owns the result.
BoundBoxes* OrderEntryWindow::bindPaymentBoxes(const char* columnPrefix, const char* boxPrefix)
{
    auto* boxes = new BoundBoxes(this);
    auto column = [columnPrefix](const char* name) { return QLatin1String(columnPrefix) + QLatin1String(name); };
    auto box = [this, boxPrefix](const char* name) {
        return findChild<QWidget*>(QLatin1String(boxPrefix) + QLatin1String(name));
    };
    boxes->add(column("Date"), box("DateBox"), FieldKind::Date);
    boxes->add(column("Money"), box("MoneyBox"), FieldKind::Money);
    boxes->add(column("ModeOfPayment"), findChild<QWidget*>(QStringLiteral("paymentModeBox")), FieldKind::Choice);
    // No kind is given, so the default of add() applies.
    boxes->add(column("Remarks"), box("RemarksBox"));
    return boxes;
}

void OrderEntryWindow::setUpSelections(const QList<std::pair<QAbstractButton*, OrderSelection>>& choices)
{
    // One group across the rows: one of them is chosen.
    auto* group = new QButtonGroup(this);
    // The signal used is clicked, not toggled: it also comes when the chosen button is pressed
    // again, which lists the orders afresh, and it does not come when code checks a button. The
    // selection is copied into the lambda because the list of choices need not outlive this call.
    for (const auto& [radio, selection] : choices) {
        group->addButton(radio);
        connect(radio, &QAbstractButton::clicked, this, [this, selection] { selectList(selection); });
    }
}

// Describes the three levels to EditLevels, which from then on switches their controls. It reads
// c_, so findControls must have run before.
void OrderEntryWindow::setUpLevels(const OrderControlNames& names, const LevelExtras& extras)
{
    auto w = [this](const QString& name) { return findChild<QWidget*>(name); };
    auto n = [](const char* part, const char* rest) { return QLatin1String(part) + QLatin1String(rest); };
    const std::pair<const OrderEntryControls::Bar*, const char*> bars[] = {
        {&c_.orderBar, "order"}, {&c_.lineBar, "line"}, {&c_.paymentBar, names.payment}};
    // Bars, levels and grids are parallel arrays: the same index must mean the same level in all
    // three, or editing one level would unlock the controls of another.
    const Level levels[] = {Level::Order, Level::Line, Level::Receipt};
    const QWidget* grids[] = {c_.orderGrid, c_.lineGrid, c_.paymentGrid};
    for (int i = 0; i < 3; ++i) {
        const auto& [bar, prefix] = bars[i];
        // The values follow the member order of LevelControls. For index 1 the names come out as
        // linePanel, lineBar and linesPage, the last from "line" and "sPage". The order level has
        // no tab, hence the null page.
        LevelControls level{w(n(prefix, "Panel")), {bar->modify, bar->add, bar->remove},
                            bar->save, bar->cancel, w(n(prefix, "Bar")), const_cast<QWidget*>(grids[i]),
                            i == 0 ? nullptr : w(n(prefix, "sPage"))};
        // Export works on the order list, so it is stilled along with the order's add, modify and
        // delete buttons.
        if (i == 0)
            level.browseButtons << c_.exportButton;
        // Buttons that only one window has for its lines join the line level here.
        if (i == 1)
            level.browseButtons << extras.lineButtons;
        // A panel is disabled whenever its level is not being edited, which is most of the time,
        // yet its values must stay legible.
        ui::setReadableWhenDisabled(level.panel);
        levels_.setLevel(levels[i], level);
    }
    levels_.setSurroundings(findChild<QTabWidget*>(QStringLiteral("detailTabs")),
                            {w(QStringLiteral("statusQueryPage")), w(QStringLiteral("otherQueryPage"))},
                            extras.printingArea, extras.otherListControls);
}

// Runs once the form's controls exist, with the bound boxes already made by the caller. The order
// matters: findControls fills c_, which the rest relies on; the levels and boxes are in place
// before signals are connected; the browse look is set before the list is loaded; and loading
// comes last, so the row signals it causes find their receivers.
void OrderEntryWindow::setUp(const OrderControlNames& names, BoundBoxes* orderBoxes, BoundBoxes* lineBoxes,
                             BoundBoxes* paymentBoxes, const LevelExtras& extras)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    if (auto* main = findChild<QBoxLayout*>(QStringLiteral("mainLayout")))
        main->setStretch(1, 1); // the title band keeps its height
    // Equal factors make the two halves share extra height or width evenly.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"))) {
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 1);
    }
    c_ = findControls(names);
    setUpLevels(names, extras);
    orderBoxes_ = orderBoxes;
    lineBoxes_ = lineBoxes;
    paymentBoxes_ = paymentBoxes;

    // A quantity is a decimal(10,2): digits and one point, nothing else.
    c_.quantity->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,8}(\\.[0-9]{0,2})?")), c_.quantity));
    // These are the boxes the "请输入必填项目" message refers to by their background colour. For the
    // party and the product, saving tests the hidden code box behind the chooser, not the visible
    // text.
    for (QWidget* w : {static_cast<QWidget*>(c_.partyChooser->lineEdit()),
                       static_cast<QWidget*>(c_.productChooser->lineEdit()), static_cast<QWidget*>(c_.quantity),
                       c_.paymentAmount})
        ui::setBoxColour(w, ui::requiredColour());
    // Hidden but in use: the two code boxes hold what the choosers and pickers select, and the
    // save methods test them.
    for (QWidget* hidden : {c_.partyCode, c_.productCode, c_.fileCost})
        hidden->hide();
    c_.orderId->setReadOnly(true);
    c_.progress->hide();
    c_.headerPanel->hide();
    // Double-clicking a status drop-down sets its usual value.
    for (QComboBox* combo : {c_.statusBox, c_.sendStatusBox}) {
        // In an editable drop-down the inner line edit receives the mouse events, so the filter
        // goes on both. A drop-down that is not editable has no line edit and returns null.
        combo->installEventFilter(this);
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }
    connectControls();
    connectChoosers();
    connectQueries();
    levels_.browse();
    reloadOrders();
}

void OrderEntryWindow::connectControls()
{
    // Starting a running timer restarts it, so stepping quickly through the rows puts off the work
    // until the selection rests. The payment list does without a timer and shows its row at once.
    connect(c_.orderGrid, &widgets::DataGrid::currentRowChanged, orderTimer_, qOverload<>(&QTimer::start));
    connect(c_.lineGrid, &widgets::DataGrid::currentRowChanged, lineTimer_, qOverload<>(&QTimer::start));
    connect(c_.paymentGrid, &widgets::DataGrid::currentRowChanged, this, &OrderEntryWindow::showCurrentPayment);

    using Handler = void (OrderEntryWindow::*)();
    // The handlers stand in the order add, modify, save, cancel, delete, and the buttons array in
    // the loop below must keep the same order. Swapping two entries in one place only would still
    // compile and connect a button to the wrong action.
    const std::pair<const OrderEntryControls::Bar*, std::array<Handler, 5>> bars[] = {
        {&c_.orderBar,
         {&OrderEntryWindow::OrderAddClick, &OrderEntryWindow::OrderModifyClick, &OrderEntryWindow::OrderSaveClick,
          &OrderEntryWindow::OrderCancelClick, &OrderEntryWindow::OrderDeleteClick}},
        {&c_.lineBar,
         {&OrderEntryWindow::LineAddClick, &OrderEntryWindow::LineModifyClick, &OrderEntryWindow::LineSaveClick,
          &OrderEntryWindow::LineCancelClick, &OrderEntryWindow::LineDeleteClick}},
        {&c_.paymentBar,
         {&OrderEntryWindow::ReceiptAddClick, &OrderEntryWindow::ReceiptModifyClick,
          &OrderEntryWindow::ReceiptSaveClick, &OrderEntryWindow::ReceiptCancelClick,
          &OrderEntryWindow::ReceiptDeleteClick}},
    };
    for (const auto& [bar, handlers] : bars) {
        const QPushButton* buttons[] = {bar->add, bar->modify, bar->save, bar->cancel, bar->remove};
        for (int i = 0; i < 5; ++i)
            connect(buttons[i], &QPushButton::clicked, this, handlers[i]);
        connect(bar->exit, &QPushButton::clicked, this, &QDialog::close);
    }
    connect(c_.exportButton, &QPushButton::clicked, this, &OrderEntryWindow::ExportClick);
    connect(c_.refreshButton, &QPushButton::clicked, this, &OrderEntryWindow::RefreshReceiptsClick);
    connect(c_.headerCheck, &QCheckBox::toggled, this, &OrderEntryWindow::headerToggled);
    connect(c_.headerSave, &QPushButton::clicked, this, &OrderEntryWindow::HeaderSaveClick);
    connect(c_.headerCancel, &QPushButton::clicked, this, &OrderEntryWindow::HeaderCancelClick);
}

void OrderEntryWindow::connectQueries()
{
    using Kind = OrderSelection::Kind;
    connect(c_.thisYear, &QPushButton::clicked, this, [this] { selectList({Kind::ThisYear}); });
    connect(c_.thisMonth, &QPushButton::clicked, this, [this] { selectList({Kind::ThisMonth}); });
    connect(c_.today, &QPushButton::clicked, this, [this] { selectList({Kind::Today}); });
    connect(c_.dateQuery, &QPushButton::clicked, this, [this] {
        OrderSelection range{Kind::DateRange};
        // The box texts are read at the click, not when connecting, so the range is what the boxes
        // hold at that moment.
        range.from = c_.fromDate->text().trimmed();
        range.to = c_.toDate->text().trimmed();
        // A text that is no date lists nothing, without a message.
        if (!widgets::dateAcceptable(range.from) || !widgets::dateAcceptable(range.to))
            range = {Kind::Nothing};
        selectList(range);
    });
    connect(c_.searchButton, &QPushButton::clicked, this, &OrderEntryWindow::searchClick);
    connect(c_.searchBox, &QLineEdit::returnPressed, this, &OrderEntryWindow::searchClick);
    c_.listSearch->lineEdit()->setPlaceholderText(kind_.listSearchPrompt);
    c_.listSearch->setMinimumWidth(160);
    // Choosing an entry from the drop-down and typing in its line edit both list by that text. The
    // second signal, textEdited, comes from the user's typing only; text set by code does not list
    // anything.
    connect(c_.listSearch, &QComboBox::textActivated, this,
            [this](const QString& text) { selectList({Kind::Carrier, text}); });
    connect(c_.listSearch->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { selectList({Kind::Carrier, text}); });
    for (QObject* box : {static_cast<QObject*>(c_.searchBox), static_cast<QObject*>(c_.listSearch->lineEdit())})
        box->installEventFilter(this);
    // Both ends start as the current date, so the date query covers today until one is changed.
    // Filling the boxes runs no query, as they are read only when its button is pressed.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    c_.fromDate->setText(today);
    c_.toDate->setText(today);
}

void OrderEntryWindow::connectChoosers()
{
    // Typing lists the matching entries; a double-click empties the box and
    // lists the newest ones; choosing an entry sets the hidden code.
    auto wire = [this](widgets::ChooserBox* chooser, ChooserKind kind, auto chosen, void (OrderEntryWindow::*picker)()) {
        // The chooser and its kind are captured by value because these connections live on after
        // wire() has returned.
        connect(chooser, &widgets::ChooserBox::textTyped, this, [this, chooser, kind](const QString& text) {
            chooser->showEntries(chooserEntries(store_.connection(), kind, text));
        });
        connect(chooser, &widgets::ChooserBox::doubleClicked, this, [this, chooser, kind] {
            // Emptying the box goes together with asking for entries without a search text;
            // leaving the old text would show a list that does not match it.
            chooser->clear();
            chooser->showEntries(chooserEntries(store_.connection(), kind, QString()));
        });
        connect(chooser, &widgets::ChooserBox::entryChosen, this, chosen);
        connect(chooser, &widgets::ChooserBox::buttonClicked, this, picker);
    };
    // The visible box keeps the entry and the hidden one gets the code taken from it, which is
    // what OrderSaveClick requires. partyChosen gets false here and true after the picker window,
    // so it can tell the two ways apart.
    wire(c_.partyChooser, kind_.partyChooser, [this](const QString& entry) {
        c_.partyCode->setText(entryCode(entry));
        partyChosen(false);
    }, &OrderEntryWindow::partyPicker);
    wire(c_.productChooser, ChooserKind::Product, [this](const QString& entry) {
        const QString code = entryCode(entry);
        c_.productCode->setText(code);
        // The code may have no product behind it; the file cost is then shown from a null value,
        // as LineAddClick does for a new line.
        const std::optional<ProductFacts> facts = store_.product(code);
        showFileCost(facts ? facts->fileCost : QVariant());
    }, &OrderEntryWindow::productPicker);
    // Enter in a box must not press a button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Qt gives push buttons inside a dialog autoDefault, so both properties are switched off.
        // This reaches the buttons that exist now; one created later needs the same treatment.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// The picker has three outcomes: an empty choice clears name and code together, a chosen record
// fills both, and closing it otherwise changes neither. Name and code must change as a pair,
// because the code is what counts when saving.
void OrderEntryWindow::partyPicker()
{
    const masterdata::PickerResult r =
        masterdata::openPicker(kind_.partyPicker, this, c_.partyCode->text(), kind_.orderKind);
    if (r.returnEmpty()) {
        c_.partyChooser->clear();
        c_.partyCode->clear();
    } else if (r.chosen()) {
        c_.partyChooser->setText(r.record.name);
        c_.partyCode->setText(r.record.code);
    }
    // This and partyChosen run after each of the three outcomes, even when the party stayed the
    // same.
    c_.partyCode->setText(c_.partyCode->text().trimmed());
    partyChosen(true);
}

// Works like partyPicker, with the file cost as a third value that has to follow the product. When
// the picker is closed without a choice, all three stay as they were.
void OrderEntryWindow::productPicker()
{
    const masterdata::PickerResult r = masterdata::openPicker(masterdata::PickerKind::Product, this,
                                                              c_.productCode->text(), kind_.orderKind);
    if (r.returnEmpty()) {
        c_.productChooser->clear();
        c_.productCode->clear();
        showFileCost({});
    } else if (r.chosen()) {
        c_.productChooser->setText(r.record.name);
        c_.productCode->setText(r.record.code);
        // The cost comes straight from the picked record's price, without the store lookup needed
        // when an entry is chosen in the drop-down.
        showFileCost(QVariant::fromValue(r.record.price));
    }
}

} // namespace kx::orders
