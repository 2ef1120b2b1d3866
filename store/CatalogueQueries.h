#pragma once

#include <QString>

// Every statement the pages run, in one place: the pages run these very texts, and the tests
// and the benchmarks check and time them, so none can drift from another.
//
// Each has its text for the catalogue file and its text for a team's server. The server's
// gives the same rows in the same order: it names the order the file's indexes and rowids
// give (ties broken by the id, NULLs first), lists the file's fields where its table has more,
// and matches LIKE's ASCII-only case folding with ILIKE over byte-ordered ("C") texts.
namespace CatalogueQueries {

struct Statement
{
    const char* embedded;
    const char* server;
    // Whether running the server's text twice does what running it once does, so that it may
    // run again on a new connection when the answer was lost with the old one.
    bool repeatable = false;
};

// The start-up list: every product of a class.
inline constexpr Statement kFirstList = {
    "select * from products where class = ? order by model, capacity, voltage, price",
    "select * from products where class = $1 order by model nulls first, capacity nulls first, "
    "voltage nulls first, price nulls first, sizes nulls first, esr nulls first, "
    "rank nulls first, productId"};

// The searches, by which of the three filters are set.
inline constexpr Statement kByClassCapacityVoltage = {
    "select * from products where class = ? and capacity = ? and voltage = ? order by model, "
    "price",
    "select * from products where class = $1 and capacity = $2 and voltage = $3 "
    "order by model nulls first, price nulls first, productId"};
inline constexpr Statement kByClassCapacity = {
    "select * from products where class = ? and capacity = ? order by model, price",
    "select * from products where class = $1 and capacity = $2 "
    "order by model nulls first, price nulls first, productId"};
inline constexpr Statement kByClassVoltage = {
    "select * from products where class = ? and voltage = ? order by model, price",
    "select * from products where class = $1 and voltage = $2 "
    "order by model nulls first, price nulls first, productId"};
inline constexpr Statement kByVoltageCapacity = {
    "select * from products where voltage = ? and capacity = ? order by model, price",
    "select * from products where voltage = $1 and capacity = $2 "
    "order by model nulls first, price nulls first, productId"};

// The filter lists. The server has no skip scan: each list jumps through its index from one
// value to the next (a NULL first when there is one), instead of reading every product.
inline constexpr Statement kCapacityList = {
    "select distinct capacity from products order by capacity",
    "select null::double precision as capacity where exists (select 1 from products where capacity "
    "is null) "
    "union all (with recursive next(v) as ((select capacity from products where capacity is not "
    "null order by capacity nulls first limit 1) union all select (select capacity from products "
    "where capacity > next.v order by capacity nulls first limit 1) from next where next.v is not "
    "null) select v from next where v is not null)"};
inline constexpr Statement kVoltageList = {
    "select distinct voltage from products order by voltage",
    "select null::double precision as voltage where exists (select 1 from products where voltage "
    "is null) "
    "union all (with recursive next(v) as ((select voltage from products where voltage is not "
    "null order by voltage nulls first limit 1) union all select (select voltage from products "
    "where voltage > next.v order by voltage nulls first limit 1) from next where next.v is not "
    "null) select v from next where v is not null)"};
inline constexpr Statement kClassList = {
    "select distinct class from products order by class",
    "select null::text collate \"C\" as class where exists (select 1 from products where class is "
    "null) "
    "union all (with recursive next(v) as ((select class from products where class is not "
    "null order by class nulls first limit 1) union all select (select class from products "
    "where class > next.v order by class nulls first limit 1) from next where next.v is not "
    "null) select v from next where v is not null)"};

// The dimension items of a case, for the drawing viewer.
inline constexpr Statement kCaseSizes = {
    "select * from sizes where model = ? and sizes = ?",
    "select model, sizes, itemName, itemValue, errorRange from sizes "
    "where model = $1 and sizes = $2 order by sizeId"};

// One product, read again after it changed.
inline constexpr Statement kProductById = {"select * from products where productId = ?",
                                           "select * from products where productId = $1"};
// The same, held until the transaction ends, for a save that compares it first.
inline constexpr Statement kProductForUpdate = {
    "select * from products where productId = ?",
    "select * from products where productId = $1 for update"};

// Record maintenance: the lists of the add and edit windows. The file gives the grades in the
// order they first appear.
inline constexpr Statement kRecordClassList = {
    "select distinct class from products",
    "select distinct class from products order by class nulls first"};
inline constexpr Statement kRecordModelList = {
    "select distinct model from products order by model",
    "select distinct model from products order by model nulls first"};
inline constexpr Statement kRecordGradeList = {
    "select distinct rank from products",
    "select rank from products group by rank order by min(productId)"};

inline constexpr Statement kLargestProductId = {
    "select max(productId)  from products",
    "select max(productId) as \"max(productId)\" from products"};
// The file's add names the id (the largest plus one); the server's takes the next from its
// identity column, so that two adds at once get two ids.
inline constexpr Statement kAddProduct = {
    "insert into products (productId, class, model, capacity, voltage, sizes, esr, rank, "
    "price) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
    "insert into products (class, model, capacity, voltage, sizes, esr, rank, price) "
    "values ($1, $2, $3, $4, $5, $6, $7, $8)"};
// On a server that keeps the keys of adds: an add under a key already used (the same add tried
// again after its answer was lost) adds nothing.
inline constexpr Statement kAddProductOnce = {
    nullptr,
    "with added as (insert into products (class, model, capacity, voltage, sizes, esr, rank, "
    "price) select $1, $2, $3::double precision, $4::double precision, $5, "
    "$6::double precision, $7, $8::double precision where not exists "
    "(select 1 from productAdds where addKey = $9) returning productId) "
    "insert into productAdds (addKey, productId) select $9, productId from added",
    true};
inline constexpr Statement kSaveProduct = {
    "update products set class = ?, model = ?, capacity = ?, voltage = ?, esr = ?, sizes = ?, "
    "rank = ?, price = ? where productId = ?",
    "update products set class = $1, model = $2, capacity = $3, voltage = $4, esr = $5, "
    "sizes = $6, rank = $7, price = $8 where productId = $9"};
inline constexpr Statement kDeleteProduct = {"delete from products where productId = ?",
                                             "delete from products where productId = $1"};

// The order history.
inline constexpr Statement kHistoryList = {
    "select * from manage", "select ID, Ddate, name, Model, Remarks, unit from manage order by ID"};
inline constexpr Statement kHistoryByModel = {
    "select * from manage where Model like '%' || ? || '%'",
    "select ID, Ddate, name, Model, Remarks, unit from manage "
    "where Model ilike '%' || $1 || '%' escape '' order by ID"};
inline constexpr Statement kHistoryByCustomer = {
    "select * from manage where unit like '%' || ? || '%'",
    "select ID, Ddate, name, Model, Remarks, unit from manage "
    "where unit ilike '%' || $1 || '%' escape '' order by ID"};
inline constexpr Statement kOrderRemarks = {"select Remarks from manage where ID = ?",
                                            "select Remarks from manage where ID = $1"};
inline constexpr Statement kDeleteOrder = {"delete from manage where Id = ?",
                                           "delete from manage where Id = $1"};
// An accepted order. On the server the client's key makes a second write of the same order
// (from the outbox) write nothing.
inline constexpr Statement kRecordOrder = {
    "insert into manage (Ddate, name, Model, Remarks, unit) values (?, ?, ?, ?, ?)",
    "insert into manage (Ddate, name, Model, Remarks, unit, orderKey) "
    "values ($1, $2, $3, $4, $5, $6) on conflict (orderKey) do nothing",
    true};

// The application check's reads through the catalogue layer (a team's server; the file is read
// directly, which is quicker for a whole catalogue).
inline constexpr Statement kCheckRatings = {
    "select model, sizes, maxTemperature, leakagePerCV, power25, factor85, factor125 "
    "from ratings order by model, sizes",
    "select model, sizes, maxTemperature, leakagePerCV, power25, factor85, factor125 "
    "from ratings order by model, sizes"};
inline constexpr Statement kCheckEsrFactors = {
    "select kilohertz, factor from esrFrequency order by kilohertz",
    "select kilohertz, factor from esrFrequency order by kilohertz"};
// Which style each product class is rated as; a catalogue made before the table has none.
inline constexpr Statement kCheckHasStyles = {
    "select count(*) as found from sqlite_master where type = 'table' and name = 'classStyles'",
    "select count(*) as found from pg_catalog.pg_tables "
    "where schemaname = current_schema() and tablename = 'classstyles'"};
inline constexpr Statement kCheckStyles = {"select class, style from classStyles order by class",
                                           "select class, style from classStyles order by class"};
inline constexpr Statement kCheckProducts = {
    "select productId, class, model, capacity, voltage, sizes, esr, rank from products "
    "order by productId",
    "select productId, class, model, capacity, voltage, sizes, esr, rank from products "
    "order by productId"};

// A query and the index it must read its rows from, in order.
struct IndexedQuery
{
    const char* name;
    Statement statement;
    const char* index;
    bool skips; // a filter list jumps from one value to the next through its index
};

inline constexpr IndexedQuery kIndexedQueries[] = {
    {"first list", kFirstList, "products_listing", false},
    {"class, capacity and voltage", kByClassCapacityVoltage, "products_class_capacity_voltage",
     false},
    {"class and capacity", kByClassCapacity, "products_class_capacity", false},
    {"class and voltage", kByClassVoltage, "products_class_voltage", false},
    {"voltage and capacity", kByVoltageCapacity, "products_voltage_capacity", false},
    {"capacity list", kCapacityList, "products_capacity", true},
    {"voltage list", kVoltageList, "products_voltage_capacity", true},
    {"class list", kClassList, "products_class_voltage", true},
    {"case dimensions", kCaseSizes, "sizes_model_case", false},
};

inline QString text(const char* sql)
{
    return QString::fromUtf8(sql);
}

// The parts-list check: the products of one capacitance, read through the capacity index: a
// narrow range around the figure, so that 0.1 µF read from "100n" meets the 0.1 stored. The index
// holds its rows in the order of capacity and productId: no sort, and no scan of the table in
// productId order.
inline constexpr Statement kPartsListCandidates = {
    "select productId, class, model, capacity, voltage, sizes, esr, rank, price from products "
    "where capacity between ? and ? order by capacity, productId",
    "select productId, class, model, capacity, voltage, sizes, esr, rank, price from products "
    "where capacity between $1 and $2 order by capacity, productId"};

// The length, width and height of every series' cases, to match EIA sizes with.
inline constexpr Statement kPartsListCaseSizes = {
    "select model, sizes, itemName, itemValue, errorRange from sizes "
    "where itemName in ('L', 'W1', 'H')",
    "select model, sizes, itemName, itemValue, errorRange from sizes "
    "where itemName in ('L', 'W1', 'H')"};

} // namespace CatalogueQueries
