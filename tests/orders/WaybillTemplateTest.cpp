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
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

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

// Test literals are narrow UTF-8 strings; QLatin1String would garble the Chinese ones, so they are
// converted here.
QString u(const char* s) { return QString::fromUtf8(s); }

constexpr double PtPerMm = 72 / 25.4;

// Encodes a plain one-colour PNG in memory. The QBuffer writes straight into bytes, so no file is
// needed.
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

// Sets what the tests vary most; size, bold and italic keep the defaults of WaybillText. The
// family is named explicitly, and callers wanting something else change the returned copy.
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

// The name is left at its default. The image has 230 x 127 pixels whatever size in millimetres is
// asked for, and the preview test recognises the scan in the PDF by exactly those pixel numbers.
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
    // Values picked to strain the file format: numbers that need full precision, binary data,
    // markup characters and texts made of blanks. The round trip test compares them exactly, and
    // the broken file cases cut up the same XML.
    WaybillTemplate w;
    w.widthMm = 229.5;
    w.heightMm = 127.1;
    // -1/3 has no finite decimal form, so it only comes back equal if enough digits are written.
    w.printOffsetMm = QPointF(2.25, -1.0 / 3);
    w.pictures << background(w.widthMm, w.heightMm);
    WaybillPicture odd;
    odd.name = QStringLiteral("Stamp");
    // 0.1 + 0.2 is 0.30000000000000004 as a double and must not return as 0.3; 1e-7 is tiny enough
    // to invite an exponent. The height of zero is legal for a picture, unlike a page width of
    // zero.
    odd.rectMm = QRectF(0.1 + 0.2, 1e-7, 12.345678901234567, 0);
    // The length 7 is passed because the data starts with a zero byte; without it the array would
    // end there and be empty.
    odd.data = QByteArray("\x00\x01\xff<&>\"", 7);
    odd.format = QStringLiteral("jpg");
    w.pictures << odd;
    w.texts << text(QStringLiteral("Memo1"), QRectF(10, 12.5, 80, 8), u("收件人: [S01] [S02]"));
    // Text that XML handling easily changes: quotes, a tag, an ampersand beside a literal "&amp;",
    // the "]]>" sequence, a carriage return that a parser turns into a plain newline unless it is
    // escaped, and blanks at the end.
    WaybillText quoted = text(QStringLiteral("Memo2"), QRectF(-1.5, 0, 40.25, 20),
                              u("\"引号\" 'single' <tag> & &amp; ]]> a\nsecond line\r\n\n  indented\t  "),
                              Qt::AlignRight | Qt::AlignBottom);
    quoted.fontFamily = QStringLiteral("DejaVu Sans");
    quoted.sizePt = 10.5;
    quoted.bold = true;
    w.texts << quoted;
    // The text is two blanks and nothing else, which is lost if the reader skips white space
    // between tags. Its family is cleared below, so an empty family must survive as well.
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
    // The template is serialised under one locale and parsed under another, then compared as a
    // value and as bytes, and finally sent through a real file.
    const WaybillTemplate w = richTemplate();
    // A locale writing "12,5" must not leak into the file.
    const QLocale previous;
    // The default locale belongs to the whole process, so it is put back right after serialising;
    // otherwise later tests would run under the German one.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray xml = serializeWaybillTemplate(w);
    QLocale::setDefault(previous);

    // 12.5 is the y of Memo1 and 10.5 the size of Memo2. A comma would show up here even if the
    // parser happened to accept it.
    EXPECT_TRUE(xml.contains("yMm=\"12.5\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("sizePt=\"10.5\""));
    // "mem.fr3" is just a name handed to the parser; no such file is created.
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
    // The blank template exists twice, as blankWaybill() and as the bytes the database setup
    // stores. The checks tie them together in both directions, so a change to the page size or to
    // the written format has to be made in both places.
    const WaybillTemplate blank = blankWaybill();
    EXPECT_EQ(blank.widthMm, 230);
    EXPECT_EQ(blank.heightMm, 127);
    EXPECT_TRUE(blank.pictures.isEmpty());
    EXPECT_TRUE(blank.texts.isEmpty());
    EXPECT_EQ(blank.background(), nullptr);
    const QByteArray stored = kx::db::blankWaybillTemplate();
    EXPECT_EQ(parseWaybillTemplate(stored, u("空.fr3")), blank);
    // Byte for byte, not merely equal after parsing.
    EXPECT_EQ(serializeWaybillTemplate(blank), stored);
}

