#include "orders/OrderEntryWindow.h"

#include "data/CommonRoutines.h"
#include "data/ConnectionHolder.h"
#include "data/IniFile.h"
#include "data/Session.h"
#include "db/BackgroundRead.h"
#include "orders/BoundBoxes.h"
#include "orders/SalesOrderStore.h"
#include "ui/Colours.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"
#include "widgets/ChooserBox.h"
#include "widgets/DateBox.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QSplitter>
#include <QTabWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kx::orders {

namespace gridcolumns {

widgets::GridColumn text(const char* field, const char* caption)
{
    widgets::GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    return c;
}

widgets::GridColumn money(const char* field, const char* caption)
{
    widgets::GridColumn c = text(field, caption);
    c.displayFormat = QStringLiteral(",0.00;-,0.00");
    return c;
}

widgets::GridColumn quantity(const char* field, const char* caption)
{
    return money(field, caption);
}

widgets::GridColumn date(const char* field, const char* caption)
{
    widgets::GridColumn c = text(field, caption);
    c.displayFormat = QStringLiteral("yyyy-mm-dd");
    return c;
}

widgets::GridColumn id()
{
    widgets::GridColumn c = text("ID", "ID");
    c.width = 56;
    return c;
}

} // namespace gridcolumns

QVariant rowValue(const db::ResultSet& rs, const QString& column)
{
    return rs.isEmpty() || !rs.hasColumn(column) ? QVariant() : rs.valueAt(0, column);
}

QString quantityText(const QVariant& stored)
{
    if (db::value::isNull(stored))
        return {};
    QString text = db::value::toCurrency(stored).toString(4);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

OrderEntryWindow::OrderEntryWindow(QWidget* parent, OrderStore& store, OrderEntryKind kind)
    : QDialog(parent), store_(store), kind_(std::move(kind))
{
    auto timer = [this](const char* name, int interval, bool single, void (OrderEntryWindow::*slot)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setSingleShot(single);
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    orderTimer_ = timer("orderTimer", 50, true, &OrderEntryWindow::showCurrentOrder);
    lineTimer_ = timer("lineTimer", 50, true, &OrderEntryWindow::showCurrentLine);
    clockTimer_ = timer("clockTimer", 1000, false, &OrderEntryWindow::showServerTime);
    refresh_ = new db::BackgroundRead(db::mainConnection().get(), this);
}

OrderEntryWindow::~OrderEntryWindow() = default;

OrderEntryControls OrderEntryWindow::findControls(const OrderControlNames& names) const
{
    auto find = [this](const QString& name) {
        QWidget* w = findChild<QWidget*>(name);
        if (!w)
            throw std::logic_error("the form has no control " + name.toStdString());
        return w;
    };
    auto get = [&find](auto*& slot, const QString& name) {
        slot = qobject_cast<std::remove_reference_t<decltype(*slot)>*>(find(name));
        if (!slot)
            throw std::logic_error("the control " + name.toStdString() + " is of another class");
    };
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
    c.fileCostLabel = findChild<QLabel*>(QStringLiteral("fileCostLabel"));
    c.paymentAmount = find(n(names.payment, "MoneyBox"));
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
    c.logisticsNumberRadio = find(QStringLiteral("logisticsNumberRadio"));
    get(c.listSearch, QLatin1String(names.listSearch));
    return c;
}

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
    boxes->add(QLatin1String(columnPrefix) + QStringLiteral("Date"), dateBox, FieldKind::Date);
    for (const auto& [column, box] : bound)
        boxes->add(QLatin1String(columnPrefix) + QLatin1String(column),
                   findChild<QWidget*>(QLatin1String(box.first)), box.second);
    return boxes;
}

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
    boxes->add(column("Remarks"), box("RemarksBox"));
    return boxes;
}

void OrderEntryWindow::setUpSelections(const QList<std::pair<QAbstractButton*, OrderSelection>>& choices)
{
    // One group across the rows: one of them is chosen.
    auto* group = new QButtonGroup(this);
    for (const auto& [radio, selection] : choices) {
        group->addButton(radio);
        connect(radio, &QAbstractButton::clicked, this, [this, selection] { selectList(selection); });
    }
}

