#pragma once

#include "CheckRules.h"

#include <QString>

#include <optional>
#include <vector>

class CatalogueDb;
class SqliteConnection;
struct CheckProgress;

// The check's rule data and the whole catalogue's products, read through the catalogue layer:
// the same on a team's server as on the file. The caller holds the catalogue. A cancel in
// `progress` stops the products' read (false).
bool loadCheckData(CatalogueDb& db, CheckData* data, QString* error);
bool readCheckProducts(CatalogueDb& db, std::vector<CheckProduct>* products, QString* error,
                       CheckProgress* progress = nullptr);

// Reads the rule tables of a catalogue file. A catalogue without them gives an
// empty CheckData (and true); false only when a table is there but cannot be
// read, with the reason in *error.
bool loadCheckData(const SqliteConnection& db, CheckData* data, QString* error);

// The rows of the products table, in productId order; with a class and a
// capacity only those (empty class or no capacity: all).
bool readCheckProducts(const SqliteConnection& db, const QString& productClass,
                       std::optional<double> capacity, std::vector<CheckProduct>* products,
                       QString* error);
// The same rows as results still to be checked (checkInPlace). With a progress, each row read
// counts a step, and a cancel stops the read (false, the rows read so far kept).
bool readCheckResults(const SqliteConnection& db, const QString& productClass,
                      std::optional<double> capacity, std::vector<CheckResult>* results,
                      QString* error, CheckProgress* progress = nullptr);
// How many rows those two give; 0 when they cannot be counted.
qint64 countCheckProducts(const SqliteConnection& db, const QString& productClass,
                          std::optional<double> capacity);
