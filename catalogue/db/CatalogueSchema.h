#pragma once

// The tables of the catalogue file. The bundled catalogue generator and the
// test fixtures create them from this one text so that they never drift apart.
// STRICT makes a value of the wrong kind fail instead of being stored as is.
inline constexpr const char* kCatalogueSchema = R"sql(
CREATE TABLE products (
    productId INTEGER PRIMARY KEY,
    class     TEXT,
    model     TEXT,
    capacity  REAL,
    voltage   REAL,
    sizes     TEXT,
    esr       REAL,
    rank      TEXT,
    price     REAL
) STRICT;
CREATE INDEX products_class_model ON products (class, model, price);
CREATE INDEX products_capacity ON products (capacity);
CREATE INDEX products_voltage ON products (voltage);

CREATE TABLE sizes (
    model      TEXT,
    sizes      TEXT,
    itemName   TEXT,
    itemValue  REAL,
    errorRange REAL
) STRICT;
CREATE INDEX sizes_model_case ON sizes (model, sizes);

-- Order numbers are never reused, also after the newest order was deleted.
CREATE TABLE manage (
    ID      INTEGER PRIMARY KEY AUTOINCREMENT,
    Ddate   TEXT,
    name    TEXT,
    Model   TEXT,
    Remarks TEXT,
    unit    TEXT
) STRICT;
)sql";