TEST(WaybillFileTest, BackgroundIsPicture1InAnyCase)
{
    // A picture of any other name gives no background. The name is matched without regard to case,
    // and the position in the list does not matter: here the background is the second picture.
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
    // The const overload points at the element in the list, not at a copy. Appending to pictures
    // may move the elements, so the pointer must be fetched again after a change, as this test
    // does.
    EXPECT_EQ(constant.background(), &w.pictures[1]);
}

// One damaged file. The name becomes part of the test's name, so it must be unique and made of
// letters and digits; inMessage is UTF-8.
struct BrokenCase {
    const char* name;
    QByteArray bytes;
    const char* inMessage; // besides the file name
};

// GoogleTest finds this through the namespace of the type and shows the name in its output in
// place of the raw contents of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class WaybillBrokenFileTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(WaybillBrokenFileTest, RaisesNamingTheFile)
{
    // The bytes go through a real file, because the error has to carry the full path. A try block
    // is used instead of EXPECT_THROW so that the message can be examined.
    const BrokenCase& c = GetParam();
    kx::test::TempDir dir;
    const QString path = dir.file(u("中通.fr3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    // Closing flushes the buffered bytes; the reader opens the path on its own.
    file.close();
    try {
        readWaybillTemplate(path);
        // Reached only when nothing was thrown, which is itself the failure.
        ADD_FAILURE() << "no error";
    } catch (const WaybillTemplateError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u(c.inMessage))) << e.message().toStdString();
        // what() carries the same message in UTF-8, so code that catches std::exception loses
        // nothing.
        EXPECT_EQ(QString::fromStdString(e.what()), e.message());
    }
}

// Wraps a fragment in a well-formed root of version 1, so that a case fails because of its
// fragment alone. An empty fragment gives a root without a page.
QByteArray withPage(const char* page)
{
    return QByteArray("<?xml version=\"1.0\"?><WaybillTemplate version=\"1\">") + page + "</WaybillTemplate>";
}

// Must stay above BrokenCases: both are initialised in the order they are written, and the cut-off
// cases take their bytes from this one.
const QByteArray Rich = serializeWaybillTemplate(richTemplate());

// Each case pairs bytes with a part of the message they must cause. "NewerVersion" also holds an
// unknown element, yet the message must name version 2, so the version counts before the content.
// "nan" needs its own refusal because Qt's number parsing accepts it. Cutting at the last "</"
// removes just the root's end tag, leaving otherwise complete XML.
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

// Names the tests after their cases, so a failure reads as
// Cases/WaybillBrokenFileTest.RaisesNamingTheFile/NoPage and not as a number.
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
    // A folder with the file's own name stops the write for any user, whereas missing write
    // permission would not stop root.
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
    // Blanks, tabs and newlines are cut at both ends, while a blank inside the name stays. A null
    // carrier and one made of blanks both end up as ".fr3" in the folder.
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
    // The explicit format overrides the suffix, which is how content and file name are made to
    // disagree.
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
    // The default name is the one background() looks for, so a loaded picture serves as the
    // background without being renamed.
    EXPECT_EQ(p.name, QStringLiteral("picture1"));
    EXPECT_EQ(p.rectMm, QRectF(0, 0, 230, 127));
    QFile raw(misnamed);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.data, raw.readAll()); // the bytes as they are, not re-encoded
    // The format is reported as "jpeg", not "jpg", although the file is called .bmp.
    EXPECT_EQ(loadWaybillPicture(jpeg).format, QStringLiteral("jpeg"));
    // Words under a picture's suffix and a file that does not exist must both raise, naming the
    // path.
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
    // Shows the contract of a lookup: it gets the name without brackets, sets known, and its
    // result counts only when known is true. The lambda has no declared return type, so each
    // return has to be a QString.
    return [](const QString& name, bool& known) {
        known = true;
        if (name == QLatin1String("S01"))
            return u("王小明");
        if (name == QLatin1String("S02"))
            return QStringLiteral("13800001111");
        // Known but empty: the placeholder disappears. That differs from an unknown name, which
        // stays in the text with its brackets.
        if (name == QLatin1String("S10"))
            return QString();
        if (name == QLatin1String("FB"))
            return QStringLiteral("[S01]"); // a value is not filled again
        known = false;
        // Returned together with known = false; if this word ever appears in a result, the flag
        // was not respected.
        return QStringLiteral("ignored");
    };
}

