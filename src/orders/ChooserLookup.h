#pragma once

#include "db/Connection.h"
#include "db/Visibility.h"

#include <QStringList>

namespace kx::orders {

// The record files behind the order windows' choosers: editable drop-down
// boxes whose list follows what is typed into them.
enum class ChooserKind { Customer, Product, Supplier };

constexpr int ChooserLimit = 100;

// The chooser's entries for the typed text: "code,name" (the code trimmed)
// for each row whose short name starts with `typed`, ignoring case and
// taking every character literally (every row when `typed` is empty),
// newest first, at most `limit`. Runs on every key stroke, so it never
// reads more of the file than the entries need: see ChooserLookup.cpp.
QStringList chooserEntries(db::Connection& connection, ChooserKind kind, const QString& typed,
                           int limit = ChooserLimit);

// "`column` starts with `typed`", ignoring case and taking every character
// literally, in the form a short-name prefix index (Schema.cpp) reads as a
// range on `kind`. `typed` must not be empty.
db::SqlCondition indexedPrefixCondition(db::Kind kind, const QString& column, const QString& typed);

// The code of an entry: the text before its first comma, trimmed (the whole
// entry when it has no comma).
QString entryCode(const QString& entry);

// How chooserEntries() reads the matching rows. Automatic picks by how many
// rows match; tests force either way to see that both give the same list.
enum class ChooserRead {
    Automatic,
    ThroughIndex, // the short-name index's range, then newest first
    NewestFirst,  // the file newest first, keeping matching rows
};

// The read above with the choice made by the caller. `indexedAtMost` is how
// many matches the index read takes on at most in the automatic choice.
QStringList chooserEntries(db::Connection& connection, ChooserKind kind, const QString& typed, int limit,
                           ChooserRead read, int indexedAtMost);

} // namespace kx::orders
