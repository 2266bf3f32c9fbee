#pragma once

#include "db/Connection.h"

#include <QStringList>

namespace kx::orders {

enum class ChooserKind { Customer, Product, Supplier };
constexpr int ChooserLimit = 100;

// The chooser's entries for the typed text: "code,name", newest first, at most `limit`.
QStringList chooserEntries(db::Connection& connection, ChooserKind kind, const QString& typed, int limit = ChooserLimit);
// The code of an entry: the text before its first comma, trimmed.
QString entryCode(const QString& entry);

} // namespace kx::orders
