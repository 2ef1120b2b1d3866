#pragma once

#include "CatalogueEngine.h"
#include "SqliteStatement.h"

// The catalogue file, through SQLite: opened and checked, its statements run with their
// values bound.
class FileEngine : public CatalogueEngine
{
public:
    // Opens an existing catalogue; never creates a file. Fails, with the reason, for a missing
    // file, a file that is not a catalogue or is cut short, and for a non-empty password,
    // which the unencrypted catalogue cannot honour.
    bool open(const QString& path, const QString& password, QString* error);
    void close() { conn1.close(); }
    bool isOpen() const { return conn1.isOpen(); }
    const SqliteConnection& connection() const { return conn1; }

    QByteArray textOf(const CatalogueQueries::Statement& statement) const override;
    bool query(const QByteArray& sql, const DbParams& params, QueryResult* result,
               QString* error) override;
    bool execute(const QByteArray& sql, const DbParams& params, Changes expected, bool repeatable,
                 QString* error) override;
    bool change(ChangeStep step, QString* error) override;

private:
    SqliteConnection conn1;
};
