#include "data/GridExport.h"

#include "db/ResultSet.h"
#include "text/Currency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx {
namespace {

const std::array<ExportFormat, ExportFormatCount> Formats = {{
    {QStringLiteral("Microsoft Excel File (*.xlsx)|*.xlsx"), QStringLiteral(".xlsx"), QStringLiteral("保存数据到Excel文件")},
    {QStringLiteral("TXT File (*.txt)|*.txt"), QStringLiteral(".txt"), QStringLiteral("保存数据到txt文件")},
    {QStringLiteral("XML File (*.xml)|*.xml"), QStringLiteral(".xml"), QStringLiteral("保存数据到XML文件")},
    {QStringLiteral("XML File (*.html)|*.html"), QStringLiteral(".html"), QStringLiteral("保存数据到HTML文件")},
}};

bool isMoneyFormat(const QString& displayFormat)
{
    return displayFormat == QLatin1String(MoneyDisplayFormat);
}

bool isCurrency(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Currency>();
}

bool isInteger(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Raised on the finishing thread once the export is cancelled.
struct Stopped {};

// One export format: the captions, then each row as it is read, then
// whatever the format needs once the rows are done. Nothing of a row is
// kept after it is written.
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void writeCaptions() = 0;
    virtual void writeRow(const QVariantList& values) = 0;
    // May run on a worker thread while the caller waits; a long finish
    // raises Stopped soon after `stop` is set.
    virtual void finish(const std::atomic<bool>& stop) = 0;
};

// ---- text ---------------------------------------------------------------

// A tab or line break inside a cell would split the cell or the row.
QString textCell(QString text)
{
    for (QChar& ch : text) {
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return text;
}

class TextWriter final : public RowWriter {
public:
    TextWriter(QIODevice& out, const QList<ExportColumn>& columns) : out_(out), columns_(columns) {}

    void writeCaptions() override
    {
        QStringList cells;
        for (const ExportColumn& column : columns_)
            cells << textCell(column.caption);
        writeLine(cells);
    }
    void writeRow(const QVariantList& values) override
    {
        QStringList cells;
        for (int c = 0; c < columns_.size(); ++c)
            cells << textCell(formatCell(values.value(c), columns_[c].displayFormat));
        writeLine(cells);
    }
    void finish(const std::atomic<bool>&) override {}

private:
    void writeLine(const QStringList& cells)
    {
        out_.write((cells.join(QLatin1Char('\t')) + QLatin1String("\r\n")).toUtf8());
    }

    QIODevice& out_;
    const QList<ExportColumn>& columns_;
};

// ---- XML ----------------------------------------------------------------

// XML 1.0 cannot hold control characters other than tab and line breaks,
// not even escaped; a stored text with one would make the file unreadable.
QString xmlSafe(QString text)
{
    text.removeIf([](QChar ch) {
        return ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n') && ch != QLatin1Char('\r');
    });
    return text;
}

class XmlWriter final : public RowWriter {
public:
    XmlWriter(QIODevice& out, const QList<ExportColumn>& columns) : xml_(&out), columns_(columns)
    {
        for (const ExportColumn& column : columns)
            captions_ << xmlSafe(column.caption);
    }

    void writeCaptions() override
    {
        xml_.setAutoFormatting(true);
        xml_.writeStartDocument();
        xml_.writeStartElement(QStringLiteral("rows"));
    }
    void writeRow(const QVariantList& values) override
    {
        xml_.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < columns_.size(); ++c) {
            xml_.writeStartElement(QStringLiteral("cell"));
            xml_.writeAttribute(QStringLiteral("caption"), captions_[c]);
            xml_.writeCharacters(xmlSafe(formatCell(values.value(c), columns_[c].displayFormat)));
            xml_.writeEndElement();
        }
        xml_.writeEndElement();
    }
    void finish(const std::atomic<bool>&) override
    {
        xml_.writeEndElement();
        xml_.writeEndDocument();
        if (xml_.hasError())
            fail(QStringLiteral("生成XML数据出错"));
    }

private:
    QXmlStreamWriter xml_;
    const QList<ExportColumn>& columns_;
    QStringList captions_;
};

// ---- HTML ---------------------------------------------------------------

class HtmlWriter final : public RowWriter {
public:
    HtmlWriter(QIODevice& out, const QList<ExportColumn>& columns) : out_(out), columns_(columns) {}