void OrderEntryWindow::setUpLevels(const OrderControlNames& names, const LevelExtras& extras)
{
    auto w = [this](const QString& name) { return findChild<QWidget*>(name); };
    auto n = [](const char* part, const char* rest) { return QLatin1String(part) + QLatin1String(rest); };
    const std::pair<const OrderEntryControls::Bar*, const char*> bars[] = {
        {&c_.orderBar, "order"}, {&c_.lineBar, "line"}, {&c_.paymentBar, names.payment}};
    const Level levels[] = {Level::Order, Level::Line, Level::Receipt};
    const QWidget* grids[] = {c_.orderGrid, c_.lineGrid, c_.paymentGrid};
    for (int i = 0; i < 3; ++i) {
        const auto& [bar, prefix] = bars[i];
        LevelControls level{w(n(prefix, "Panel")), {bar->modify, bar->add, bar->remove},
                            bar->save, bar->cancel, w(n(prefix, "Bar")), const_cast<QWidget*>(grids[i]),
                            i == 0 ? nullptr : w(n(prefix, "sPage"))};
        if (i == 0)
            level.browseButtons << c_.exportButton;
        if (i == 1)
            level.browseButtons << extras.lineButtons;
        ui::setReadableWhenDisabled(level.panel);
        levels_.setLevel(levels[i], level);
    }
    levels_.setSurroundings(findChild<QTabWidget*>(QStringLiteral("detailTabs")),
                            {w(QStringLiteral("statusQueryPage")), w(QStringLiteral("otherQueryPage"))},
                            extras.printingArea, extras.otherListControls);
}

void OrderEntryWindow::setUp(const OrderControlNames& names, BoundBoxes* orderBoxes, BoundBoxes* lineBoxes,
                             BoundBoxes* paymentBoxes, const LevelExtras& extras)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    if (auto* main = findChild<QBoxLayout*>(QStringLiteral("mainLayout")))
        main->setStretch(1, 1); // the title band keeps its height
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
    for (QWidget* w : {static_cast<QWidget*>(c_.partyChooser->lineEdit()),
                       static_cast<QWidget*>(c_.productChooser->lineEdit()), static_cast<QWidget*>(c_.quantity),
                       c_.paymentAmount})
        ui::setBoxColour(w, ui::requiredColour());
    for (QWidget* hidden : {c_.partyCode, c_.productCode, c_.fileCost})
        hidden->hide();
    c_.orderId->setReadOnly(true);
    c_.progress->hide();
    c_.headerPanel->hide();
    // Double-clicking a status drop-down sets its usual value.
    for (QComboBox* combo : {c_.statusBox, c_.sendStatusBox}) {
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
    connect(c_.orderGrid, &widgets::DataGrid::currentRowChanged, orderTimer_, qOverload<>(&QTimer::start));
    connect(c_.lineGrid, &widgets::DataGrid::currentRowChanged, lineTimer_, qOverload<>(&QTimer::start));
    connect(c_.paymentGrid, &widgets::DataGrid::currentRowChanged, this, &OrderEntryWindow::showCurrentPayment);

    using Handler = void (OrderEntryWindow::*)();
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
    connect(c_.listSearch, &QComboBox::textActivated, this,
            [this](const QString& text) { selectList({Kind::Carrier, text}); });
    connect(c_.listSearch->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { selectList({Kind::Carrier, text}); });
    for (QObject* box : {static_cast<QObject*>(c_.searchBox), static_cast<QObject*>(c_.listSearch->lineEdit())})
        box->installEventFilter(this);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    c_.fromDate->setText(today);
    c_.toDate->setText(today);
}

void OrderEntryWindow::connectChoosers()
{
    // Typing lists the matching entries; a double-click empties the box and
    // lists the newest ones; choosing an entry sets the hidden code.
    auto wire = [this](widgets::ChooserBox* chooser, ChooserKind kind, auto chosen, void (OrderEntryWindow::*picker)()) {
        connect(chooser, &widgets::ChooserBox::textTyped, this, [this, chooser, kind](const QString& text) {
            chooser->showEntries(chooserEntries(store_.connection(), kind, text));
        });
        connect(chooser, &widgets::ChooserBox::doubleClicked, this, [this, chooser, kind] {
            chooser->clear();
            chooser->showEntries(chooserEntries(store_.connection(), kind, QString()));
        });
        connect(chooser, &widgets::ChooserBox::entryChosen, this, chosen);
        connect(chooser, &widgets::ChooserBox::buttonClicked, this, picker);
    };
    wire(c_.partyChooser, kind_.partyChooser, [this](const QString& entry) {
        c_.partyCode->setText(entryCode(entry));
        partyChosen(false);
    }, &OrderEntryWindow::partyPicker);
    wire(c_.productChooser, ChooserKind::Product, [this](const QString& entry) {
        const QString code = entryCode(entry);
        c_.productCode->setText(code);
        const std::optional<ProductFacts> facts = store_.product(code);
        showFileCost(facts ? facts->fileCost : QVariant());
    }, &OrderEntryWindow::productPicker);
    // Enter in a box must not press a button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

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
    c_.partyCode->setText(c_.partyCode->text().trimmed());
    partyChosen(true);
}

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
        showFileCost(QVariant::fromValue(r.record.price));
    }
}

void OrderEntryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    applyRights();
    fillDropDowns();
    clockTimer_->start();
    showServerTime();
}

void OrderEntryWindow::showServerTime()
{
    c_.clock->setText(QStringLiteral("主机时间: ") + GetServerDateTime());
}

void OrderEntryWindow::refill(QComboBox* box, const QStringList& values)
{
    // The box keeps its text; an empty value is an entry of its own.
    const QString text = box->currentText();
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(values);
    box->setCurrentText(text);
}

void OrderEntryWindow::showForRight(const char* right, std::initializer_list<QWidget*> widgets)
{
    const bool visible = session().hasRight(QString::fromLatin1(right));
    for (QWidget* w : widgets)
        w->setVisible(visible);
}

void OrderEntryWindow::fillDropDowns()
{
    refill(c_.carrierBox, store_.carriers());
    refill(c_.paymentModeBox, store_.waysOfPayment());
}

// ---------------------------------------------------------------- showing

void OrderEntryWindow::selectList(const OrderSelection& selection)
{
    selection_ = selection;
    reloadOrders();
}

void OrderEntryWindow::searchClick()
{
    const QString text = c_.searchBox->text();
    if (text.isEmpty()) {
        selectList({});
        return;
    }
    const auto kind = c_.logisticsNumberRadio->property("checked").toBool() ? OrderSelection::Kind::LogisticsNumber
                                                                           : OrderSelection::Kind::ShortName;
    selectList({kind, text});
}

void OrderEntryWindow::reloadOrders(std::optional<qint64> id)
{
    try {
        c_.orderGrid->setStatement(store_.connection(), listStatement(selection_), id);
    } catch (const db::DbError&) {
        // A date or search text the database cannot read gives an empty
        // list, without a message.
        using Kind = OrderSelection::Kind;
        const bool quiet = selection_.kind == Kind::DateRange || selection_.kind == Kind::ShortName ||
                           selection_.kind == Kind::LogisticsNumber;
        if (!quiet)
            throw;
        c_.orderGrid->setStatement(store_.connection(), listStatement({OrderSelection::Kind::Nothing}));
    }
    // An empty list signals no row change: the panels are emptied here.
    if (c_.orderGrid->rowCount() == 0)
        showCurrentOrder();
}

std::optional<qint64> OrderEntryWindow::currentOrderId() const
{
    return c_.orderGrid->currentKey();
}

QString OrderEntryWindow::currentOrderCode() const
{
    return c_.orderCode->text();
}

namespace {

std::optional<qint64> currentId(const widgets::DataGrid& grid)
{
    const int row = grid.currentRow();
    if (row < 0)
        return std::nullopt;
    return db::value::toInt64(grid.value(row, QStringLiteral("ID")));
}

} // namespace

std::optional<qint64> OrderEntryWindow::currentLineId() const
{
    return currentId(*c_.lineGrid);
}

std::optional<qint64> OrderEntryWindow::currentPaymentId() const
{
    return currentId(*c_.paymentGrid);
}

void OrderEntryWindow::showCurrentOrder()
{
    orderTimer_->stop();
    const std::optional<qint64> id = currentOrderId();
    // One read gives the order's columns and those of its customer or
    // supplier.
    try {
        orderRow_ = id ? orderListRow(*id) : db::ResultSet();
    } catch (const db::DbError&) {
        orderRow_ = db::ResultSet();
    }
    c_.orderCode->setText(db::value::toText(rowValue(orderRow_, kind_.codeColumn)));
    c_.partyCode->setText(db::value::toText(rowValue(orderRow_, kind_.partyColumn)));
    c_.partyChooser->setText(db::value::toText(rowValue(orderRow_, kind_.partyNameColumn)));
    c_.orderId->setText(id && !orderRow_.isEmpty() ? QString::number(*id) : QString());
    orderBoxes_->show([this](const QString& column) { return rowValue(orderRow_, column); });
    orderShown(orderRow_);
    if (orderRow_.isEmpty()) {
        clearDetails();
        return;
    }
    reloadLines();
    reloadPayments();
}

