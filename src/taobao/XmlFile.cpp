/*
 * Reads a whole XML file, converts it to UTF-8 if its declaration names a GB encoding, and parses
 * it.
 */
#include "taobao/XmlFile.h"

#include "text/Gbk.h"

#include <QByteArray>
#include <QFile>

#include <stdexcept>
#include <string>

namespace kx::taobao {

pugi::xml_document LoadXmlFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open the file");
    const QByteArray bytes = f.readAll();
    const QByteArray head = bytes.left(200).toLower();
    // The declaration must start at the very first byte; after a byte order mark or a blank the
    // file counts as UTF-8.
    const bool gbk = head.startsWith("<?xml") && (head.contains("gb2312") || head.contains("gbk") || head.contains("gb18030"));
    const QByteArray utf8 = gbk ? text::fromGbk(bytes).toUtf8() : bytes;
    pugi::xml_document doc;
    // The encoding is forced because converted text still declares its old GB one.
    const pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), size_t(utf8.size()),
                                                     pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!r) throw std::runtime_error(std::string("malformed XML: ") + r.description());
    if (!doc.document_element()) throw std::runtime_error("no root element");
    return doc;
}

} // namespace kx::taobao
