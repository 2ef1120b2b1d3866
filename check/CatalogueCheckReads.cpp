/*
 * Reads the check's rule data and the catalogue's products in two ways. One is through
 * CatalogueDb, a cursor opened on a named query and walked row by row with field reads; the other
 * goes straight to a SQLite file with SqliteStatement. Both loadCheckData overloads reset the
 * CheckData first and then fill its ratings, ESR frequency factors and class styles. The SQLite
 * product reads share readProductRows, which binds the class and capacity filters and writes each
 * row into whatever CheckProduct the caller's sink hands back, so one loop serves both a product
 * list and a result list. countCheckProducts runs the same filter so readCheckResults can reserve
 * once.
 */
#include "CatalogueCheckReads.h"

#include "CatalogueDb.h"
#include "CheckProgress.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

namespace {

// Gives nullopt when ReadReal reports no value, so callers that must keep an absent figure apart
// from a stored 0 use this; the others go through real.
std::optional<double> optionalReal(const CatalogueDb& db, const char* field)
{
    double value = 0;
    if (!db.ReadReal(field, value))
        return std::nullopt;
    return value;
}

// The value starts empty and is returned whatever ReadText reports.
QString text(const CatalogueDb& db, const char* field)
{
    QString value;
    db.ReadText(field, value);
    return value;
}

// A missing figure becomes 0.0; the ESR loop below relies on this to drop such rows with its > 0
// test.
double real(const CatalogueDb& db, const char* field)
{
    return optionalReal(db, field).value_or(0.0);
}

} // namespace

bool loadCheckData(CatalogueDb& db, CheckData* data, QString* error)
{
    *data = {};
    if (!db.OpenQuery(CatalogueQueries::kCheckRatings)) {
        *error = QStringLiteral("the ratings cannot be read");
        return false;
    }
    // RecordCount bounds the walk and the cursor moves only after a row's fields are read, so each
    // record is read once.
    for (int i = 0; i < db.RecordCount(); ++i, db.MoveNext()) {
        SeriesCaseRating r;
        r.maxTemperature = optionalReal(db, "maxTemperature");
        r.leakagePerMicrofaradVolt = optionalReal(db, "leakagePerCV");
        r.powerMilliwatts25 = optionalReal(db, "power25");
        r.factor85 = optionalReal(db, "factor85");
        r.factor125 = optionalReal(db, "factor125");
        data->ratings.insert(ratingKey(text(db, "model"), text(db, "sizes")), r);
    }
    if (!db.OpenQuery(CatalogueQueries::kCheckEsrFactors)) {
        *error = QStringLiteral("the ESR factors cannot be read");
        return false;
    }
    for (int i = 0; i < db.RecordCount(); ++i, db.MoveNext()) {
        const double khz = real(db, "kilohertz");
        const double factor = real(db, "factor");
        // Rows whose kilohertz or factor is zero, negative or missing (read as 0) are left out.
        if (khz > 0 && factor > 0)
            data->esrFactors.push_back({khz, factor});
    }
    if (!db.OpenQuery(CatalogueQueries::kCheckHasStyles)) {
        *error = QStringLiteral("the styles cannot be looked for");
        return false;
    }
    // The style rows are only queried when the probe's found column is positive; a missing found
    // reads as 0 and leaves classStyles empty without an error.
    if (real(db, "found") > 0) {
        if (!db.OpenQuery(CatalogueQueries::kCheckStyles)) {
            *error = QStringLiteral("the styles cannot be read");
            return false;
        }
        for (int i = 0; i < db.RecordCount(); ++i, db.MoveNext())
            data->classStyles.insert(text(db, "class"), text(db, "style"));
    }
    db.CloseQuery();
    return true;
}

