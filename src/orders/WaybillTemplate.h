#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <stdexcept>

class QPagedPaintDevice;
class QPainter;

namespace kx::orders {

// A waybill template: the page of a carrier's pre-printed form, the scanned
// form as background picture, and text objects whose texts name variables
// in square brackets ("收件人: [S01]"). Stored as XML in
// ReportFr3/<carrier>.fr3:
//   <WaybillTemplate version="1">
//     <Page widthMm="230" heightMm="127"/>
//     <Offset xMm="0" yMm="0"/>                      print-time calibration
//     <Picture name="picture1" xMm.. yMm.. widthMm.. heightMm.. format="png">base64</Picture>
//     <Text name="Memo1" xMm.. yMm.. widthMm.. heightMm.. font="Noto Sans CJK SC" sizePt="10"
//           bold="0" italic="0" align="left|center|right" valign="top|center|bottom">[S01]</Text>
//   </WaybillTemplate>
// All lengths are millimetres.

struct WaybillText {
    QString name;                 // "Memo1", unique within the template
    QRectF rectMm;                // position and size on the page
    QString fontFamily;
    double sizePt = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QString text;                 // may name variables: "[S01] [S02]"

    bool operator==(const WaybillText&) const = default;
};

struct WaybillPicture {
    QString name = QStringLiteral("picture1");
    QRectF rectMm;                // usually the whole page
    QByteArray data;              // the image file's bytes (PNG, JPEG, ...)
    QString format;               // "png", "jpg", ... as given when loaded

    bool isEmpty() const { return data.isEmpty(); }
    bool operator==(const WaybillPicture&) const = default;
};

struct WaybillTemplate {
    static constexpr int Version = 1;
    double widthMm = 230;
    double heightMm = 127;
    QPointF printOffsetMm;        // added to every text when printing, never in preview
    QList<WaybillPicture> pictures;
    QList<WaybillText> texts;

    // The picture named "picture1" (any case); null when there is none.
    WaybillPicture* background();
    const WaybillPicture* background() const;

    bool operator==(const WaybillTemplate&) const = default;
};

// A template file that cannot be read: damaged, foreign, of a newer
// version. what()/message() name the file.
class WaybillTemplateError : public std::runtime_error {
public:
    explicit WaybillTemplateError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The template file of a carrier: <reportDir>/<carrier trimmed>.fr3
// (just ".fr3" for an empty carrier).
QString waybillTemplatePath(const QString& reportDir, const QString& carrier);

WaybillTemplate readWaybillTemplate(const QString& path);           // raises WaybillTemplateError
WaybillTemplate parseWaybillTemplate(const QByteArray& xml, const QString& fileNameForMessages);
QByteArray serializeWaybillTemplate(const WaybillTemplate& waybill);
void writeWaybillTemplate(const QString& path, const WaybillTemplate& waybill); // atomic; raises on failure

// A background picture read from an image file (PNG, JPEG, BMP, GIF, ICO,
// ...): its bytes as they are, the format found from its content. Raises
// WaybillTemplateError for a file that cannot be read or is no picture.
WaybillPicture loadWaybillPicture(const QString& imagePath, const QRectF& rectMm = {});

// The empty template the database holds as 空.fr3: a 230 × 127 mm page.
WaybillTemplate blankWaybill();

// The value of a variable by name; `known` is false for a name the caller
// does not know, whose text then stays as written ("[XYZ]").
using WaybillVariables = std::function<QString(const QString& name, bool& known)>;
// The text of an object with its variables replaced.
QString fillWaybillText(const QString& text, const WaybillVariables& variables);

enum class WaybillOutput { Preview, Print };
// Draws the template on one page: Preview draws the background picture and
// the texts; Print draws the texts only, shifted by the print offset.
void paintWaybill(QPainter& painter, const WaybillTemplate& waybill, const WaybillVariables& variables,
                  WaybillOutput output);
// One page per template on a paged device (QPrinter, QPdfWriter), each page
// sized to its template.
void paintWaybills(QPagedPaintDevice& device, const QList<WaybillTemplate>& waybills,
                   const QList<WaybillVariables>& variables, WaybillOutput output);

} // namespace kx::orders
