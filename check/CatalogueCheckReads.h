#pragma once

#include "ApplicationCheck.h"

class CatalogueDb;
struct CheckProgress;

// The check's rule data and the whole catalogue's products, read through the catalogue layer:
// the same on a team's server as on the file. The caller holds the catalogue. A cancel in
// `progress` stops the products' read (false).
bool loadCheckData(CatalogueDb& db, CheckData* data, QString* error);
bool readCheckProducts(CatalogueDb& db, std::vector<CheckProduct>* products, QString* error,
                       CheckProgress* progress = nullptr);
