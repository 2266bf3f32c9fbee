/*
 * Sets up the shared picker form for suppliers: supplierProfile() gives the table, columns and
 * grid captions, and the constructor passes them to TProfileForm before building and binding the
 * widgets.
 */
#include "masterdata/SupplierProfileForm1.h"

#include "ui_SupplierProfileForm1.h"

using kx::masterdata::ProfileConfig;

namespace {

ProfileConfig supplierProfile()
{
    // The values are positional, so dropping or moving one shifts those after it. supCompany is
    // captioned 供方名称 here but 供方别名 in the record window's grid.
    return {QStringLiteral("*"),
            QStringLiteral("SupplierFile"),
            QString(), // suppliers are seen by everyone
            QStringLiteral("supNameAbbreviation"),
            false,
            QStringLiteral("supID"),
            QStringLiteral("supName"),
            QString(),
            QString(),
            {{QStringLiteral("ID"), QStringLiteral("ID")},
             {QStringLiteral("supID"), QStringLiteral("供方代码")},
             {QStringLiteral("supCompany"), QStringLiteral("供方名称")},
             {QStringLiteral("supName"), QStringLiteral("联系人")},
             {QStringLiteral("supNameAbbreviation"), QStringLiteral("联系人简称")},
             {QStringLiteral("supSex"), QStringLiteral("联系人性别")},
             {QStringLiteral("supRemarks"), QStringLiteral("备注")}}};
}

} // namespace

TSupplierProfileForm1::TSupplierProfileForm1(QWidget* parent)
    : TProfileForm(supplierProfile(), parent), ui(std::make_unique<Ui::TSupplierProfileForm1>())
{
    // Creates the widgets that profileControlsOf() picks up, so it precedes bind().
    ui->setupUi(this);
    bind(kx::masterdata::profileControlsOf(*ui));
}

TSupplierProfileForm1::~TSupplierProfileForm1() = default;
