#include "masterdata/ProfileForm.h"

#include "data/ConnectionHolder.h"
#include "data/Visibility.h"
#include "masterdata/Pickers.h"
#include "widgets/PickerBox.h"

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
    connect(c_.grid, &QAbstractItemView::doubleClicked, this, &TProfileForm::OkClick);
    load();
    locate(session().*config_.fills.first().slot);
}

int TProfileForm::load(const QString& search)
{
    db::Connection& connection = db::mainConnection().get();
    QStringList where;
    db::Params params;
    if (!config_.chainColumn.isEmpty()) {
        const db::SqlCondition visible = db::sessionVisibility(connection.dialect(), config_.chainColumn);
        where << visible.sql;
        params << visible.params;
    }
    if (!search.isEmpty()) {
        where << connection.dialect().prefixCondition(config_.searchColumn);
        params << db::Dialect::likePrefix(search);
    }
    QString sql = config_.select;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + config_.orderBy;
    c_.grid->setResultSet(connection.query(sql, params));
    return c_.grid->rowCount();
}

bool TProfileForm::locate(const QString& code)
{
    if (code.isEmpty())
        return false;
    db::ResultSet rs = c_.grid->resultSet();
    if (!rs.locate(config_.fills.first().column, code))
        return false;
    c_.grid->setCurrentRow(rs.position());
    return true;
}

void TProfileForm::QueryClick()
{
    // A search without a match leaves nothing to return.
    if (load(c_.search->text()) == 0)
        (session().*config_.fills.first().slot).clear();
}

void TProfileForm::OkClick()
{
    const int row = c_.grid->currentRow();
    const db::ResultSet& rs = c_.grid->resultSet();
    for (const ProfileSlot& s : config_.fills)
        session().*s.slot = row >= 0 ? db::value::toText(rs.valueAt(row, s.column)) : QString();
    accept();
}

void TProfileForm::ReturnEmptyClick()
{
    session().returnEmpty = QStringLiteral("1");
    accept();
}

void TProfileForm::CancelClick()
{
    (session().*config_.fills.first().slot).clear();
    reject();
}

bool TProfileForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == c_.search && event->type() == QEvent::MouseButtonDblClick) {
        c_.search->clear();
        load();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The caller protocol, the same for every picker box.
bool pickInto(widgets::PickerBox& box, PickerKind kind)
{
    Session& s = session();
    QString Session::*code = &Session::staffCode;
    QString Session::*name = &Session::staffName;
    switch (kind) {
    case PickerKind::Staff: break;
    case PickerKind::Customer: code = &Session::customerCode; name = &Session::customerName; break;
    case PickerKind::Product: code = &Session::productCode; name = &Session::productName; break;
    case PickerKind::Supplier: code = &Session::supplierCode; name = &Session::supplierName; break;
    }
    s.*code = box.code();
    s.*name = box.text();
    if (!box.isReadOnly())
        openPicker(kind, box.window());
    bool changed = false;
    if (s.returnEmpty == QLatin1String("1")) {
        box.clear();
        changed = true;
    } else if (!(s.*code).isEmpty()) {
        box.setText(s.*name);
        box.setCode(s.*code);
        changed = true;
    }
    s.returnEmpty = QStringLiteral("0");
    return changed;
}

} // namespace kx::masterdata