bool readCheckProducts(CatalogueDb& db, std::vector<CheckProduct>* products, QString* error,
                       CheckProgress* progress)
{
    if (!db.OpenQuery(CatalogueQueries::kCheckProducts)) {
        *error = QStringLiteral("the products cannot be read");
        return false;
    }
    // RecordCount is known before the walk, so one reservation covers every row.
    products->reserve(size_t(db.RecordCount()));
    for (int i = 0; i < db.RecordCount(); ++i, db.MoveNext()) {
        // Cancel is checked before each row, and the products already appended stay in the vector
        // when false is returned. This overload never calls step, so here a progress only serves
        // for cancelling.
        if (progress && progress->isCancelled()) {
            db.CloseQuery();
            *error = QStringLiteral("cancelled");
            return false;
        }
        CheckProduct p;
        db.ReadInteger("productId", p.productId);
        p.productClass = text(db, "class");
        p.model = text(db, "model");
        p.capacity = real(db, "capacity");
        p.voltage = optionalReal(db, "voltage");
        p.caseCode = text(db, "sizes");
        p.esr = optionalReal(db, "esr");
        p.grade = text(db, "rank");
        products->push_back(std::move(p));
    }
    db.CloseQuery();
    return true;
}

namespace {

// Only integer and float storage classes give a number. A NULL or text cell, such as an empty
// string in voltage, reads as nullopt rather than 0.
std::optional<double> optionalReal(const SqliteStatement& s, int column)
{
    const int type = s.columnType(column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
        return std::nullopt;
    return s.columnReal(column);
}

// Any failure to prepare, bind or step counts as no table, so loadCheckData then skips that table
// instead of failing.
bool tableExists(const SqliteConnection& db, const char* name)
{
    SqliteStatement s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    return s.isValid() && s.bindText(1, QByteArrayView(name)) &&
           s.step() == SqliteStatement::Step::Row;
}

// Steps through the products' rows, handing each to sink.
template <typename Sink>
bool readProductRows(const SqliteConnection& db, const QString& productClass,
                     std::optional<double> capacity, Sink&& sink, QString* error,
                     CheckProgress* progress = nullptr)
{
    // Every value bound: a class or capacity of any text stays a value.
    SqliteStatement s(db, "SELECT productId, class, model, capacity, voltage, sizes, esr, rank "
                          "FROM products WHERE (?1 = '' OR class = ?1) "
                          "AND (?2 IS NULL OR capacity = ?2) ORDER BY productId");
    // With an empty class, ?1 = '' holds for every row, so every class is read.
    if (!s.isValid() || !s.bindText(1, productClass)) {
        *error = db.errorMessage();
        return false;
    }
    // ?2 is bound only when a capacity is given. An unbound parameter is NULL in SQLite, so with
    // no capacity every capacity passes; a given capacity matches by exact equality of reals.
    if (capacity && !s.bindReal(2, *capacity)) {
        *error = db.errorMessage();
        return false;
    }
    SqliteStatement::Step step;
    // The loop ends on any step other than Row; only Error is reported, and a normal end returns
    // true.
    while ((step = s.step()) == SqliteStatement::Step::Row) {
        // Cancel is checked before a row is taken, and step counts each row that goes on to the
        // sink; the rows already handed over stay with the caller.
        if (progress) {
            if (progress->isCancelled()) {
                *error = QStringLiteral("cancelled");
                return false;
            }
            progress->step();
        }
        // The sink appends an element and returns the CheckProduct inside it, so each row is
        // written in place into the caller's vector.
        CheckProduct& p = sink();
        p.productId = s.columnInteger(0);
        p.productClass = s.columnText(1);
        p.model = s.columnText(2);
        p.capacity = s.columnReal(3);
        p.voltage = optionalReal(s, 4);
        p.caseCode = s.columnText(5);
        p.esr = optionalReal(s, 6);
        p.grade = s.columnText(7);
    }
    if (step == SqliteStatement::Step::Error) {
        *error = db.errorMessage();
        return false;
    }
    return true;
}

} // namespace

bool loadCheckData(const SqliteConnection& db, CheckData* data, QString* error)
{
    *data = {};
    // Each rule table is optional, and an absent one leaves its part of data empty. When a later
    // table fails, the rows of the tables read before it stay in data while false is returned.
    if (tableExists(db, "ratings")) {
        SqliteStatement s(db, "SELECT model, sizes, maxTemperature, leakagePerCV, power25, "
                              "factor85, factor125 FROM ratings");
        if (!s.isValid()) {
            *error = db.errorMessage();
            return false;
        }
        SqliteStatement::Step step;
        while ((step = s.step()) == SqliteStatement::Step::Row) {
            SeriesCaseRating r;
            r.maxTemperature = optionalReal(s, 2);
            r.leakagePerMicrofaradVolt = optionalReal(s, 3);
            r.powerMilliwatts25 = optionalReal(s, 4);
            r.factor85 = optionalReal(s, 5);
            r.factor125 = optionalReal(s, 6);
            data->ratings.insert(ratingKey(s.columnText(0), s.columnText(1)), r);
        }
        if (step == SqliteStatement::Step::Error) {
            *error = db.errorMessage();
            return false;
        }
    }
    if (tableExists(db, "classStyles")) {
        SqliteStatement s(db, "SELECT class, style FROM classStyles");
        if (!s.isValid()) {
            *error = db.errorMessage();
            return false;
        }
        SqliteStatement::Step step;
        while ((step = s.step()) == SqliteStatement::Step::Row)
            data->classStyles.insert(s.columnText(0), s.columnText(1));
        if (step == SqliteStatement::Step::Error) {
            *error = db.errorMessage();
            return false;
        }
    }
    if (tableExists(db, "esrFrequency")) {
        // ORDER BY kilohertz keeps esrFactors ascending by frequency in this overload.
        SqliteStatement s(db, "SELECT kilohertz, factor FROM esrFrequency ORDER BY kilohertz");
        if (!s.isValid()) {
            *error = db.errorMessage();
            return false;
        }
        SqliteStatement::Step step;
        while ((step = s.step()) == SqliteStatement::Step::Row) {
            const double khz = s.columnReal(0);
            const double factor = s.columnReal(1);
            if (khz > 0 && factor > 0)
                data->esrFactors.push_back({khz, factor});
        }
        if (step == SqliteStatement::Step::Error) {
            *error = db.errorMessage();
            return false;
        }
    }
    return true;
}

qint64 countCheckProducts(const SqliteConnection& db, const QString& productClass,
                          std::optional<double> capacity)
{
    // Same WHERE clause and bindings as readProductRows, so the count matches what the two reads
    // return.
    SqliteStatement s(db, "SELECT count(*) FROM products WHERE (?1 = '' OR class = ?1) "
                          "AND (?2 IS NULL OR capacity = ?2)");
    // Any failure gives 0, which makes the reservation in readCheckResults add nothing rather than
    // fail the read.
    if (!s.isValid() || !s.bindText(1, productClass) || (capacity && !s.bindReal(2, *capacity)))
        return 0;
    return s.step() == SqliteStatement::Step::Row ? s.columnInteger(0) : 0;
}

bool readCheckProducts(const SqliteConnection& db, const QString& productClass,
                       std::optional<double> capacity, std::vector<CheckProduct>* products,
                       QString* error)
{
    // Rows are appended after whatever products already holds; nothing is cleared and no progress
    // is passed.
    return readProductRows(
        db, productClass, capacity,
        [products]() -> CheckProduct& { return products->emplace_back(); }, error);
}

bool readCheckResults(const SqliteConnection& db, const QString& productClass,
                      std::optional<double> capacity, std::vector<CheckResult>* results,
                      QString* error, CheckProgress* progress)
{
    // A result is large: growing the list step by step would copy a million of them again
    // and again.
    results->reserve(results->size() + std::size_t(countCheckProducts(db, productClass, capacity)));
    // The reservation counts on top of the current size because rows are appended to earlier
    // results. Each new result is default-constructed, and only its product part is filled.
    return readProductRows(
        db, productClass, capacity,
        [results]() -> CheckProduct& { return results->emplace_back().product; }, error, progress);
}