    void writeCaptions() override
    {
        QString head = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
                                      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>");
        for (const ExportColumn& column : columns_)
            head += QStringLiteral("<th>") + column.caption.toHtmlEscaped() + QStringLiteral("</th>");
        head += QStringLiteral("</tr>\n");
        out_.write(head.toUtf8());
    }
    void writeRow(const QVariantList& values) override
    {
        QString line = QStringLiteral("<tr>");
        for (int c = 0; c < columns_.size(); ++c) {
            // Amounts stand right-aligned, as in the grid.
            line += isMoneyFormat(columns_[c].displayFormat) ? QStringLiteral("<td align=\"right\">")
                                                             : QStringLiteral("<td>");
            line += formatCell(values.value(c), columns_[c].displayFormat).toHtmlEscaped() + QStringLiteral("</td>");
        }
        line += QStringLiteral("</tr>\n");
        out_.write(line.toUtf8());
    }
    void finish(const std::atomic<bool>&) override { out_.write("</table>\n</body>\n</html>\n"); }

private:
    QIODevice& out_;
    const QList<ExportColumn>& columns_;
};

// ---- Excel --------------------------------------------------------------

// Excel holds at most 32767 characters in a cell; a longer memo is cut
// rather than failing the whole export.
QByteArray excelText(const QString& text)
{
    constexpr qsizetype MaxChars = 32767;
    if (text.size() <= MaxChars)
        return text.toUtf8();
    qsizetype n = MaxChars;
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n).toUtf8();
}

void checkExcel(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        fail(QStringLiteral("写Excel文件出错: %1").arg(QString::fromUtf8(lxw_strerror(error))));
}

// The exact decimal text of a numeric cell. libxlsxwriter prints every
// number with "%.16G", which shows the binary residue of most amounts
// (99.9 becomes 99.90000000000001); the workbook gets this text instead.
// Amounts go through Currency, so a REAL with arithmetic noise is written as
// the amount the grid shows.
QByteArray excelNumberText(const QVariant& v, bool money)
{
    if (isCurrency(v) || (money && isFloating(v))) {
        const Currency amount = isCurrency(v) ? v.value<Currency>() : Currency::fromDouble(v.toDouble());
        QString text = amount.toString(4);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text.toLatin1();
    }
    if (isInteger(v))
        return QByteArray::number(v.toLongLong());
    return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// Reads the exact texts back in the order they were written, one a line.
QByteArray nextNumber(QFile& numbers)
{
    QByteArray text = numbers.readLine();
    if (!text.endsWith('\n'))
        fail(QStringLiteral("生成的Excel文件不完整"));
    text.chop(1);
    return text;
}

// Deflates what is written to it into a file: the data of a zip entry,
// with the sizes and checksum its header needs. The workbook's other
// entries are deflated alike (zlib's default level).
class DeflatedFile {
public:
    explicit DeflatedFile(const QString& path) : file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly))
            fail(QStringLiteral("无法写入临时文件: %1").arg(file_.errorString()));
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            fail(QStringLiteral("无法压缩Excel工作表"));
    }
    ~DeflatedFile() { deflateEnd(&z_); }
    DeflatedFile(const DeflatedFile&) = delete;
    DeflatedFile& operator=(const DeflatedFile&) = delete;

    void write(const char* data, qsizetype size)
    {
        pending_.append(data, size);
        if (pending_.size() >= BlockSize)
            deflatePending(Z_NO_FLUSH);
    }
    void write(const QByteArray& data) { write(data.constData(), data.size()); }
    void finish()
    {
        deflatePending(Z_FINISH);
        file_.close();
        if (file_.error() != QFileDevice::NoError)
            fail(QStringLiteral("无法写入临时文件: %1").arg(file_.errorString()));
    }

    zip_uint64_t size() const { return size_; }
    zip_uint64_t compressedSize() const { return compressedSize_; }
    zip_uint32_t crc() const { return static_cast<zip_uint32_t>(crc_); }

