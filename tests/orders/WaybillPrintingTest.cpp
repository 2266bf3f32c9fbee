// The sales order window's waybills on both kinds: which template a carrier
// uses, preview over the scanned form and print without it (read back from
// PDF), the print counter, batch printing and designing a new template.

#include "SalesOrderFixture.h"

#include "orders/WaybillDesignerForm1.h"
#include "orders/WaybillTemplate.h"

#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>

namespace kx::test {
namespace {

using orders::WaybillTemplate;

class WaybillPrintingTest : public SalesOrderTest {
protected:
    void SetUp() override
    {
        SalesOrderTest::SetUp();
        session().ReportDir = dir_.file(QStringLiteral("ReportFr3"));
        addCustomer(QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("浙江"),
                    QStringLiteral("杭州"));
        addCustomer(QStringLiteral("C2"), QStringLiteral("李四"), QStringLiteral("ls"));
        for (const auto& [code, customer, carrier] :
             {std::tuple{"A1", "C1", " 顺丰"}, std::tuple{"A2", "C2", "顺丰 "}, std::tuple{"A3", "C1", "韵达"}}) {
            addOrder(QLatin1String(code), QLatin1String(customer));
            conn().execute(QStringLiteral("UPDATE SalesOrder SET salLogisticsCarrier = ? WHERE salID = ?"),
                           {QString::fromUtf8(carrier), QLatin1String(code)});
        }
    }
    // The 顺丰 template: a red background and the recipient's name.
    void writeTemplate(QPointF offset = {})
    {
        QImage form(200, 100, QImage::Format_RGB32);
        form.fill(Qt::red);
        const QString png = dir_.file(QStringLiteral("form.png"));
        ASSERT_TRUE(form.save(png));
        WaybillTemplate waybill = orders::blankWaybill();
        waybill.pictures << orders::loadWaybillPicture(png, QRectF(0, 0, waybill.widthMm, waybill.heightMm));
        orders::WaybillText name;
        name.name = QStringLiteral("Memo1");
        name.rectMm = QRectF(20, 20, 80, 10);
        name.text = QStringLiteral("To:[S01][S10][XYZ]");
        waybill.texts << name;
        waybill.printOffsetMm = offset;
        orders::writeWaybillTemplate(orders::waybillTemplatePath(session().ReportDir, QStringLiteral("顺丰")), waybill);
    }
    // Answers the print or preview dialog by printing into a PDF file.
    ui::ModalHandler printInto(const QString& pdf, bool accept)
    {
        return [pdf, accept](QWidget& window) {
            if (auto* preview = dynamic_cast<QPrintPreviewDialog*>(&window)) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                emit preview->paintRequested(&printer);
            } else if (auto* dialog = dynamic_cast<QPrintDialog*>(&window)) {
                dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                dialog->printer()->setOutputFileName(pdf);
            }
            return static_cast<int>(accept ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QString pdfText(const QString& pdf) { return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}); }
    // pdfimages -list prints two header lines, then one line per image.
    static int pdfImages(const QString& pdf)
    {
        return static_cast<int>(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;
    }
    static int pdfPages(const QString& pdf)
    {
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        for (const QString& line : info.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("Pages:")))
                return line.mid(6).trimmed().toInt();
        }
        return -1;
    }
    qint64 prints(const char* code) { return db::value::toInt64(orderValue(QLatin1String(code), QStringLiteral("salPrint"))); }
};

// A carrier with blanks around it names the same file; a missing file is
// reported with its full path, ".fr3" alone for an empty carrier.
TEST_P(WaybillPrintingTest, MissingTemplatesAreNamedWithTheirPath)
{
    conn().execute(QStringLiteral("UPDATE SalesOrder SET salLogisticsCarrier = NULL WHERE salID = 'A3'"));
    open();
    const QString dir = session().ReportDir;
    struct Case {
        const char* order;
        const char* button;
        QString message;
    };
    const Case cases[] = {
        {"A1", "printWaybillButton", QStringLiteral("没找到\"") + dir + QStringLiteral("/顺丰.fr3\"文件,请先设计")},
        {"A2", "previewWaybillButton", QStringLiteral("没找到\"") + dir + QStringLiteral("/顺丰.fr3\"文件,请先设计!")},
        {"A3", "printWaybillButton", QStringLiteral("没找到\"") + dir + QStringLiteral("/.fr3\"文件,请先设计")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        selectOrder(QLatin1String(c.order));
        dialogs_->clear();
        click(c.button);
        EXPECT_EQ(dialogs_->texts(), QStringList{c.message});
    }
}

// The preview draws the scanned form and the texts; printing draws the
// texts only. S10 prints empty and an unknown name keeps its text. A
// finished print run counts; a cancelled one does not.
TEST_P(WaybillPrintingTest, PreviewShowsTheFormPrintingOnlyTheTexts)
{
    writeTemplate();
    open();
    selectOrder(QStringLiteral("A1"));
    const QString preview = dir_.file(QStringLiteral("preview.pdf"));
    const QString printed = dir_.file(QStringLiteral("printed.pdf"));
    {
        ui::ScopedModalHandler handler(printInto(preview, false));
        click("previewWaybillButton");
    }
    EXPECT_EQ(prints("A1"), 0);
    {
        ui::ScopedModalHandler handler(printInto(printed, false));
        click("printWaybillButton");
    }
    EXPECT_EQ(prints("A1"), 0);
    EXPECT_FALSE(QFile::exists(printed));
    {
        ui::ScopedModalHandler handler(printInto(printed, true));
        click("printWaybillButton");
    }
    EXPECT_EQ(prints("A1"), 1);
    EXPECT_FALSE(db::value::isNull(orderValue(QStringLiteral("A1"), QStringLiteral("salPrintDate"))));
    EXPECT_EQ(db::value::toInt64(grid("orderGrid").value(grid("orderGrid").currentRow(), QStringLiteral("salPrint"))), 1);
    EXPECT_EQ(text("orderCodeBox"), QStringLiteral("A1"));
    for (const QString& pdf : {preview, printed})
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("To:张三[XYZ]"))) << pdfText(pdf).toStdString();
    EXPECT_EQ(pdfImages(preview), 1);
    EXPECT_EQ(pdfImages(printed), 0);
}

