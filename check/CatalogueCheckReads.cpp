#include "CatalogueCheckReads.h"

#include "CatalogueDb.h"
#include "CheckProgress.h"

namespace {

std::optional<double> optionalReal(const CatalogueDb& db, const char* field)
{
    double value = 0;
    if (!db.ReadReal(field, value))
        return std::nullopt;
    return value;
}

QString text(const CatalogueDb& db, const char* field)
{
    QString value;
    db.ReadText(field, value);
    return value;
}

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
        if (khz > 0 && factor > 0)
            data->esrFactors.push_back({khz, factor});
    }
    if (!db.OpenQuery(CatalogueQueries::kCheckHasStyles)) {
        *error = QStringLiteral("the styles cannot be looked for");
        return false;
    }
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
    products->reserve(size_t(db.RecordCount()));
    for (int i = 0; i < db.RecordCount(); ++i, db.MoveNext()) {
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
