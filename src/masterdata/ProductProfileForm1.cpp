/*
 * Sets up the shared picker window for products and decides whether the price column is visible.
 * Loading, searching and answering stay in the base class.
 */
#include "masterdata/ProductProfileForm1.h"

#include "data/Session.h"

#include "ui_ProductProfileForm1.h"

using kx::masterdata::ProfileConfig;
using kx::masterdata::OrderKind;

namespace {

ProfileConfig productProfile()
{
    // The values are matched to ProfileConfig by position, so a member added or moved there shifts
    // everything here. The empty eighth value means the answer carries no abbreviation. The key
    // expression at the end is left out, so the list is keyed by plain ID.
    return {QStringLiteral("*"),
            QStringLiteral("ProductFile"),
            QString(), // products are seen by everyone
            QStringLiteral("proNameAbbreviation"),
            false,
            QStringLiteral("proID"),
            QStringLiteral("proName"),
            QString(),
            QStringLiteral("proCosts"),
            {{QStringLiteral("ID"), QStringLiteral("ID")},
             {QStringLiteral("proID"), QStringLiteral("产品代码")},
             {QStringLiteral("proBrand"), QStringLiteral("产品品牌")},
             {QStringLiteral("proName"), QStringLiteral("产品名称")},
             {QStringLiteral("proNameAbbreviation"), QStringLiteral("产品简称")},
             {QStringLiteral("proSize"), QStringLiteral("产品规格")},
             {QStringLiteral("proCosts"), QStringLiteral("单价"), QStringLiteral(",0.00;-,0.00")},
             {QStringLiteral("proRemarks"), QStringLiteral("备注")}}};
}

} // namespace

TProductProfileForm1::TProductProfileForm1(QWidget* parent, OrderKind orderKind)
    : TProfileForm(productProfile(), parent), ui(std::make_unique<Ui::TProductProfileForm1>())
{
    ui->setupUi(this);
    bind(kx::masterdata::profileControlsOf(*ui));
    // Has to follow bind, which gives the grid its columns. Only the display changes: priceColumn
    // stays configured, so OkClick still reads the cost for the answer.
    ui->cxGrid1->setColumnVisible(QStringLiteral("proCosts"), priceShown(kx::session().identity(), orderKind));
}

TProductProfileForm1::~TProductProfileForm1() = default;

// Nothing here tests for "admin"; that rule rests on hasRight.
bool TProductProfileForm1::priceShown(const kx::LoginIdentity& user, OrderKind orderKind)
{
    switch (orderKind) {
    case OrderKind::SalesOrder: return user.hasRight(QStringLiteral("C1I"));
    case OrderKind::PurchaseOrder: return user.hasRight(QStringLiteral("C2I"));
    case OrderKind::None: break;
    }
    return true;
}