// Three selected orders, one without a template: one job of two pages,
// the third named at the end; the two printed orders are counted.
TEST_P(WaybillPrintingTest, BatchPrintsEachOrderOnItsOwnPage)
{
    writeTemplate();
    open();
    grid("orderGrid").selectAll();
    const QString pdf = dir_.file(QStringLiteral("batch.pdf"));
    dialogs_->clear();
    {
        ui::ScopedModalHandler handler(printInto(pdf, true));
        click("batchPrintButton");
    }
    EXPECT_EQ(pdfPages(pdf), 2);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("张三")) && text.contains(QStringLiteral("李四"))) << text.toStdString();
    ASSERT_EQ(dialogs_->texts().size(), 1);
    EXPECT_TRUE(dialogs_->texts().first().contains(QStringLiteral("A3"))) << dialogs_->texts().first().toStdString();
    EXPECT_FALSE(dialogs_->texts().first().contains(QStringLiteral("A1")));
    EXPECT_EQ(prints("A1"), 1);
    EXPECT_EQ(prints("A2"), 1);
    EXPECT_EQ(prints("A3"), 0);
}

// "设计快递" without a template: the blank template comes out of the
// database, the chosen picture becomes the background (a copy goes to
// tmp), and the designer opens on it.
TEST_P(WaybillPrintingTest, DesigningANewTemplateStartsFromTheBlankOne)
{
    QImage form(100, 50, QImage::Format_RGB32);
    form.fill(Qt::blue);
    const QString png = dir_.file(QStringLiteral("中通.png"));
    ASSERT_TRUE(form.save(png));
    open();
    selectOrder(QStringLiteral("A3"));
    dialogs_->answerFile(png);
    WaybillTemplate opened;
    QString openedPath;
    {
        ui::ScopedModalHandler handler([&](QWidget& window) {
            auto& designer = dynamic_cast<orders::TWaybillDesignerForm1&>(window);
            opened = designer.waybill();
            openedPath = designer.path();
            return static_cast<int>(QDialog::Rejected);
        });
        click("designWaybillButton");
    }
    EXPECT_EQ(dialogs_->texts().first(), QStringLiteral("设计新的打印模板,请寻找该模板的背景图片,要求比例1:1!"));
    EXPECT_EQ(openedPath, session().ReportDir + QStringLiteral("/空.fr3"));
    ASSERT_NE(opened.background(), nullptr);
    EXPECT_FALSE(opened.background()->isEmpty());
    EXPECT_TRUE(QFile::exists(session().TmpDir + QStringLiteral("/中通.png")));
    // Without the blank template in the database the design stops.
    conn().execute(QStringLiteral("DELETE FROM crm_blob"));
    QFile::remove(session().ReportDir + QStringLiteral("/空.fr3"));
    dialogs_->clear();
    click("designWaybillButton");
    EXPECT_EQ(dialogs_->texts().last(), QStringLiteral("数据库中(crm_blob)的模板被意外删除,设计模板被终止!"));
}

KX_INSTANTIATE_BOTH_KINDS(WaybillPrintingTest);

} // namespace
} // namespace kx::test
