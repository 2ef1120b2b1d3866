#pragma once

#include "CatalogueEngine.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct pg_result;

// Values as libpq takes them: text, read by the server as the statement's types. Reals go as
// the shortest text that reads back as the same double. False, with why, for a value typed as
// a number that is none.
bool serverValues(const DbParams& params, std::vector<QByteArray>* values,
                  std::vector<bool>* isNull, QString* error);

// A server's result as the recordset holds it: whole numbers, reals and texts by the column's
// type, each distinct text converted once.
QueryResult readServerResult(const pg_result* result);