private:
    static constexpr qsizetype BlockSize = 1 << 16;

    void deflatePending(int flush)
    {
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(pending_.constData()), static_cast<uInt>(pending_.size()));
        size_ += static_cast<zip_uint64_t>(pending_.size());
        z_.next_in = reinterpret_cast<Bytef*>(pending_.data());
        z_.avail_in = static_cast<uInt>(pending_.size());
        std::array<char, BlockSize> out;
        // Until deflate leaves room in the output: then it has taken all
        // the input, and with Z_FINISH written the end of the stream.
        do {
            z_.next_out = reinterpret_cast<Bytef*>(out.data());
            z_.avail_out = static_cast<uInt>(out.size());
            if (deflate(&z_, flush) == Z_STREAM_ERROR)
                fail(QStringLiteral("无法压缩Excel工作表"));
            const qint64 n = static_cast<qint64>(out.size() - z_.avail_out);
            if (file_.write(out.data(), n) != n)
                fail(QStringLiteral("无法写入临时文件: %1").arg(file_.errorString()));
            compressedSize_ += static_cast<zip_uint64_t>(n);
        } while (z_.avail_out == 0);
        pending_.clear();
    }

    QFile file_;
    z_stream z_{};
    QByteArray pending_;
    uLong crc_ = crc32(0, nullptr, 0);
    zip_uint64_t size_ = 0;
    zip_uint64_t compressedSize_ = 0;
};

// Copies the sheet from `in` to `out`, putting the next exact text of
// `numbers` into each value element in place of the text libxlsxwriter
// printed. Only numeric cells have a value element here (texts are inline
// strings, whose markup is escaped), and the sheet lists them in the order
// they were written, so the texts need no cell references. Reads a chunk at
// a time; what is kept between chunks is at most one unfinished value.
void rewriteSheetNumbers(zip_file_t* in, DeflatedFile& out, QFile& numbers, const std::atomic<bool>& stop)
{
    static constexpr char Open[] = "<v>";
    static constexpr char Close[] = "</v>";
    constexpr qsizetype OpenSize = sizeof Open - 1;
    QByteArray buffer;
    std::vector<char> chunk(1 << 16);
    for (bool more = true; more;) {
        if (stop)
            throw Stopped();
        const zip_int64_t n = zip_fread(in, chunk.data(), chunk.size());
        if (n < 0)
            fail(QStringLiteral("无法读取生成的Excel文件"));
        more = n > 0;
        buffer.append(chunk.data(), static_cast<qsizetype>(n));

        qsizetype done = 0;
        qsizetype keep = buffer.size(); // the start of what waits for the next chunk
        for (;;) {
            const qsizetype open = buffer.indexOf(Open, done);
            if (open < 0) {
                // The end may hold the start of "<v>".
                if (more)
                    keep = std::max(done, buffer.size() - (OpenSize - 1));
                break;
            }
            const qsizetype close = buffer.indexOf(Close, open + OpenSize);
            if (close < 0) {
                if (!more)
                    fail(QStringLiteral("生成的Excel文件不完整"));
                keep = open;
                break;
            }
            out.write(buffer.constData() + done, open + OpenSize - done);
            out.write(nextNumber(numbers));
            done = close;
        }
        out.write(buffer.constData() + done, keep - done);
        buffer.remove(0, keep);
    }
    if (!numbers.atEnd())
        fail(QStringLiteral("生成的Excel文件不完整"));
}

// A zip source for data deflated beforehand (a DeflatedFile): libzip
// stores it as it is instead of deflating the sheet once more.
struct DeflatedEntry {
    QFile file;
    zip_stat_t stat;
    zip_error_t error;
};

zip_int64_t deflatedEntrySource(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* entry = static_cast<DeflatedEntry*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (entry->file.open(QIODevice::ReadOnly))
            return 0;
        zip_error_set(&entry->error, ZIP_ER_OPEN, 0);
        return -1;
    case ZIP_SOURCE_READ: {
        const qint64 n = entry->file.read(static_cast<char*>(data), static_cast<qint64>(length));
        if (n >= 0)
            return n;
        zip_error_set(&entry->error, ZIP_ER_READ, 0);
        return -1;
    }
    case ZIP_SOURCE_CLOSE:
        entry->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry->error);
        if (!st)
            return -1;
        *st = entry->stat;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&entry->error);
        delete entry;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Puts the exact texts into the finished workbook's sheet. The sheet is
