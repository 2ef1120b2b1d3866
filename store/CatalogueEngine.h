#pragma once

#include "CatalogueQueries.h"
#include "CellTable.h"
#include "DbFailure.h"
#include "DbParam.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A whole result, as the recordset holds it.
struct QueryResult
{
    QStringList columns;
    CellTable cells;
    // Per column, the kinds of cell it holds (a bit for each): what TakeRows must convert.
    std::vector<unsigned> kindsSeen;
};

// What the recordset asks of the engine under it: the catalogue file (FileEngine) or a team's
// server (ServerEngine). Each call that fails says why in *error; the recordset logs it.
class CatalogueEngine
{
public:
    // What a statement must do to report success. An UPDATE or DELETE of one chosen row that
    // matches none (another copy of the program removed it) ran, but did nothing.
    enum class Changes
    {
        Any,
        AtLeastOneRow,
    };
    enum class ChangeStep
    {
        Begin,
        Commit,
        Rollback,
    };

    virtual ~CatalogueEngine() = default;

    // The text of a statement of the pages for this engine.
    virtual QByteArray textOf(const CatalogueQueries::Statement& statement) const = 0;
    // Runs a query and holds its whole result.
    virtual bool query(const QByteArray& sql, const DbParams& params, QueryResult* result,
                       QString* error) = 0;
    // Runs a statement that changes the catalogue; a repeatable one may run again on a new
    // connection.
    virtual bool execute(const QByteArray& sql, const DbParams& params, Changes expected,
                         bool repeatable, QString* error) = 0;
    // A change of several statements, all or nothing: begun, committed or rolled back. Rolling
    // back with no change begun does nothing.
    virtual bool change(ChangeStep step, QString* error) = 0;
    // Why the last call failed, where the pages tell the user so (a team's server); None for
    // a call that did not fail, or whose failure the pages show as finding nothing.
    virtual DbFailure lastFailure() const { return DbFailure::None; }
};