void OrderEntryWindow::clearDetails()
{
    c_.lineGrid->setResultSet({});
    c_.paymentGrid->setResultSet({});
    lineRow_ = db::ResultSet();
    for (QLineEdit* box : {c_.productCode, c_.quantity, c_.fileCost})
        box->clear();
    c_.productChooser->clear();
    if (c_.fileCostLabel)
        c_.fileCostLabel->clear();
    clearLineExtras();
    lineBoxes_->clear();
    paymentBoxes_->clear();
}

void OrderEntryWindow::reloadLines(std::optional<qint64> id)
{
    db::ResultSet lines;
    try {
        lines = lineView(currentOrderCode());
    } catch (const db::DbError&) {
        // A failing read leaves the grid empty.
    }
    c_.lineGrid->setResultSet(lines);
    if (id)
        c_.lineGrid->locate(QStringLiteral("ID"), *id);
    if (c_.lineGrid->rowCount() == 0)
        showCurrentLine();
}

void OrderEntryWindow::reloadPayments(std::optional<qint64> id)
{
    db::ResultSet payments;
    try {
        payments = store_.payments(currentOrderCode());
    } catch (const db::DbError&) {
    }
    c_.paymentGrid->setResultSet(payments);
    if (id)
        c_.paymentGrid->locate(QStringLiteral("ID"), *id);
    showCurrentPayment();
}

void OrderEntryWindow::showCurrentLine()
{
    lineTimer_->stop();
    const std::optional<qint64> id = currentLineId();
    lineRow_ = db::ResultSet();
    std::optional<ProductFacts> facts;
    try {
        if (id)
            lineRow_ = store_.lineRow(*id);
        if (!lineRow_.isEmpty())
            facts = store_.product(db::value::toText(rowValue(lineRow_, kind_.lineProductColumn)));
    } catch (const db::DbError&) {
        // Showing a line is best effort; the grid still lists it.
    }
    c_.productCode->setText(db::value::toText(rowValue(lineRow_, kind_.lineProductColumn)));
    c_.quantity->setText(quantityText(rowValue(lineRow_, kind_.quantityColumn)));
    c_.productChooser->setText(facts ? facts->name : QString());
    showFileCost(facts ? facts->fileCost : QVariant());
    lineShown(lineRow_);
    lineBoxes_->show([this](const QString& column) { return rowValue(lineRow_, column); });
}

void OrderEntryWindow::showCurrentPayment()
{
    const int row = c_.paymentGrid->currentRow();
    paymentBoxes_->show([this, row](const QString& column) {
        return row < 0 ? QVariant() : c_.paymentGrid->value(row, column);
    });
}

void OrderEntryWindow::showFileCost(const QVariant& cost)
{
    c_.fileCost->setText(db::value::isNull(cost) ? QString() : db::value::toCurrency(cost).toString(4));
    if (c_.fileCostLabel)
        c_.fileCostLabel->setText(db::value::isNull(cost) ? QString()
                                                          : db::value::toCurrency(cost).toDisplayString());
}

// ------------------------------------------------------------ edit modes

bool OrderEntryWindow::orderPlainChanged() const
{
    return c_.orderCode->text() != db::value::toText(rowValue(orderRow_, kind_.codeColumn)) ||
           c_.partyCode->text() != db::value::toText(rowValue(orderRow_, kind_.partyColumn));
}

bool OrderEntryWindow::linePlainChanged() const
{
    return c_.productCode->text() != db::value::toText(rowValue(lineRow_, kind_.lineProductColumn)) ||
           c_.quantity->text() != quantityText(rowValue(lineRow_, kind_.quantityColumn)) || lineExtrasChanged();
}

void OrderEntryWindow::leaveOrderLevel()
{
    levels_.leave();
    c_.orderCode->setEnabled(true);
    c_.partyChooser->setEnabled(true);
}

void OrderEntryWindow::leaveLevel()
{
    if (levels_.isEditing(Level::Order))
        leaveOrderLevel();
    else
        levels_.leave();
}