// rewritten into a file beside the workbook, which then replaces the entry;
// the other entries are copied as they are.
void putExactNumbers(const QByteArray& workbook, const QString& sheetCopy, QFile& numbers,
                     const std::atomic<bool>& stop)
{
    int error = 0;
    zip_t* archive = zip_open(workbook.constData(), 0, &error);
    if (!archive)
        fail(QStringLiteral("无法打开生成的Excel文件"));
    const auto abandon = [&](const QString& message) {
        zip_discard(archive);
        fail(message);
    };
    const char* const name = "xl/worksheets/sheet1.xml";
    zip_stat_t original;
    zip_file_t* in = nullptr;
    if (zip_stat(archive, name, 0, &original) != 0 || !(in = zip_fopen(archive, name, 0)))
        abandon(QStringLiteral("生成的Excel文件缺少工作表"));
    auto entry = std::make_unique<DeflatedEntry>();
    try {
        DeflatedFile out(sheetCopy);
        rewriteSheetNumbers(in, out, numbers, stop);
        out.finish();
        zip_stat_init(&entry->stat);
        entry->stat.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC
                            | ZIP_STAT_ENCRYPTION_METHOD | (original.valid & ZIP_STAT_MTIME);
        entry->stat.size = out.size();
        entry->stat.comp_size = out.compressedSize();
        entry->stat.comp_method = ZIP_CM_DEFLATE;
        entry->stat.crc = out.crc();
        entry->stat.encryption_method = ZIP_EM_NONE;
        entry->stat.mtime = original.mtime; // the time the workbook gave its entries
    } catch (...) {
        zip_fclose(in);
        zip_discard(archive);
        throw;
    }
    zip_fclose(in);

    entry->file.setFileName(sheetCopy);
    zip_error_init(&entry->error);
    zip_source_t* source = zip_source_function(archive, deflatedEntrySource, entry.get());
    if (!source) {
        zip_error_fini(&entry->error);
        abandon(QStringLiteral("无法写入生成的Excel文件"));
    }
    entry.release(); // the source frees it
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        abandon(QStringLiteral("无法写入生成的Excel文件"));
    }
    if (zip_close(archive) != 0)
        abandon(QStringLiteral("无法写入生成的Excel文件"));
}

// The workbook in libxlsxwriter's constant-memory mode: a row goes to its
// scratch file as soon as the next one starts, and texts are stored in the
// cells (a shared-string table would grow with the table). The scratch
// folder lies beside the destination: its files are as large as the sheet,
// and a temporary folder may be kept in memory.
class ExcelWriter final : public RowWriter {
public:
    ExcelWriter(QIODevice& out, const QString& folder, const QList<ExportColumn>& columns)
        : out_(out), columns_(columns), dir_(QDir(folder).filePath(QStringLiteral(".kaixun-export-XXXXXX")))
    {
        if (!dir_.isValid())
            fail(QStringLiteral("无法创建临时文件夹: %1").arg(dir_.errorString()));
        file_ = QFile::encodeName(dir_.filePath(QStringLiteral("export.xlsx")));
        tmp_ = QFile::encodeName(dir_.path());
        numbers_.setFileName(dir_.filePath(QStringLiteral("numbers.txt")));
        if (!numbers_.open(QIODevice::WriteOnly))
            fail(QStringLiteral("无法写入临时文件: %1").arg(numbers_.errorString()));

        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmp_.data();
        book_.reset(workbook_new_opt(file_.constData(), &options));
        if (!book_)
            fail(QStringLiteral("无法创建Excel工作簿"));
        sheet_ = workbook_add_worksheet(book_.get(), nullptr);
        bold_ = workbook_add_format(book_.get());
        lxw_format* money = workbook_add_format(book_.get());
        if (!sheet_ || !bold_ || !money)
            fail(QStringLiteral("无法创建Excel工作表"));
        format_set_bold(bold_);
        format_set_num_format(money, "#,##0.00");
        for (const ExportColumn& column : columns)
            formats_.push_back(isMoneyFormat(column.displayFormat) ? money : nullptr);
    }