// Both strings are UTF-8: the text as the designer stores it and what must come out with
// sampleVariables().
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

// Names are case-sensitive, so "[s01]" stays. With nested brackets the innermost pair counts:
// "[[S01]]" becomes "[王小明]", keeping the outer pair. A bracket that is never closed leaves the
// text as it was. "[FB]" yields "[S01]", which must not be looked up in turn.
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

// A default WaybillVariables holds no lookup at all, and filling must cope with that; the paper
// tests use it for templates without placeholders. This plain test can share the suite name
// because the parameterised ones run under the prefix "Cases/".
TEST(WaybillFillTest, WithoutVariablesTheTextStays)
{
    EXPECT_EQ(fillWaybillText(QStringLiteral("[S01] x"), WaybillVariables()), QStringLiteral("[S01] x"));
}

} // namespace

namespace {

// ---------------------------------------------------------------- paper

// A word as pdftotext places it, in points from the page's top left.
struct Word {
    QString text;
    QRectF box;
};

// One page of the PDF with its words in the order pdftotext lists them. Words are split at blanks,
// so a phrase such as "TEL 13800001111" is two entries.
struct Page {
    QSizeF sizePt;
    QList<Word> words;

    QList<Word> find(const QString& text) const
    {
        QList<Word> found;
        for (const Word& w : words)
            if (w.text == text)
                found << w;
        return found;
    }
    // For words expected exactly once on the page. None or several is a failure, but the test goes
    // on, with an empty box or the first one; ASSERT cannot be used in a function that returns a
    // value.
    QRectF box(const QString& text) const
    {
        const QList<Word> found = find(text);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.isEmpty() ? QRectF() : found.first().box;
    }
};

// Runs one of the poppler tools and returns its standard output. A tool that is not installed
// fails at the wait, and a tool that rejects the PDF fails at the exit code, with its own error
// text shown.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString() << " did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Paints waybills into a PDF when constructed and then answers questions about it by running a
// poppler tool on each call. Results are returned by value, so Pdf(...).pages() on a temporary is
// fine.
class Pdf {
public:
    enum Device { Writer, Printer };

    // The two lists run in parallel: variables[i] fills waybills[i]. The writer or printer is
    // local to its branch and destroyed there, so the file is finished before any tool reads it.
    Pdf(const QList<WaybillTemplate>& waybills, const QList<WaybillVariables>& variables, WaybillOutput output,
        Device device = Writer)
        : path_(dir_.file(QStringLiteral("waybill.pdf")))
    {
        if (device == Writer) {
            QPdfWriter pdf(path_);
            paintWaybills(pdf, waybills, variables, output);
        } else {
            // The print dialog's printer, with its default margins.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path_);
            paintWaybills(printer, waybills, variables, output);
        }
    }
    // A single waybill on a QPdfWriter. Without variables the list still has one entry, an empty
    // lookup, and so stays as long as the list of waybills.
    Pdf(const WaybillTemplate& waybill, WaybillOutput output, const WaybillVariables& variables = {})
        : Pdf(QList<WaybillTemplate>{waybill}, {variables}, output)
    {
    }

