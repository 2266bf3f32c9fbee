/*
 * Describes the staff list to the shared picker window, then builds the form and binds its
 * controls; the picking itself is left to the base class.
 */
#include "masterdata/StaffProfileForm1.h"

#include "ui_StaffProfileForm1.h"

using kx::masterdata::ProfileConfig;

namespace {

ProfileConfig staffProfile()
{
    // The values are matched by position, so they must follow the member order of ProfileConfig;
    // two swapped strings would still compile.
    return {QStringLiteral("*"),
            QStringLiteral("StaffFile"),
            QStringLiteral("AllLeaderVsSelfCode"),
            QStringLiteral("staNameAbbreviation"),
            false,
            QStringLiteral("staID"),
            QStringLiteral("staName"),
            QStringLiteral("staNameAbbreviation"),
            QString(),
            {{QStringLiteral("ID"), QStringLiteral("ID")},
             {QStringLiteral("staID"), QStringLiteral("员工代码")},
             {QStringLiteral("staName"), QStringLiteral("员工姓名")},
             {QStringLiteral("staNameAbbreviation"), QStringLiteral("员工简称")},
             {QStringLiteral("staSex"), QStringLiteral("员工性别")},
             {QStringLiteral("staRemarks"), QStringLiteral("备注")}}};
}

} // namespace

TStaffProfileForm1::TStaffProfileForm1(QWidget* parent)
    : TProfileForm(staffProfile(), parent), ui(std::make_unique<Ui::TStaffProfileForm1>())
{
    // The widgets must exist before profileControlsOf() reads them.
    ui->setupUi(this);
    bind(kx::masterdata::profileControlsOf(*ui));
}

TStaffProfileForm1::~TStaffProfileForm1() = default;