    void writeCaptions() override
    {
        for (int c = 0; c < columns_.size(); ++c)
            checkExcel(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c),
                                              excelText(columns_[c].caption).constData(), bold_));
    }

    void writeRow(const QVariantList& values) override
    {
        ++row_;
        for (int c = 0; c < columns_.size(); ++c)
            writeCell(static_cast<lxw_col_t>(c), values.value(c));
        if (numbers_.error() != QFileDevice::NoError)
            fail(QStringLiteral("无法写入临时文件: %1").arg(numbers_.errorString()));
    }

    void finish(const std::atomic<bool>& stop) override
    {
        checkExcel(workbook_close(book_.release()));
        if (stop)
            throw Stopped();
        numbers_.close();
        if (numbers_.error() != QFileDevice::NoError)
            fail(QStringLiteral("无法写入临时文件: %1").arg(numbers_.errorString()));
        if (numberCount_ > 0) {
            if (!numbers_.open(QIODevice::ReadOnly))
                fail(QStringLiteral("无法读取临时文件: %1").arg(numbers_.errorString()));
            putExactNumbers(file_, dir_.filePath(QStringLiteral("sheet1.xml")), numbers_, stop);
            numbers_.close();
        }

        QFile result(QFile::decodeName(file_));
        if (!result.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法读取生成的Excel文件: %1").arg(result.errorString()));
        std::vector<char> chunk(1 << 20);
        for (;;) {
            if (stop)
                throw Stopped();
            const qint64 n = result.read(chunk.data(), static_cast<qint64>(chunk.size()));
            if (n < 0)
                fail(QStringLiteral("无法读取生成的Excel文件: %1").arg(result.errorString()));
            if (n == 0 || out_.write(chunk.data(), n) != n)
                break; // a failed write is reported with the destination
        }
    }

private:
    // workbook_close is the only way to free a workbook, so it runs on
    // every path; after a failure its file is simply dropped.
    struct CloseWorkbook {
        void operator()(lxw_workbook* book) const { workbook_close(book); }
    };

    // The shown text is made only for string cells: a numeric cell stores
    // the number itself, and formatting it for nothing would cost every amount.
    void writeCell(lxw_col_t col, const QVariant& v)
    {
        if (db::value::isNull(v))
            return; // an empty cell
        lxw_format* money = formats_[col];
        if (isNumericCell(v)) {
            const QByteArray text = excelNumberText(v, money != nullptr);
            checkExcel(worksheet_write_number(sheet_, row_, col, text.toDouble(), money));
            numbers_.write(text + '\n');
            ++numberCount_;
            return;
        }
        checkExcel(worksheet_write_string(sheet_, row_, col,
                                          excelText(formatCell(v, columns_[col].displayFormat)).constData(), nullptr));
    }

    QIODevice& out_;
    const QList<ExportColumn>& columns_;
    QTemporaryDir dir_;
    QByteArray file_; // the workbook libxlsxwriter writes
    QByteArray tmp_;  // its scratch folder (options.tmpdir points into it)
    // The exact texts of the numeric cells, one a line, in the order written.
    QFile numbers_;
    qint64 numberCount_ = 0;
    std::unique_ptr<lxw_workbook, CloseWorkbook> book_; // closed before the folder goes
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::vector<lxw_format*> formats_; // per column: the amount format or none
    lxw_row_t row_ = 0;
};

std::unique_ptr<RowWriter> makeWriter(int format, QIODevice& out, const QString& path,
                                      const QList<ExportColumn>& columns)
{
    switch (format) {
    case 0: return std::make_unique<ExcelWriter>(out, QFileInfo(path).absolutePath(), columns);
    case 1: return std::make_unique<TextWriter>(out, columns);
    case 2: return std::make_unique<XmlWriter>(out, columns);
    default: return std::make_unique<HtmlWriter>(out, columns);
    }
}

// How many rows pass between two progress reports: often enough for a
// window that answers at once, rarely enough to cost nothing.
constexpr qint64 ProgressInterval = 256;
// How often the window is told while a format finishes after its last row.
constexpr std::chrono::milliseconds FinishingInterval(50);

// A number as the whole-number and percent formats show it: rounded half
// away from zero to `decimals`, with thousands separators when `grouped`.
QString roundedNumber(const QVariant& v, int decimals, bool grouped)
{
    Currency c;
    if (isCurrency(v))
        c = v.value<Currency>();
    else if (isInteger(v))
        c = Currency::fromInt(v.toLongLong());
    else
        c = Currency::fromDouble(v.toDouble());
    QString text = c.roundedTo(decimals).toString(decimals);
    if (!grouped)
        return text;
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = text.size();
    for (qsizetype i = point - 3; i > sign; i -= 3)
        text.insert(i, QLatin1Char(','));
    return text;
}

} // namespace

