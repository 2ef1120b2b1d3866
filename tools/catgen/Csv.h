#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace catgen {

// A fault in the source data; the message starts with "file:line:" so that an
// editor or the build log leads straight to the offending line.
class DataError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct CsvRecord
{
    int line = 0;
    std::vector<std::string> fields;
};

// A UTF-8 CSV file with a header row. Quoted fields ("a,b", "say ""x""") are
// understood; a field never spans lines.
class CsvFile
{
public:
    // Reads the file and checks that its header is exactly `columns`.
    static CsvFile read(const std::filesystem::path& path, const std::vector<std::string>& columns);

    const std::string& name() const { return m_name; }
    const std::vector<CsvRecord>& records() const { return m_records; }
    std::size_t column(std::string_view name) const;

    [[noreturn]] void fail(int line, const std::string& message) const;

private:
    std::string m_name;
    std::vector<std::string> m_columns;
    std::vector<CsvRecord> m_records;
};

// Typed access to the fields of one record; every fault names file, line and column.
class FieldReader
{
public:
    FieldReader(const CsvFile& file, const CsvRecord& record) : m_file(file), m_record(record) {}

    int line() const { return m_record.line; }
    const std::string& text(std::string_view column) const;
    double number(std::string_view column) const;
    double positive(std::string_view column) const;
    double nonNegative(std::string_view column) const;
    // A ';'-separated list with no empty entries.
    std::vector<std::string> list(std::string_view column) const;

    [[noreturn]] void fail(const std::string& message) const
    {
        m_file.fail(m_record.line, message);
    }

private:
    const CsvFile& m_file;
    const CsvRecord& m_record;
};

} // namespace catgen
