// Waybill templates: the file read back exactly, broken files refused with
// the file named, the carrier's file name, the variables, and what the
// preview and the print put on paper (PDFs read back with poppler-utils).

#include "orders/WaybillTemplate.h"

#include "data/DatabaseSetup.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kx::orders {
// A failed comparison shows the templates as their files.
void PrintTo(const WaybillTemplate& w, std::ostream* os)
{
    *os << '\n' << serializeWaybillTemplate(w).toStdString();
}
} // namespace kx::orders

using namespace kx::orders;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

constexpr double PtPerMm = 72 / 25.4;

QByteArray pngBytes(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

WaybillText text(const QString& name, QRectF rectMm, const QString& content,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    WaybillText t;
    t.name = name;
    t.rectMm = rectMm;
    t.fontFamily = QStringLiteral("Noto Sans CJK SC");
    t.text = content;
    t.alignment = alignment;
    return t;
}

WaybillPicture background(double widthMm, double heightMm)
{
    WaybillPicture p;
    p.rectMm = QRectF(0, 0, widthMm, heightMm);
    p.data = pngBytes(230, 127, QColor(255, 230, 200));
    p.format = QStringLiteral("png");
    return p;
}

// ---------------------------------------------------------------- file

WaybillTemplate richTemplate()
{
    WaybillTemplate w;
    w.widthMm = 229.5;
    w.heightMm = 127.1;
    w.printOffsetMm = QPointF(2.25, -1.0 / 3);
    w.pictures << background(w.widthMm, w.heightMm);
    WaybillPicture odd;
    odd.name = QStringLiteral("Stamp");
    odd.rectMm = QRectF(0.1 + 0.2, 1e-7, 12.345678901234567, 0);
    odd.data = QByteArray("\x00\x01\xff<&>\"", 7);
    odd.format = QStringLiteral("jpg");
    w.pictures << odd;
    w.texts << text(QStringLiteral("Memo1"), QRectF(10, 12.5, 80, 8), u("收件人: [S01] [S02]"));
    WaybillText quoted = text(QStringLiteral("Memo2"), QRectF(-1.5, 0, 40.25, 20),
                              u("\"引号\" 'single' <tag> & &amp; ]]> a\nsecond line\r\n\n  indented\t  "),
                              Qt::AlignRight | Qt::AlignBottom);
    quoted.fontFamily = QStringLiteral("DejaVu Sans");
    quoted.sizePt = 10.5;
    quoted.bold = true;
    w.texts << quoted;
    WaybillText centred = text(QStringLiteral("备注"), QRectF(100, 100, 50, 10), QStringLiteral("  "),
                               Qt::AlignHCenter | Qt::AlignVCenter);
    centred.fontFamily.clear();
    centred.sizePt = 7.25;
    centred.italic = true;
    w.texts << centred;
    w.texts << text(QStringLiteral("Empty"), QRectF(1, 2, 3, 4), QString(), Qt::AlignHCenter | Qt::AlignTop);
    return w;
}

TEST(WaybillFileTest, RoundTripIsExactWhateverTheLocale)
{
    const WaybillTemplate w = richTemplate();
    // A locale writing "12,5" must not leak into the file.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray xml = serializeWaybillTemplate(w);
    QLocale::setDefault(previous);

    EXPECT_TRUE(xml.contains("yMm=\"12.5\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("sizePt=\"10.5\""));
    EXPECT_EQ(parseWaybillTemplate(xml, QStringLiteral("mem.fr3")), w);
    // Written again, the same bytes: a saved template does not drift.
    EXPECT_EQ(serializeWaybillTemplate(parseWaybillTemplate(xml, QStringLiteral("mem.fr3"))), xml);

    kx::test::TempDir dir;
    const QString path = dir.file(u("ReportFr3/顺丰.fr3")); // the folder is made when missing
    writeWaybillTemplate(path, w);
    EXPECT_EQ(readWaybillTemplate(path), w);
    // Saving over an existing template replaces it.
    writeWaybillTemplate(path, blankWaybill());
    EXPECT_EQ(readWaybillTemplate(path), blankWaybill());
}

TEST(WaybillFileTest, BlankTemplateIsTheDatabasesBlankFile)
{
    const WaybillTemplate blank = blankWaybill();
    EXPECT_EQ(blank.widthMm, 230);
    EXPECT_EQ(blank.heightMm, 127);
    EXPECT_TRUE(blank.pictures.isEmpty());
    EXPECT_TRUE(blank.texts.isEmpty());
    EXPECT_EQ(blank.background(), nullptr);
    const QByteArray stored = kx::db::blankWaybillTemplate();
    EXPECT_EQ(parseWaybillTemplate(stored, u("空.fr3")), blank);
    EXPECT_EQ(serializeWaybillTemplate(blank), stored);
}

TEST(WaybillFileTest, BackgroundIsPicture1InAnyCase)
{
    WaybillTemplate w;
    WaybillPicture other;
    other.name = QStringLiteral("picture2");
    w.pictures << other;
    EXPECT_EQ(w.background(), nullptr);
    WaybillPicture scan;
    scan.name = QStringLiteral("PICTURE1");
    w.pictures << scan;
    ASSERT_NE(w.background(), nullptr);
    EXPECT_EQ(w.background()->name, QStringLiteral("PICTURE1"));
    const WaybillTemplate& constant = w;
    EXPECT_EQ(constant.background(), &w.pictures[1]);
}

struct BrokenCase {
    const char* name;
    QByteArray bytes;
    const char* inMessage; // besides the file name
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class WaybillBrokenFileTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(WaybillBrokenFileTest, RaisesNamingTheFile)
{
    const BrokenCase& c = GetParam();
    kx::test::TempDir dir;
    const QString path = dir.file(u("中通.fr3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    try {
        readWaybillTemplate(path);
        ADD_FAILURE() << "no error";
    } catch (const WaybillTemplateError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u(c.inMessage))) << e.message().toStdString();
        EXPECT_EQ(QString::fromStdString(e.what()), e.message());
    }
}

QByteArray withPage(const char* page)
{
    return QByteArray("<?xml version=\"1.0\"?><WaybillTemplate version=\"1\">") + page + "</WaybillTemplate>";
}

const QByteArray Rich = serializeWaybillTemplate(richTemplate());

const BrokenCase BrokenCases[] = {
    {"Empty", QByteArray(), "已损坏"},
    {"CutOffInTheMiddle", Rich.left(Rich.size() / 2), "已损坏"},
    {"CutOffBeforeTheLastEndTag", Rich.left(Rich.lastIndexOf("</")), "已损坏"},
    {"NotXml", pngBytes(4, 4, Qt::red), "已损坏"},
    {"ForeignRoot", "<?xml version=\"1.0\"?><TfrxReport Version=\"6\"><Page/></TfrxReport>", "TfrxReport"},
    {"NewerVersion", "<WaybillTemplate version=\"2\"><Hologram/></WaybillTemplate>", "版本 2"},
    {"NoVersion", "<WaybillTemplate><Page widthMm=\"230\" heightMm=\"127\"/></WaybillTemplate>", "version"},
    {"NoPage", withPage(""), "Page"},
    {"DecimalComma", withPage("<Page widthMm=\"230,5\" heightMm=\"127\"/>"), "230,5"},
    {"NotANumber", withPage("<Page widthMm=\"nan\" heightMm=\"127\"/>"), "nan"},
    {"ZeroPage", withPage("<Page widthMm=\"0\" heightMm=\"127\"/>"), "页面"},
    {"BadBase64", withPage("<Page widthMm=\"230\" heightMm=\"127\"/>"
                           "<Picture name=\"picture1\" xMm=\"0\" yMm=\"0\" widthMm=\"1\" heightMm=\"1\">@@@</Picture>"),
     "picture1"},
    {"UnknownAlignment", withPage("<Page widthMm=\"230\" heightMm=\"127\"/>"
                                  "<Text name=\"M\" xMm=\"0\" yMm=\"0\" widthMm=\"1\" heightMm=\"1\" sizePt=\"9\" "
                                  "align=\"justify\">x</Text>"),
     "justify"},
    {"ElementInsideAText", withPage("<Page widthMm=\"230\" heightMm=\"127\"/>"
                                    "<Text name=\"M\" xMm=\"0\" yMm=\"0\" widthMm=\"1\" heightMm=\"1\" sizePt=\"9\">"
                                    "a<b/>c</Text>"),
     "已损坏"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WaybillBrokenFileTest, ::testing::ValuesIn(BrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaybillFileTest, MissingFileAndUnwritablePathRaiseNamingTheFile)
{
    kx::test::TempDir dir;
    const QString missing = dir.file(QStringLiteral("none.fr3"));
    try {
        readWaybillTemplate(missing);
        ADD_FAILURE() << "no error";
    } catch (const WaybillTemplateError& e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    }
    // A folder in the way of the file.
    const QString blocked = dir.file(QStringLiteral("blocked.fr3"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    try {
        writeWaybillTemplate(blocked, blankWaybill());
        ADD_FAILURE() << "no error";
    } catch (const WaybillTemplateError& e) {
        EXPECT_TRUE(e.message().contains(blocked)) << e.message().toStdString();
    }
}

TEST(WaybillFileTest, CarrierPathIgnoresSurroundingBlanks)
{
    const QString dir = QStringLiteral("/prog/ReportFr3");
    EXPECT_EQ(waybillTemplatePath(dir, u(" 顺丰")), u("/prog/ReportFr3/顺丰.fr3"));
    EXPECT_EQ(waybillTemplatePath(dir, u("顺丰 ")), u("/prog/ReportFr3/顺丰.fr3"));
    EXPECT_EQ(waybillTemplatePath(dir, u("\t中 通\n")), u("/prog/ReportFr3/中 通.fr3"));
    EXPECT_EQ(waybillTemplatePath(dir, QString()), QStringLiteral("/prog/ReportFr3/.fr3"));
    EXPECT_EQ(waybillTemplatePath(dir, QStringLiteral("   ")), QStringLiteral("/prog/ReportFr3/.fr3"));
}

TEST(WaybillFileTest, PictureFormatComesFromTheContent)
{
    kx::test::TempDir dir;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Named .jpg, but a PNG inside; and a real JPEG.
    const QString misnamed = dir.file(QStringLiteral("scan.jpg"));
    ASSERT_TRUE(image.save(misnamed, "PNG"));
    const QString jpeg = dir.file(QStringLiteral("scan2.bmp"));
    ASSERT_TRUE(image.save(jpeg, "JPEG"));
    const QString notAPicture = dir.file(QStringLiteral("notes.gif"));
    QFile notes(notAPicture);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("just some words");
    notes.close();

    const WaybillPicture p = loadWaybillPicture(misnamed, QRectF(0, 0, 230, 127));
    EXPECT_EQ(p.format, QStringLiteral("png"));
    EXPECT_EQ(p.name, QStringLiteral("picture1"));
    EXPECT_EQ(p.rectMm, QRectF(0, 0, 230, 127));
    QFile raw(misnamed);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.data, raw.readAll()); // the bytes as they are, not re-encoded
    EXPECT_EQ(loadWaybillPicture(jpeg).format, QStringLiteral("jpeg"));
    for (const QString& path : {notAPicture, dir.file(QStringLiteral("missing.png"))}) {
        try {
            loadWaybillPicture(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const WaybillTemplateError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

// ---------------------------------------------------------------- variables

WaybillVariables sampleVariables()
{
    return [](const QString& name, bool& known) {
        known = true;
        if (name == QLatin1String("S01"))
            return u("王小明");
        if (name == QLatin1String("S02"))
            return QStringLiteral("13800001111");
        if (name == QLatin1String("S10"))
            return QString();
        if (name == QLatin1String("FB"))
            return QStringLiteral("[S01]"); // a value is not filled again
        known = false;
        return QStringLiteral("ignored");
    };
}

struct FillCase {
    const char* name;
    const char* text;
    const char* filled;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class WaybillFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(WaybillFillTest, ReplacesKnownNamesOnly)
{
    EXPECT_EQ(fillWaybillText(u(GetParam().text), sampleVariables()), u(GetParam().filled));
}

const FillCase FillCases[] = {
    {"Alone", "[S01]", "王小明"},
    {"TextAroundAndSeveral", "收件人: [S01] 电话:[S02]!", "收件人: 王小明 电话:13800001111!"},
    {"SameTwiceAdjacent", "[S02][S02]", "1380000111113800001111"},
    {"S10IsEmpty", "<[S10]>", "<>"},
    {"UnknownKeptLiterally", "[XYZ] [S01] [s01]", "[XYZ] 王小明 [s01]"},
    {"EmptyName", "a[]b", "a[]b"},
    {"ValueNotFilledAgain", "[FB]", "[S01]"},
    {"UnclosedBracket", "[S01 and [S02", "[S01 and [S02"},
    {"NestedOpening", "[[S01]]", "[王小明]"},
    {"LoneClosing", "] [S02] ]", "] 13800001111 ]"},
    {"NoVariables", "普通文字", "普通文字"},
    {"MultiLine", "[S01]\n[S02]", "王小明\n13800001111"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WaybillFillTest, ::testing::ValuesIn(FillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaybillFillTest, WithoutVariablesTheTextStays)
{
    EXPECT_EQ(fillWaybillText(QStringLiteral("[S01] x"), WaybillVariables()), QStringLiteral("[S01] x"));
}

} // namespace