QString formatCell(const QVariant& v, const QString& displayFormat)
{
    if (db::value::isNull(v))
        return {};
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    // A date column shows the program's short date form of its value.
    if (displayFormat == QLatin1String(DateDisplayFormat))
        return db::value::toText(v).left(10);
    if (isMoneyFormat(displayFormat)) {
        if (isCurrency(v))
            return v.value<Currency>().toDisplayString();
        if (isInteger(v))
            return Currency::fromInt(v.toLongLong()).toDisplayString();
        if (isFloating(v))
            return Currency::fromDouble(v.toDouble()).toDisplayString();
    }
    if (isCurrency(v) || isInteger(v) || isFloating(v)) {
        if (displayFormat == QLatin1String(WholeDisplayFormat))
            return roundedNumber(v, 0, true);
        if (displayFormat == QLatin1String(PercentDisplayFormat))
            return roundedNumber(v, 2, false) + QLatin1Char('%');
        if (displayFormat == QLatin1String(GroupedPercentDisplayFormat))
            return roundedNumber(v, 2, true) + QLatin1Char('%');
    }
    return db::value::toText(v);
}

bool isNumericCell(const QVariant& v)
{
    return isCurrency(v) || isInteger(v) || (isFloating(v) && std::isfinite(v.toDouble()));
}

QString ExportTable::displayText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= columns.size())
        return {};
    return formatCell(rows[static_cast<size_t>(row)].value(column), columns[column].displayFormat);
}

const ExportFormat& exportFormat(int index)
{
    if (index < 0 || index >= ExportFormatCount)
        throw std::out_of_range("export format index out of range: " + std::to_string(index));
    return Formats[static_cast<size_t>(index)];
}

QString exportFileName(const QString& chosen, int format)
{
    const QString& extension = exportFormat(format).extension;
    const qsizetype nameStart = chosen.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = chosen.indexOf(QLatin1Char('.'), nameStart);
    return (dot >= 0 ? chosen.left(dot) : chosen) + extension;
}

bool writeExport(const QList<ExportColumn>& columns, ExportRows& rows, int format, const QString& path,
                 const ExportProgress& progress)
{
    exportFormat(format); // rejects an unknown format before anything is written
    const qint64 total = rows.rowCount();
    if (format == 0 && total > ExcelMaxDataRows)
        fail(QStringLiteral("数据行数超过Excel文件的上限(%1行),请改用其他格式导出或缩小查询范围!").arg(ExcelMaxDataRows));

    // QSaveFile writes beside the target and renames only on commit; left
    // uncommitted (a cancel, an error) it removes what it wrote.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法写入文件 %1: %2").arg(path, file.errorString()));
    const auto checkWritten = [&] {
        if (file.error() != QFileDevice::NoError)
            fail(QStringLiteral("无法写入文件 %1: %2").arg(path, file.errorString()));
    };
    const auto goOn = [&](qint64 done) { return !progress || progress(done, total); };

    const std::unique_ptr<RowWriter> writer = makeWriter(format, file, path, columns);
    writer->writeCaptions();
    if (!goOn(0))
        return false;
    for (qint64 r = 0; r < total;) {
        writer->writeRow(rows.row(r));
        ++r;
        if (r % ProgressInterval == 0 && r < total) {
            checkWritten(); // a full disk stops the export here, not after the last row
            if (!goOn(r))
                return false;
        }
    }
    if (!goOn(total))
        return false;

    // What a format does after its last row can take as long as the rows
    // did (a workbook is assembled and its exact amounts put in). With a
    // progress it runs on a worker thread, so that the window keeps
    // answering and can still cancel; nothing else touches the writer or
    // the file meanwhile.
    std::atomic<bool> stop = false;
    if (!progress) {
        writer->finish(stop);
    } else {
        std::future<void> finishing = std::async(std::launch::async, [&] { writer->finish(stop); });
        while (finishing.wait_for(FinishingInterval) != std::future_status::ready) {
            if (!stop && !progress(total, total))
                stop = true;
        }
        try {
            finishing.get();
        } catch (const Stopped&) {
        }
        if (stop)
            return false; // even when the file was just complete: the user asked for none
    }
    checkWritten();
    if (!file.commit())
        fail(QStringLiteral("无法写入文件 %1: %2").arg(path, file.errorString()));
    return true;
}

void writeExport(const ExportTable& table, int format, const QString& path)
{
    ExportTableRows rows(table);
    writeExport(table.columns, rows, format, path);
}

} // namespace kx