bool OrderEntryWindow::askDiscard(bool changed)
{
    return !changed || confirm(QStringLiteral("放弃保存数据吗?"));
}

void OrderEntryWindow::setTotalsStale(bool stale)
{
    c_.refreshButton->setText(stale ? kind_.refreshCaption : QStringLiteral("刷新完毕"));
    QPalette palette = c_.refreshButton->palette();
    palette.setColor(QPalette::ButtonText,
                     stale ? QApplication::palette(c_.refreshButton).color(QPalette::ButtonText) : Qt::red);
    c_.refreshButton->setPalette(palette);
}

void OrderEntryWindow::info(const QString& text) const
{
    ui::dialogs().information(QStringLiteral("提示框"), text);
}

bool OrderEntryWindow::confirm(const QString& text) const
{
    return ui::dialogs().okCancel(QStringLiteral("确认框"), text);
}

void OrderEntryWindow::reject()
{
    if (levels_.editing()) {
        const bool changed = levels_.isEditing(Level::Order)
                                 ? levels_.inserting(Level::Order) || orderBoxes_->edited() || orderPlainChanged()
                             : levels_.isEditing(Level::Line)
                                 ? levels_.inserting(Level::Line) || lineBoxes_->edited() || linePlainChanged()
                                 : levels_.inserting(Level::Receipt) || paymentBoxes_->edited();
        if (!askDiscard(changed))
            return;
        leaveLevel();
    }
    if (refreshRunning())
        refresh_->wait();
    QDialog::reject();
}

bool OrderEntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto isPartOf = [watched](QComboBox* combo) {
            return watched == combo || (combo->lineEdit() && watched == combo->lineEdit());
        };
        if (isPartOf(c_.statusBox) && c_.statusBox->isEnabled())
            c_.statusBox->setCurrentText(endedState());
        else if (isPartOf(c_.sendStatusBox) && c_.sendStatusBox->isEnabled())
            c_.sendStatusBox->setCurrentText(sentState());
        // The search box and the drop-down search reset the list.
        else if (watched == c_.searchBox) {
            c_.searchBox->clear();
            selectList({});
        } else if (isPartOf(c_.listSearch)) {
            c_.listSearch->setCurrentText(QString());
            selectList({});
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------ the report header

QString OrderEntryWindow::headerTextSetting() const
{
    return IniReadString(session().settingsPath, QStringLiteral("TaiTou"), kind_.headerKey);
}

void OrderEntryWindow::headerToggled(bool checked)
{
    c_.headerPanel->setVisible(checked);
    if (checked)
        c_.headerText->setText(headerTextSetting());
}

void OrderEntryWindow::HeaderSaveClick()
{
    // A failed write is not reported: the box shows what the file holds.
    IniWriteString(session().settingsPath, QStringLiteral("TaiTou"), kind_.headerKey, c_.headerText->text());
    c_.headerText->setText(headerTextSetting());
    info(QStringLiteral("已成功保存到配置文件!"));
    c_.headerCheck->setChecked(false);
}

void OrderEntryWindow::HeaderCancelClick()
{
    c_.headerCheck->setChecked(false);
}

ReportTotals OrderEntryWindow::reportTotals(const QString& costFooterText) const
{
    QList<Currency> amounts;
    QStringList ways;
    const QString money = QLatin1String(store_.tables().money);
    const QString way = QLatin1String(store_.tables().wayOfPayment);
    for (int r = 0; r < c_.paymentGrid->rowCount(); ++r) {
        amounts << db::value::toCurrency(c_.paymentGrid->value(r, money));
        ways << db::value::toText(c_.paymentGrid->value(r, way));
    }
    return computeReportTotals(c_.lineGrid->footerText(QStringLiteral("jine")), costFooterText, amounts, ways);
}

void OrderEntryWindow::printReport(const std::function<void(QPagedPaintDevice&)>& paint,
                                   const std::function<void()>& printed)
{
    if (c_.orderCode->text().isEmpty()) {
        info(kind_.reportMissing);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(kind_.reportTitle);
    preview.resize(std::max(width() * 9 / 10, 900), std::max(height() * 9 / 10, 700));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&paint](QPrinter* target) { paint(*target); });
    // The preview closes accepted once it printed: one print run counted.
    if (ui::openModal(preview) != QDialog::Accepted)
        return;
    const std::optional<qint64> id = currentOrderId();
    printed();
    reloadOrders(id);
}

} // namespace kx::orders