    QString text() const
    {
        // -layout keeps words that stand on one line together, so tests can search for whole
        // phrases; "-" sends the text to standard output.
        return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path_, QStringLiteral("-")});
    }
    QString fonts() const { return run(QStringLiteral("pdffonts"), {path_}); }

    // The pictures on the pages: "page num type width height ..." per line.
    QStringList images() const
    {
        QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path_})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.mid(2); // the column titles and their rule
    }

    QList<Page> pages() const
    {
        // -bbox prints each page as a tag followed by tags for its words, with coordinates in
        // points and y growing downwards.
        const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path_, QStringLiteral("-")});
        // One pattern with two alternatives: groups 1 and 2 are a page's size, groups 3 to 7 a
        // word's box and text. Entities are not decoded, so a word containing "&" would come back
        // as "&amp;".
        static const QRegularExpression tag(QStringLiteral(
            R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        QList<Page> pages;
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Group 1 is filled only for a page tag; otherwise the match is a word, which belongs
            // to the page opened last.
            if (!m.captured(1).isEmpty()) {
                pages << Page{QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}};
            } else if (!pages.isEmpty()) {
                const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
                const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
                pages.last().words << Word{m.captured(7), QRectF(topLeft, bottomRight)};
            }
        }
        return pages;
    }

private:
    // Declared before path_, whose initialiser asks it for the file name.
    kx::test::TempDir dir_;
    QString path_;
};

WaybillVariables orderVariables()
{
    // An unknown name gives an empty value with known = false, while S10 gives an empty value with
    // known = true. Only the flag tells them apart.
    return [](const QString& name, bool& known) {
        static const QHash<QString, QString> values = {
            {QStringLiteral("S01"), u("张三丰")},          {QStringLiteral("S02"), QStringLiteral("13800001111")},
            {QStringLiteral("S05"), u("杭州")},            {QStringLiteral("S10"), QString()},
            {QStringLiteral("F01"), QStringLiteral("SENDERNAME")}, {QStringLiteral("FA"), QStringLiteral("SO-4711")}};
        known = values.contains(name);
        return values.value(name);
    };
}

// A carrier's form: the scan and texts at several places and alignments.
WaybillTemplate orderForm()
{
    // The alignment test takes its expected numbers from these rectangles: Memo2 ends at x = 20 +
    // 90 = 110, Memo3 is centred on x = 120 + 80 / 2 = 160 and y = 40 + 20 / 2 = 50, and Memo4
    // ends at y = 90 + 20 = 110. Move one and that test has to follow.
    WaybillTemplate w;
    w.pictures << background(w.widthMm, w.heightMm);
    w.texts << text(QStringLiteral("Memo1"), QRectF(20, 15, 90, 10), u("收件 [S01] [S10]"));
    w.texts << text(QStringLiteral("Memo2"), QRectF(20, 30, 90, 10), QStringLiteral("TEL [S02] [XYZ]"),
                    Qt::AlignRight | Qt::AlignTop);
    w.texts << text(QStringLiteral("Memo3"), QRectF(120, 40, 80, 20), u("[S05] CENTRED"),
                    Qt::AlignHCenter | Qt::AlignVCenter);
    w.texts << text(QStringLiteral("Memo4"), QRectF(120, 90, 80, 20), QStringLiteral("FROM [F01]"),
                    Qt::AlignLeft | Qt::AlignBottom);
    w.texts << text(QStringLiteral("Memo5"), QRectF(5, 100, 30, 20), QStringLiteral("ORDER [FA]"));
    return w;
}

TEST(WaybillPaperTest, PreviewShowsTheScanBehindTheTextsPrintTheTextsOnly)
{
    const WaybillTemplate form = orderForm();
    for (const WaybillOutput output : {WaybillOutput::Preview, WaybillOutput::Print}) {
        SCOPED_TRACE(output == WaybillOutput::Preview ? "preview" : "print");
        const Pdf pdf(form, output, orderVariables());
        const QString text = pdf.text();
        for (const char* shown :
             {"收件 张三丰", "TEL 13800001111 [XYZ]", "杭州 CENTRED", "FROM SENDERNAME", "ORDER SO-4711"})
            EXPECT_TRUE(text.contains(u(shown))) << shown << "\n" << text.toStdString();
        // No S variable may be left unfilled. "[XYZ]" is meant to stay and does not match this
        // prefix.
        EXPECT_FALSE(text.contains(QStringLiteral("[S"))) << text.toStdString();
        const QStringList images = pdf.images();
        if (output == WaybillOutput::Preview) {
            ASSERT_EQ(images.size(), 1) << images.join(QLatin1Char('\n')).toStdString();
            // 230 by 127 is the pixel size made by background(), so this is the scan itself,
            // embedded without resampling.
            EXPECT_TRUE(images.first().contains(QRegularExpression(QStringLiteral("\\b230\\s+127\\b"))))
                << images.first().toStdString();
        } else {
            EXPECT_TRUE(images.isEmpty()) << images.join(QLatin1Char('\n')).toStdString();
        }
    }
}

} // namespace

