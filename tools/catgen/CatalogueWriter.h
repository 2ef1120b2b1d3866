#pragma once

#include "Expansion.h"

#include <filesystem>

struct sqlite3;
struct sqlite3_stmt;

namespace catgen {

// Writes a catalogue file. Everything goes to "<target>.tmp" inside one
// transaction and is renamed to `target` only by finish(), so a build that is
// interrupted or fails never leaves a half-written catalogue behind.
class CatalogueWriter
{
public:
    explicit CatalogueWriter(std::filesystem::path target);
    ~CatalogueWriter();
    CatalogueWriter(const CatalogueWriter&) = delete;
    CatalogueWriter& operator=(const CatalogueWriter&) = delete;

    void addProduct(const Product& product);
    void addSize(const SizeRow& size);
    void finish();

private:
    void open();
    void exec(const char* sql);
    [[noreturn]] void fail(const std::string& what);
    void close();

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insertProduct = nullptr;
    sqlite3_stmt* m_insertSize = nullptr;
    bool m_finished = false;
};

} // namespace catgen
