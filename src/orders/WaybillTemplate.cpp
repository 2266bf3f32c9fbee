/*
 * Converts waybill templates to and from their XML file format and loads scans for them. Reading
 * goes from file to bytes to a pull parser that checks each value as it meets it; a private
 * exception carries the detail out, and the public parse function adds the file name. Writing
 * builds the whole XML in memory and then replaces the file in one step. The element and attribute
 * names appear once in the writer and once in the reader, so a change to the format has to touch
 * both sides.
 */
#include "orders/WaybillTemplate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace kx::orders {

namespace {

// The scan is recognised by this name alone, in upper or lower case; if several pictures bear it,
// the first wins.
const QString PictureName = QStringLiteral("picture1");

// Serves both the const and the non-const background(), which is why the caller names the element
// type. The pointer leads into the template's own list and holds only until that list changes; it
// is null when no picture has the name.
template <typename Picture, typename Pictures>
Picture* findBackground(Pictures& pictures)
{
    for (Picture& p : pictures)
        if (p.name.compare(PictureName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// ---------------------------------------------------------------- writing

// The shortest text that reads back as the same double, always with '.':
// QString::number ignores the locale.
QString numberText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Must stay in step with TemplateReader::rect(), which requires all four attributes.
void writeRect(QXmlStreamWriter& w, const QRectF& r)
{
    w.writeAttribute(QStringLiteral("xMm"), numberText(r.x()));
    w.writeAttribute(QStringLiteral("yMm"), numberText(r.y()));
    w.writeAttribute(QStringLiteral("widthMm"), numberText(r.width()));
    w.writeAttribute(QStringLiteral("heightMm"), numberText(r.height()));
}

// An alignment without a horizontal flag becomes "left", the same value alignment() assumes when
// the attribute is missing.
QString horizontalText(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString verticalText(Qt::Alignment a)
{
    if (a & Qt::AlignVCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("top");
}

// A carriage return written as it is comes back as a line feed (XML
// normalises line ends): it goes as a character reference.
void writeText(QXmlStreamWriter& w, const QString& text)
{
    // The text "a\r\nb" splits into "a" and "\nb" and is written as a, the reference &#13;, a line
    // feed and b. Two returns in a row leave an empty part between them and give two references.
    const QStringList parts = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            w.writeCharacters(parts[i]);
    }
}

QString flagText(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// ---------------------------------------------------------------- reading

// Thrown inside the parser; turned into a WaybillTemplateError naming the
// file, so the checks need not carry the name around.
struct Damaged {
    // Message text only; parseWaybillTemplate() puts it behind the file name.
    QString detail;
};

// Serves for one pass: read() consumes the stream. version() has a meaning only after read() has
// got as far as the root's attributes.
class TemplateReader {
public:
    explicit TemplateReader(const QByteArray& xml) : xml_(xml) {}

    WaybillTemplate read()
    {
        WaybillTemplate t;
        if (!xml_.readNextStartElement())
            throw Damaged{xmlError(QStringLiteral("没有任何元素"))};
        if (xml_.name() != QLatin1String("WaybillTemplate"))
            throw Damaged{QStringLiteral("根元素是 <%1>,不是 <WaybillTemplate>").arg(xml_.name().toString())};
        // Checked before any child element, so a newer format is not judged by this version's
        // rules. The template returned for it is still unfilled and must not be used before
        // version() has been compared.
        version_ = integer(QStringLiteral("version"));
        if (version_ < 1)
            throw Damaged{QStringLiteral("版本号 %1 无效").arg(version_)};
        if (version_ > WaybillTemplate::Version)
            return t; // the caller reports the newer version

        // Kept apart from the sizes, so a file without <Page> is refused instead of passing with
        // whatever size t started with.
        bool page = false;
        // Each branch must consume its element to the end tag: picture() and text() do so through
        // content(), the others by skipping. Otherwise the next call would step into the children
        // or stop early. Elements may come in any order, and a repeated Page or Offset overrides
        // the earlier one.
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (name == QLatin1String("Page")) {
                t.widthMm = number(QStringLiteral("widthMm"));
                t.heightMm = number(QStringLiteral("heightMm"));
                // NaN would pass this comparison, but number() has already refused it.
                if (t.widthMm <= 0 || t.heightMm <= 0)
                    throw Damaged{QStringLiteral("页面大小 %1 × %2 mm 无效").arg(t.widthMm).arg(t.heightMm)};
                page = true;
                xml_.skipCurrentElement();
            } else if (name == QLatin1String("Offset")) {
                t.printOffsetMm = QPointF(number(QStringLiteral("xMm")), number(QStringLiteral("yMm")));
                xml_.skipCurrentElement();
            } else if (name == QLatin1String("Picture")) {
                t.pictures << picture();
            } else if (name == QLatin1String("Text")) {
                t.texts << text();
            } else {
                // Something a later program of this version may add: a
                // reader of this version has no use for it.
                xml_.skipCurrentElement();
            }
        }
        // Read to the end: a cut-off file shows only there.
        while (!xml_.atEnd())
            xml_.readNext();
        // readNextStartElement() returns false for an error as well as for the end of the root, so
        // only this tells the two apart. It runs before the page check because a broken file may
        // lack <Page> merely for being cut off.
        if (xml_.hasError())
            throw Damaged{xmlError({})};
        if (!page)
            throw Damaged{QStringLiteral("缺少页面大小 <Page>")};
        return t;
    }

    int version() const { return version_; }

private:
    QXmlStreamReader xml_;
    int version_ = 0;

    // The parser's own error, with its position, goes before the fallback, which covers XML that
    // is well formed but has the wrong content.
    QString xmlError(const QString& fallback) const
    {
        if (!xml_.hasError())
            return fallback;
        return QStringLiteral("第 %1 行第 %2 列: %3")
            .arg(xml_.lineNumber())
            .arg(xml_.columnNumber())
            .arg(xml_.errorString());
    }

    // A damaged element is reported where it is, not as a missing value.
    void checkXml()
    {
        if (xml_.hasError())
            throw Damaged{xmlError({})};
    }

    // A missing optional attribute gives an empty string, which callers take as their default. A
    // required one that is present but empty passes here and is refused by number() or integer().
    QString attribute(const QString& name, bool required = true)
    {
        checkXml();
        const QXmlStreamAttributes attributes = xml_.attributes();
        if (!attributes.hasAttribute(name)) {
            if (required)
                throw Damaged{QStringLiteral("<%1> 缺少属性 %2").arg(xml_.name().toString(), name)};
            return {};
        }
        return attributes.value(name).toString();
    }

    Damaged badValue(const QString& name, const QString& value) const
    {
        return Damaged{QStringLiteral("<%1> 的属性 %2 的值 \"%3\" 无效").arg(xml_.name().toString(), name, value)};
    }

    double number(const QString& name)
    {
        const QString value = attribute(name);
        bool ok = false;
        const double v = value.toDouble(&ok); // C locale: '.' only
        if (!ok || !std::isfinite(v))
            throw badValue(name, value);
        return v;
    }

    int integer(const QString& name)
    {
        const QString value = attribute(name);
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!ok)
            throw badValue(name, value);
        return v;
    }

    // Missing or empty means false. Other spellings, such as "True" or "yes", are refused rather
    // than guessed at.
    bool flag(const QString& name)
    {
        const QString value = attribute(name, false);
        if (value.isEmpty() || value == QLatin1String("0") || value == QLatin1String("false"))
            return false;
        if (value == QLatin1String("1") || value == QLatin1String("true"))
            return true;
        throw badValue(name, value);
    }

    QRectF rect()
    {
        const double x = number(QStringLiteral("xMm"));
        const double y = number(QStringLiteral("yMm"));
        const double w = number(QStringLiteral("widthMm"));
        const double h = number(QStringLiteral("heightMm"));
        // A size of zero is accepted, and the position may be negative: an object may begin off
        // the page.
        if (w < 0 || h < 0)
            throw Damaged{QStringLiteral("<%1> 的大小为负").arg(xml_.name().toString())};
        return QRectF(x, y, w, h);
    }

    // The result holds exactly one horizontal and one vertical flag, so it survives being written
    // and read again. With both attributes missing it is left and top.
    Qt::Alignment alignment()
    {
        const QString h = attribute(QStringLiteral("align"), false);
        const QString v = attribute(QStringLiteral("valign"), false);
        Qt::Alignment a;
        if (h.isEmpty() || h == QLatin1String("left"))
            a |= Qt::AlignLeft;
        else if (h == QLatin1String("center"))
            a |= Qt::AlignHCenter;
        else if (h == QLatin1String("right"))
            a |= Qt::AlignRight;
        else
            throw badValue(QStringLiteral("align"), h);
        if (v.isEmpty() || v == QLatin1String("top"))
            a |= Qt::AlignTop;
        else if (v == QLatin1String("center"))
            a |= Qt::AlignVCenter;
        else if (v == QLatin1String("bottom"))
            a |= Qt::AlignBottom;
        else
            throw badValue(QStringLiteral("valign"), v);
        return a;
    }

    // Moves the parser to the end tag, after which the element's attributes are gone: read them
    // first. A child element inside the text counts as damage.
    QString content()
    {
        const QString s = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        checkXml();
        return s;
    }

    WaybillPicture picture()
    {
        WaybillPicture p;
        p.name = attribute(QStringLiteral("name"), false);
        p.rectMm = rect();
        p.format = attribute(QStringLiteral("format"), false);
        QByteArray base64 = content().toLatin1();
        // The strict decoder below would reject white space, which an editor may have added by
        // wrapping or indenting the data.
        base64.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
        // Aborting on a bad character keeps a damaged picture from being loaded as shorter or
        // altered bytes. Whether the bytes form an image is not checked here.
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw Damaged{QStringLiteral("图片 %1 的数据无效").arg(p.name)};
        p.data = *decoded;
        return p;
    }

    WaybillText text()
    {
        WaybillText t;
        t.name = attribute(QStringLiteral("name"), false);
        t.rectMm = rect();
        t.fontFamily = attribute(QStringLiteral("font"), false);
        // The one required attribute besides the rectangle. It has to be above zero, as a font
        // cannot have another size.
        t.sizePt = number(QStringLiteral("sizePt"));
        if (t.sizePt <= 0)
            throw badValue(QStringLiteral("sizePt"), numberText(t.sizePt));
        t.bold = flag(QStringLiteral("bold"));
        t.italic = flag(QStringLiteral("italic"));
        t.alignment = alignment();
        // Last on purpose, since content() leaves the start tag. Spaces and line feeds in the text
        // are kept.
        t.text = content();
        return t;
    }
};

} // namespace

WaybillPicture* WaybillTemplate::background() { return findBackground<WaybillPicture>(pictures); }

const WaybillPicture* WaybillTemplate::background() const
{
    return findBackground<const WaybillPicture>(pictures);
}

// The base class holds the message as UTF-8 for what(); message_ keeps the QString for display.
WaybillTemplateError::WaybillTemplateError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

// Spaces around the carrier's name are dropped: "reports" and " 空 " give "reports/空.fr3". The file
// need not exist.
QString waybillTemplatePath(const QString& reportDir, const QString& carrier)
{
    return reportDir + QLatin1Char('/') + carrier.trimmed() + QStringLiteral(".fr3");
}

WaybillTemplate parseWaybillTemplate(const QByteArray& xml, const QString& fileNameForMessages)
{
    TemplateReader reader(xml);
    WaybillTemplate t;
    // Damaged is not derived from std::exception, so callers could not catch it by that type; it
    // must not get past this point.
    try {
        t = reader.read();
    } catch (const Damaged& d) {
        throw WaybillTemplateError(
            QStringLiteral("快递模板文件 %1 已损坏或不是快递模板: %2").arg(fileNameForMessages, d.detail));
    }
    // In this case read() stopped after the root element without reporting an error, so t must not
    // be returned.
    if (reader.version() > WaybillTemplate::Version)
        throw WaybillTemplateError(
            QStringLiteral("快递模板文件 %1 是更新的版本 %2 的格式,本程序只能读取版本 %3")
                .arg(fileNameForMessages)
                .arg(reader.version())
                .arg(WaybillTemplate::Version));
    return t;
}

WaybillTemplate readWaybillTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WaybillTemplateError(QStringLiteral("无法打开快递模板文件 %1: %2").arg(path, file.errorString()));
    // An empty file also ends as a WaybillTemplateError, because the parser finds no root element.
    return parseWaybillTemplate(file.readAll(), path);
}

QByteArray serializeWaybillTemplate(const WaybillTemplate& waybill)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    // Indentation goes between elements, not into those that hold text, so a text object's content
    // comes back unchanged.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("WaybillTemplate"));
    w.writeAttribute(QStringLiteral("version"), QString::number(WaybillTemplate::Version));

    // An empty element still takes the attributes written right after it and needs no
    // writeEndElement().
    w.writeEmptyElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("widthMm"), numberText(waybill.widthMm));
    w.writeAttribute(QStringLiteral("heightMm"), numberText(waybill.heightMm));
    // Only a calibrated template carries an offset: the blank one stays as
    // the database initialisation writes it.
    if (!waybill.printOffsetMm.isNull()) {
        // isNull() needs both coordinates to be zero, so an offset of (0, 1.5) is still written.
        w.writeEmptyElement(QStringLiteral("Offset"));
        w.writeAttribute(QStringLiteral("xMm"), numberText(waybill.printOffsetMm.x()));
        w.writeAttribute(QStringLiteral("yMm"), numberText(waybill.printOffsetMm.y()));
    }
    for (const WaybillPicture& p : waybill.pictures) {
        w.writeStartElement(QStringLiteral("Picture"));
        w.writeAttribute(QStringLiteral("name"), p.name);
        writeRect(w, p.rectMm);
        w.writeAttribute(QStringLiteral("format"), p.format);
        w.writeCharacters(QString::fromLatin1(p.data.toBase64()));
        w.writeEndElement();
    }
    // List order is file order, and the reader appends in the same order, so texts are painted in
    // the same sequence after a reload.
    for (const WaybillText& t : waybill.texts) {
        w.writeStartElement(QStringLiteral("Text"));
        w.writeAttribute(QStringLiteral("name"), t.name);
        writeRect(w, t.rectMm);
        w.writeAttribute(QStringLiteral("font"), t.fontFamily);
        w.writeAttribute(QStringLiteral("sizePt"), numberText(t.sizePt));
        w.writeAttribute(QStringLiteral("bold"), flagText(t.bold));
        w.writeAttribute(QStringLiteral("italic"), flagText(t.italic));
        w.writeAttribute(QStringLiteral("align"), horizontalText(t.alignment));
        w.writeAttribute(QStringLiteral("valign"), verticalText(t.alignment));
        writeText(w, t.text);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

void writeWaybillTemplate(const QString& path, const WaybillTemplate& waybill)
{
    const QFileInfo info(path);
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(info.absolutePath()))
        throw WaybillTemplateError(QStringLiteral("无法创建文件夹 %1").arg(info.absolutePath()));
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing or committing fails, the earlier template stays as it was.
    QSaveFile file(path);
    const QByteArray xml = serializeWaybillTemplate(waybill);
    // The order matters: a short write skips commit(), and the temporary file is then discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw WaybillTemplateError(QStringLiteral("无法保存快递模板文件 %1: %2").arg(path, file.errorString()));
}

// Keeps the file's bytes as they are, without encoding them anew. No name is set here;
// background() finds the picture only once it bears the name in PictureName.
WaybillPicture loadWaybillPicture(const QString& imagePath, const QRectF& rectMm)
{
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly))
        throw WaybillTemplateError(QStringLiteral("无法打开图片文件 %1: %2").arg(imagePath, file.errorString()));
    WaybillPicture p;
    p.rectMm = rectMm;
    p.data = file.readAll();
    // The content decides, not the file name: scans are often misnamed.
    QBuffer buffer(&p.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // A JPEG named scan.png is recorded as "jpeg". An empty format means that no image plugin
    // recognised the content.
    p.format = QString::fromLatin1(reader.format()).toLower();
    // canRead() does not decode the whole image, so damage further on in the data can still show
    // up when it is drawn.
    if (p.format.isEmpty() || !reader.canRead())
        throw WaybillTemplateError(QStringLiteral("图片文件 %1 不是可识别的图片").arg(imagePath));
    return p;
}

// The blank page is whatever a default-constructed WaybillTemplate holds, so its size is set there
// and not here.
WaybillTemplate blankWaybill()
{
    return WaybillTemplate{};
}

} // namespace kx::orders
