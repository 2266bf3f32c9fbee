#include "masterdata/ProductProfileForm1.h"

#include "ui_ProductProfileForm1.h"

using kx::masterdata::ProfileConfig;
using kx::Session;

namespace {

ProfileConfig productProfile()
{
    return {QStringLiteral("SELECT * FROM ProductFile"),
            QString(), // products are seen by everyone
            QStringLiteral("proNameAbbreviation"),
            QStringLiteral("ID"),
            {{QStringLiteral("proID"), &Session::productCode},
             {QStringLiteral("proName"), &Session::productName},
             {QStringLiteral("proCosts"), &Session::productCosts}},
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

TProductProfileForm1::TProductProfileForm1(QWidget* parent)
    : TProfileForm(productProfile(), parent), ui(std::make_unique<Ui::TProductProfileForm1>())
{
    ui->setupUi(this);
    bind(kx::masterdata::profileControlsOf(*ui));
    ui->cxGrid1->setColumnVisible(QStringLiteral("proCosts"), priceShown(kx::session()));
}

TProductProfileForm1::~TProductProfileForm1() = default;

bool TProductProfileForm1::priceShown(const Session& session)
{
    if (session.orderKind == QLatin1String("SalesOrder"))
        return session.hasRight(QStringLiteral("C1I"));
    if (session.orderKind == QLatin1String("PurchaseOrder"))
        return session.hasRight(QStringLiteral("C2I"));
    return true;
}
