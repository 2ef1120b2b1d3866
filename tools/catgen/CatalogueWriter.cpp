#include "CatalogueWriter.h"

#include "CatalogueSchema.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <system_error>

namespace catgen {

namespace {

void bindText(sqlite3_stmt* stmt, int index, std::string_view text)
{
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

} // namespace

CatalogueWriter::CatalogueWriter(std::filesystem::path target) : m_target(std::move(target))
{
    m_temp = m_target;
    m_temp += ".tmp";
    if (m_target.has_parent_path())
        std::filesystem::create_directories(m_target.parent_path());
    std::error_code ignored;
    std::filesystem::remove(m_temp, ignored); // left over from a killed run
    try {
        open();
    } catch (...) {
        close();
        std::filesystem::remove(m_temp, ignored);
        throw;
    }
}

void CatalogueWriter::open()
{
    if (sqlite3_open_v2(m_temp.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        fail("cannot create " + m_temp.string());
    // No rollback journal: the file is thrown away on failure anyway.
    exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
         "PRAGMA cache_size = -65536;");
    exec("BEGIN");
    exec(kCatalogueSchema);
    if (sqlite3_prepare_v2(m_db,
                           "INSERT INTO products (productId, class, model, capacity, voltage, "
                           "sizes, esr, rank, price) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &m_insertProduct, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO sizes (model, sizes, itemName, itemValue, errorRange) "
                           "VALUES (?, ?, ?, ?, ?)",
                           -1, &m_insertSize, nullptr) != SQLITE_OK)
        fail("cannot prepare the inserts");
}

CatalogueWriter::~CatalogueWriter()
{
    close();
    if (!m_finished) {
        std::error_code ignored;
        std::filesystem::remove(m_temp, ignored);
    }
}

void CatalogueWriter::addProduct(const Product& p)
{
    sqlite3_stmt* s = m_insertProduct;
    sqlite3_bind_int64(s, 1, p.id);
    bindText(s, 2, p.productClass);
    bindText(s, 3, p.model);
    sqlite3_bind_double(s, 4, p.capacity);
    sqlite3_bind_double(s, 5, p.voltage);
    bindText(s, 6, p.caseCode);
    sqlite3_bind_double(s, 7, p.esr);
    bindText(s, 8, p.grade);
    sqlite3_bind_double(s, 9, p.price);
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("cannot insert product " + std::to_string(p.id));
    sqlite3_reset(s);
}

void CatalogueWriter::addSize(const SizeRow& size)
{
    sqlite3_stmt* s = m_insertSize;
    bindText(s, 1, size.model);
    bindText(s, 2, size.caseCode);
    bindText(s, 3, size.item);
    sqlite3_bind_double(s, 4, size.value);
    sqlite3_bind_double(s, 5, size.tolerance);
    if (sqlite3_step(s) != SQLITE_DONE)
        fail("cannot insert the dimensions of " + std::string(size.model) + " case " +
             std::string(size.caseCode));
    sqlite3_reset(s);
}

void CatalogueWriter::finish()
{
    exec("COMMIT");
    close();
    std::error_code error;
    std::filesystem::rename(m_temp, m_target, error);
    if (error)
        throw std::runtime_error("cannot rename " + m_temp.string() + " to " + m_target.string() +
                                 ": " + error.message());
    m_finished = true;
}

void CatalogueWriter::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(m_temp.string() + ": " + text);
    }
}

void CatalogueWriter::fail(const std::string& what)
{
    throw std::runtime_error(m_temp.string() + ": " + what + ": " +
                             (m_db ? sqlite3_errmsg(m_db) : "out of memory"));
}

void CatalogueWriter::close()
{
    sqlite3_finalize(m_insertProduct);
    sqlite3_finalize(m_insertSize);
    m_insertProduct = nullptr;
    m_insertSize = nullptr;
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

} // namespace catgen
