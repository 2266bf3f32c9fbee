#pragma once

#include <QString>

#include <pugixml.hpp>

namespace kx::taobao {

// Loads one of the platform's XML files (AppSetting.xml, Session.xml,
// Item_cats.xml). They are GBK with a "GB2312" declaration, as the Windows
// edition wrote them; a file without such a declaration is taken as UTF-8.
// The document comes back in UTF-8. Throws std::runtime_error when the file
// cannot be read, is not well-formed or has no root element.
pugi::xml_document LoadXmlFile(const QString& fileName);

} // namespace kx::taobao
