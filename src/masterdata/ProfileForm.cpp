/*
 * Runs the list, search and answer of a picker window from a configuration and a set of controls
 * supplied by the derived form. bind must come after the form's setupUi; it sets the columns,
 * connects the signals and loads the list. Each way of answering stores its outcome in answer_
 * before closing, and the opener reads it from there, not from the dialog's result.
 */
#include "masterdata/ProfileForm.h"

#include "data/ConnectionHolder.h"
#include "db/Visibility.h"
#include "data/Session.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace kx::masterdata {

TProfileForm::TProfileForm(ProfileConfig config, QWidget* parent) : QDialog(parent), config_(std::move(config)) {}

TProfileForm::~TProfileForm() = default;

void TProfileForm::bind(const ProfileControls& controls)
{
    c_ = controls;
    c_.grid->setColumns(config_.columns);
    c_.search->setToolTip(QStringLiteral("双击此区域可复位"));
    c_.search->installEventFilter(this);
    connect(c_.query, &QPushButton::clicked, this, &TProfileForm::QueryClick);
    connect(c_.ok, &QPushButton::clicked, this, &TProfileForm::OkClick);
    connect(c_.returnEmpty, &QPushButton::clicked, this, &TProfileForm::ReturnEmptyClick);
    connect(c_.cancel, &QPushButton::clicked, this, &TProfileForm::CancelClick);
    // The clicked index is dropped; OkClick works from the grid's current row.
    connect(c_.grid, &QAbstractItemView::doubleClicked, this, &TProfileForm::OkClick);
    load();
}

// Builds the statement from up to two conditions, visibility and search prefix. With neither, the
// WHERE text is empty and the list is unrestricted.
int TProfileForm::load(const QString& search)
{
    db::Connection& connection = db::mainConnection().get();
    QStringList where;
    db::Params params;
    if (!config_.chainColumn.isEmpty()) {
        const db::SqlCondition visible =
            db::visibilityCondition(connection.dialect(), session().identity().scope, config_.chainColumn);
        where << visible.sql;
        // Parameters are added in the order of their conditions. Searching "ab" among customers
        // binds the visibility values first, then the pattern made from "ab"; swapping one pair
        // alone would bind values to the wrong placeholders.
        params << visible.params;
    }
    if (!search.isEmpty()) {
        where << connection.dialect().prefixCondition(config_.searchColumn);
        params << db::Dialect::likePrefix(search);
    }
    db::ListStatement statement;
    statement.columns = config_.selectList;
    statement.from = config_.from;
    statement.where = where.join(QStringLiteral(" AND "));
    statement.params = params;
    statement.keyExpression = config_.keyExpression;
    statement.keyDescending = config_.newestFirst;
    c_.grid->setStatement(connection, statement);
    return c_.grid->rowCount();
}

bool TProfileForm::locate(const QString& code)
{
    // An empty code means the caller has no current value, so the cursor stays where it is.
    if (code.isEmpty())
        return false;
    return c_.grid->locate(config_.codeColumn, code);
}

void TProfileForm::QueryClick()
{
    load(c_.search->text());
}

void TProfileForm::OkClick()
{
    // A search without a match leaves nothing to return.
    const int row = c_.grid->currentRow();
    // Cleared first, so that without a current row the window closes with the answer "nothing".
    answer_ = {};
    if (row >= 0) {
        const auto text = [&](const QString& column) {
            // A column the configuration leaves empty gives an empty text instead of asking the
            // grid for a nameless column.
            return column.isEmpty() ? QString() : db::value::toText(c_.grid->value(row, column));
        };
        answer_.kind = PickerResult::Kind::Chosen;
        answer_.record = {text(config_.codeColumn), text(config_.nameColumn), text(config_.abbreviationColumn),
                          config_.priceColumn.isEmpty() ? Currency()
                                                        : db::value::toCurrency(c_.grid->value(row, config_.priceColumn))};
    }
    accept();
}

void TProfileForm::ReturnEmptyClick()
{
    answer_ = {PickerResult::Kind::ReturnEmpty, {}};
    accept();
}

void TProfileForm::CancelClick()
{
    answer_ = {};
    reject();
}

bool TProfileForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == c_.search && event->type() == QEvent::MouseButtonDblClick) {
        c_.search->clear();
        // Clearing the box reloads by itself only where a form has connected textChanged to
        // QueryClick, so the full list is loaded explicitly here.
        load();
        // The double-click is used up, so the search box does not also handle it as a text
        // selection.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kx::masterdata