namespace {

// pdftotext boxes a word from its font's ascent to its descent: the box of
// a line is where the text was laid out, to rounding.
constexpr double ToleranceMm = 0.1;

// Takes the measured value in points and the expected one in millimetres. The tolerance of 0.1 mm
// is about 0.28 points.
void expectNear(double pt, double mm, const char* what)
{
    EXPECT_NEAR(pt / PtPerMm, mm, ToleranceMm) << what;
}

TEST(WaybillPaperTest, TextsAreAlignedAndWrappedInTheirRectangles)
{
    WaybillTemplate w = orderForm();
    // Too long for one line of its 30 mm: wrapped at the blanks, and a word
    // wider than the rectangle is broken rather than run over its edge.
    w.texts << text(QStringLiteral("Memo6"), QRectF(40, 60, 30, 40),
                    QStringLiteral("alpha beta gamma delta epsilon zeta eta theta WWWWWWWWWWWWWWWWWWWW"));
    const QList<Page> pages = Pdf(w, WaybillOutput::Preview, orderVariables()).pages();
    ASSERT_EQ(pages.size(), 1);
    const Page& page = pages.first();

    const QRectF left = page.box(u("收件"));
    expectNear(left.left(), 20, "left: x");
    expectNear(left.top(), 15, "top: y");
    // "[XYZ]" is the last word of Memo2, so its right edge is where the aligned line ends.
    const QRectF right = page.box(QStringLiteral("[XYZ]"));
    expectNear(right.right(), 110, "right: x");
    expectNear(right.top(), 30, "right: y");
    const QRectF centredStart = page.box(u("杭州"));
    const QRectF centredEnd = page.box(QStringLiteral("CENTRED"));
    // The centred line consists of two words, so its middle lies between the start of the first
    // and the end of the second.
    expectNear((centredStart.left() + centredEnd.right()) / 2, 160, "centre: x");
    expectNear((centredEnd.top() + centredEnd.bottom()) / 2, 50, "centre: y");
    const QRectF bottom = page.box(QStringLiteral("SENDERNAME"));
    expectNear(bottom.bottom(), 110, "bottom: y");
    expectNear(page.box(QStringLiteral("FROM")).left(), 120, "bottom: x");

    // Memo6 covers x from 40 to 70 mm and y from 60 to 100 mm. Its words are picked by position,
    // the distinct tops counted as lines and the pieces joined again.
    QSet<int> lines;
    QString wrapped;
    for (const Word& word : page.words) {
        // Skips words of the other texts. The half point allows for rounding at the left and upper
        // edges.
        if (word.box.left() < 40 * PtPerMm - 0.5 || word.box.top() < 60 * PtPerMm - 0.5
            || word.box.top() > 100 * PtPerMm)
            continue;
        EXPECT_LE(word.box.right(), 70 * PtPerMm + 0.5) << word.text.toStdString();
        EXPECT_LE(word.box.bottom(), 100 * PtPerMm + 0.5) << word.text.toStdString();
        lines.insert(qRound(word.box.top()));
        wrapped += word.text;
    }
    EXPECT_GE(lines.size(), 4);
    // Every letter is there, once and in order, so nothing was cut off by the wrapping. Blanks are
    // absent because pdftotext's words contain none.
    EXPECT_EQ(wrapped, QStringLiteral("alphabetagammadeltaepsilonzetaetathetaWWWWWWWWWWWWWWWWWWWW"));
}

TEST(WaybillPaperTest, PrintOffsetMovesEveryTextOnlyWhenPrinting)
{
    WaybillTemplate w = orderForm();
    // Captures w by reference, so the offset set further down applies to the later calls. value(0)
    // gives an empty page if there is none, and the word count check below then fails instead of
    // the access.
    const auto boxes = [&](WaybillOutput output) {
        const QList<Page> pages = Pdf(w, output, orderVariables()).pages();
        EXPECT_EQ(pages.size(), 1);
        return pages.value(0);
    };
    const Page printed = boxes(WaybillOutput::Print);
    const Page previewed = boxes(WaybillOutput::Preview);
    // Both reference pages must be made before this line.
    w.printOffsetMm = QPointF(2, -1);
    const Page shifted = boxes(WaybillOutput::Print);
    const Page shiftedPreview = boxes(WaybillOutput::Preview);

    ASSERT_EQ(shifted.words.size(), printed.words.size());
    // Keeps the loop from passing on an empty page; the form yields eleven words.
    ASSERT_GE(printed.words.size(), 10);
    for (qsizetype i = 0; i < printed.words.size(); ++i) {
        const Word& before = printed.words[i];
        const Word& after = shifted.words[i];
        SCOPED_TRACE(before.text.toStdString());
        EXPECT_EQ(after.text, before.text);
        // 2 mm is about 5.67 points to the right; the -1 mm below is about 2.83 points upwards,
        // since y grows downwards.
        EXPECT_NEAR(after.box.left() - before.box.left(), 2 * PtPerMm, 0.01);
        EXPECT_NEAR(after.box.top() - before.box.top(), -1 * PtPerMm, 0.01);
        // An unchanged width shows that the text was moved and not scaled.
        EXPECT_NEAR(after.box.width(), before.box.width(), 0.01);
    }
    // The page stays the template's size.
    EXPECT_EQ(shifted.sizePt, printed.sizePt);
    ASSERT_EQ(shiftedPreview.words.size(), previewed.words.size());
    for (qsizetype i = 0; i < previewed.words.size(); ++i) {
        EXPECT_EQ(shiftedPreview.words[i].text, previewed.words[i].text);
        EXPECT_NEAR(shiftedPreview.words[i].box.left(), previewed.words[i].box.left(), 0.01);
        EXPECT_NEAR(shiftedPreview.words[i].box.top(), previewed.words[i].box.top(), 0.01);
    }
}

TEST(WaybillPaperTest, BatchPrintsOnePagePerTemplateSizedToIt)
{
    // Landscape and portrait mixed, with one fractional height, so a page size carried over from
    // the page before would be noticed.
    const QSizeF sizes[] = {{230, 127}, {100, 150}, {180, 100.5}};
    QList<WaybillTemplate> waybills;
    QList<WaybillVariables> variables;
    for (int i = 0; i < 3; ++i) {
        WaybillTemplate w;
        w.widthMm = sizes[i].width();
        w.heightMm = sizes[i].height();
        w.texts << text(QStringLiteral("Memo1"), QRectF(10, 10, 60, 10), QStringLiteral("[FA]"));
        waybills << w;
        // i is captured by value because the lookup is called after the loop has ended. Each order
        // gets its own number, which shows whether templates and variables stay paired.
        variables << [i](const QString& name, bool& known) {
            known = name == QLatin1String("FA");
            return QStringLiteral("ORDER%1").arg(i + 1);
        };
    }
    // QPrinter brings default margins, yet the text must still lie 10 mm from the edge of the
    // paper, just as with QPdfWriter.
    for (const Pdf::Device device : {Pdf::Writer, Pdf::Printer}) {
        SCOPED_TRACE(device == Pdf::Writer ? "QPdfWriter" : "QPrinter");
        const QList<Page> pages = Pdf(waybills, variables, WaybillOutput::Print, device).pages();
        ASSERT_EQ(pages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // Qt keeps page sizes in whole points.
            EXPECT_NEAR(pages[i].sizePt.width(), sizes[i].width() * PtPerMm, 0.5);
            // For example 100.5 mm is 284.88 points and becomes 285, within the half point
            // allowed.
            EXPECT_NEAR(pages[i].sizePt.height(), sizes[i].height() * PtPerMm, 0.5);
            // Exactly one word: nothing of another order may land on this page.
            ASSERT_EQ(pages[i].words.size(), 1);
            EXPECT_EQ(pages[i].words.first().text, QStringLiteral("ORDER%1").arg(i + 1));
            expectNear(pages[i].words.first().box.left(), 10, "x");
            expectNear(pages[i].words.first().box.top(), 10, "y");
        }
    }
}

TEST(WaybillPaperTest, NamedFontsAreUsedAndChineseFallsBackToNotoSansCjk)
{
    WaybillTemplate w;
    w.texts << text(QStringLiteral("Memo1"), QRectF(10, 10, 100, 10), QStringLiteral("plain"));
    w.texts.last().fontFamily = QStringLiteral("DejaVu Sans");
    w.texts << text(QStringLiteral("Memo2"), QRectF(10, 30, 100, 10), QStringLiteral("heavy"));
    w.texts.last().fontFamily = QStringLiteral("DejaVu Serif");
    w.texts.last().bold = true;
    w.texts << text(QStringLiteral("Memo3"), QRectF(10, 50, 100, 10), u("顺丰速运"));
    w.texts.last().fontFamily = QStringLiteral("No Such Family On Any Machine");
    const Pdf pdf(w, WaybillOutput::Print);
    const QString fonts = pdf.fonts();
    // pdffonts lists PostScript names, which have no blanks and may carry a subset prefix, so the
    // name is searched for within the output. The machine running this needs the DejaVu and Noto
    // CJK fonts.
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSerif-Bold"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansCJK"))) << fonts.toStdString();
    // The glyphs must also map back to characters; empty boxes in place of the missing family
    // would not.
    EXPECT_TRUE(pdf.text().contains(u("顺丰速运")));
}

// On an image the millimetres follow its own resolution: the scan covers
// the same part of the paper at 100 and at 300 dots per inch.
TEST(WaybillPaperTest, ImageDeviceMapsMillimetresWithItsResolution)
{
    // The scan covers 10 to 30 mm both ways on a sheet of 60 x 40 mm, leaving white paper on all
    // sides to probe.
    WaybillTemplate w;
    w.widthMm = 60;
    w.heightMm = 40;
    WaybillPicture scan;
    scan.name = QStringLiteral("Picture1");
    scan.rectMm = QRectF(10, 10, 20, 20);
    scan.data = pngBytes(5, 5, Qt::red);
    scan.format = QStringLiteral("png");
    w.pictures << scan;
    for (const int dpi : {100, 300}) {
        for (const WaybillOutput output : {WaybillOutput::Preview, WaybillOutput::Print}) {
            SCOPED_TRACE(dpi);
            const double perMm = dpi / 25.4;
            QImage image(qRound(60 * perMm), qRound(40 * perMm), QImage::Format_RGB32);
            // Qt wants dots per metre: 100 dpi is 100 / 0.0254, about 3937. Without this the image
            // would report a default resolution and the millimetres would land elsewhere.
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
            // A new QImage has undefined pixels, so the white paper has to be painted first.
            image.fill(Qt::white);
            QPainter painter(&image);
            paintWaybill(painter, w, {}, output);
            // Painting must be finished before the pixels are read.
            painter.end();
            // Reads the pixel at a place on the paper: 11 mm is pixel 43 at 100 dpi and pixel 130
            // at 300 dpi.
            const auto at = [&](double xMm, double yMm) {
                return image.pixelColor(qRound(xMm * perMm), qRound(yMm * perMm));
            };
            const QColor inside = output == WaybillOutput::Preview ? QColor(Qt::red) : QColor(Qt::white);
            // The probes lie 1 mm inside or outside the edges of the scan, so rounding to whole
            // pixels cannot decide the result. When printing, the inside stays white too.
            EXPECT_EQ(at(11, 11), inside);
            EXPECT_EQ(at(29, 29), inside);
            EXPECT_EQ(at(9, 20), QColor(Qt::white));
            EXPECT_EQ(at(31, 20), QColor(Qt::white));
            EXPECT_EQ(at(20, 31), QColor(Qt::white));
        }
    }
}

} // namespace
